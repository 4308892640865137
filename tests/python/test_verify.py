"""orvane.verify() is orvane-batch verify: the same check, the same report."""

import io
import subprocess

import orvane


def without_time(text):
    """The report without the seconds of its last line."""
    body, _, last = text.rstrip("\n").rpartition("\n")
    return body + "\n" + last.rsplit(" in ", 1)[0]


def test_verify_holds_and_reports_what_the_batch_command_reports(batch_program):
    report = io.StringIO()
    assert orvane.verify(report) is True
    text = report.getvalue()
    assert text.splitlines()[-1].startswith("All held: ")
    for row in ("published qext ", "reference qback ", "reference s34 "):
        assert "\n" + row in text
    batch = subprocess.run([batch_program, "verify"], capture_output=True, text=True,
                           timeout=120)
    assert batch.returncode == 0, batch.stderr
    assert without_time(batch.stdout) == without_time(text)


def test_verify_writes_to_standard_output_by_default(capsys):
    assert orvane.verify() is True
    assert capsys.readouterr().out.splitlines()[-1].startswith("All held: ")
