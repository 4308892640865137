/*
 * Saves the process's C locale, switches every category to the comma locale and tests the effect
 * by printing 1.5, so a locale that can be set but writes a point is not ok.
 */
#include "tests/support/comma_locale.h"

#include <clocale>
#include <cstdio>
#include <cstring>

namespace orvane::test {

CommaLocale::CommaLocale()
{
    // Copied at once, since a later setlocale may overwrite the returned string.
    if (const char* old = std::setlocale(LC_ALL, nullptr))
        m_old = old;
    if (std::setlocale(LC_ALL, CommaLocaleName) == nullptr)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%g", 1.5);
    m_ok = std::strcmp(text, "1,5") == 0;
}

CommaLocale::~CommaLocale() { std::setlocale(LC_ALL, m_old.empty() ? "C" : m_old.c_str()); }

std::string CommaLocale::why() const
{
    return std::string("the locale ") + CommaLocaleName +
           " with its decimal comma is missing on this machine; scripts/install-deps.sh makes "
           "it (localedef -i de_DE -f UTF-8 de_DE.UTF-8, package locales)";
}

bool commaLocaleAvailable()
{
    const CommaLocale comma;
    return comma.ok();
}

} // namespace orvane::test
