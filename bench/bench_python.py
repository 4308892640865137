#!/usr/bin/env python3
"""orvane.mie beside the C++ library on the same million spheres, measured in one run.

    /usr/bin/python3 bench/bench_python.py [--build build] [--rounds 5]

The spheres: m = 1.33, k = 0.001, x evenly spaced from 0.1 to 20, no angles. Each round times
the library's own loop (the Google Benchmark program bench_mie_spheres, one thread), then
orvane.mie on one thread, then orvane.mie on every core, one after the other, so that the load
of a shared machine falls on all three alike; the best of the rounds is compared. Prints the
times and two ratios with their aims: orvane.mie on one thread within 10 % of the library, and
every core at least 10 times faster than one thread. On a machine that others load the second
falls short for want of processors, so the processor time of the threads is printed too, with
the speed-up it implies for idle cores.
"""

import argparse
import json
import os
import pathlib
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]


def library_seconds(program):
    out = subprocess.run([str(program), "--benchmark_format=json"], check=True,
                         capture_output=True, text=True).stdout
    run = json.loads(out)["benchmarks"][0]
    assert run["time_unit"] == "ms" and "error_occurred" not in run, run
    return run["real_time"] / 1000.0


def seconds(call):
    """(wall-clock seconds, processor seconds of every thread of this process) of call()."""
    start, processor = time.perf_counter(), time.process_time()
    call()
    return time.perf_counter() - start, time.process_time() - processor


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(ROOT / "build"), help="the build tree")
    parser.add_argument("--rounds", type=int, default=5, help="rounds to take the best of")
    arguments = parser.parse_args()
    build = pathlib.Path(arguments.build)
    sys.path.insert(0, str(build / "python"))
    import numpy as np

    import orvane

    program = build / "bench" / "bench_mie_spheres"
    x = np.linspace(0.1, 20.0, 1_000_000)
    one = lambda: orvane.mie(1.33, x, 0.001, threads=1)
    every = lambda: orvane.mie(1.33, x, 0.001)
    every()  # the first call loads the pages of the module and the arrays

    times = {"library": [], "one": [], "every": []}
    processor = {"one": [], "every": []}
    for _ in range(arguments.rounds):
        times["library"].append(library_seconds(program))
        for name, call in (("one", one), ("every", every)):
            wall, cpu = seconds(call)
            times[name].append(wall)
            processor[name].append(cpu)
    best = {name: min(values) for name, values in times.items()}
    best_cpu = {name: min(values) for name, values in processor.items()}

    cores = os.cpu_count()
    overhead = best["one"] / best["library"]
    speedup = best["one"] / best["every"]
    # On a shared machine the threads wait for processors that others use; the processor time
    # says how much work the threads added, hence the speed-up the cores would give if idle.
    busy = best_cpu["every"] / best["every"]
    idle_speedup = cores * best_cpu["one"] / best_cpu["every"]
    print(f"a million spheres, x from 0.1 to 20, no angles; best of {arguments.rounds} rounds")
    print(f"  C++ library, one thread        {best['library']:8.3f} s")
    print(f"  orvane.mie, threads=1          {best['one']:8.3f} s")
    print(f"  orvane.mie, every core ({cores:>2})    {best['every']:8.3f} s  "
          f"(processor time {best_cpu['every']:.3f} s: {busy:.1f} processors busy on average)")
    print(f"  orvane.mie / library, one thread  {overhead:6.3f}  (aim: at most 1.10) "
          f"{'met' if overhead <= 1.10 else 'MISSED'}")
    print(f"  one thread / every core           {speedup:6.2f}  (aim: at least 10) "
          f"{'met' if speedup >= 10 else 'MISSED'}")
    print(f"  the same with {cores} idle cores      {idle_speedup:6.2f}  (from the processor time)")

if __name__ == "__main__":
    main()
