#pragma once

namespace orvane {

// What every program does first and last with its process.

// Opens the null device on each of the standard descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later takes one of them (and output meant for the terminal never
// lands in it). On standard output it is opened for reading only, so that writing the results
// there fails and is reported like any failed write, never taken for a success.
void openClosedStandardDescriptors();

// Catches SIGTERM, SIGINT and SIGHUP from now on. The handler only notes the signal and makes
// terminationDescriptor() readable (a pipe to itself), so that the program ends at a safe
// point, on its own terms, with endAsBySignal().
void catchTerminationSignals();
// Readable once a caught signal arrived; -1 while signals are not caught.
int terminationDescriptor();
// Empties terminationDescriptor() once it became readable.
void drainTerminationDescriptor();
// The caught signal that arrived first, or 0.
int caughtTerminationSignal();
// What a desktop program's main() does first: both of the above.
void startDesktopProcess();

// Ends the process as the signal would have ended it (its usual exit status, 128 + the signal
// for a shell): the default action restored and the signal raised again.
[[noreturn]] void endAsBySignal(int signal);

} // namespace orvane
