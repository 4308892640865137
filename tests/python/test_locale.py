"""Under a locale with a decimal comma the module's numbers keep their points: the C library's
locale is what Qt, matplotlib back ends and locale.setlocale change, and printf follows it."""

import io
import locale
import re

import pytest

import orvane

COMMA_LOCALE = "de_DE.UTF-8"


@pytest.fixture
def comma_locale():
    old = locale.setlocale(locale.LC_ALL)
    try:
        locale.setlocale(locale.LC_ALL, COMMA_LOCALE)
    except locale.Error:
        pytest.fail(f"the locale {COMMA_LOCALE} is missing on this machine; "
                    "scripts/install-deps.sh makes it (localedef -i de_DE -f UTF-8 de_DE.UTF-8)")
    assert locale.localeconv()["decimal_point"] == ","
    yield
    locale.setlocale(locale.LC_ALL, old)


def test_messages_and_numbers_keep_their_points(comma_locale):
    with pytest.raises(ValueError, match=r"x = -1\.5\)"):
        orvane.mie(1.33, -1.5)
    with pytest.raises(ValueError, match=r"radii up to [0-9]+\.[0-9]+, beyond"):
        orvane.mie_distribution("lognormal", 0.0055, 1.33, rg=200.0, sigma=1.5)
    with pytest.raises(ValueError, match=r"between 0 and 1\.1 for gamma 0\.5$"):
        orvane.mie_distribution("modified-gamma", 0.55, 1.33, reff=1.0, veff=50.0, gamma=0.5)


def test_the_verify_report_keeps_its_points(comma_locale):
    report = io.StringIO()
    assert orvane.verify(report) is True
    assert re.search(r"[0-9],[0-9]", report.getvalue()) is None, report.getvalue()
