#pragma once

#include <string>

namespace orvane::test {

// The name of the locale with a decimal comma the tests run under, as the environment names
// it (LC_ALL=de_DE.UTF-8). scripts/install-deps.sh makes it (localedef -i de_DE -f UTF-8).
inline constexpr const char* CommaLocaleName = "de_DE.UTF-8";

// The C library's locale switched to CommaLocaleName for this process, as Qt's application
// object switches it to the user's, and put back with the object. ok() is false when the
// locale is missing here or writes no comma; why() then says what to do. A test asserts ok():
// a machine without the locale fails the test, it does not pass it unchecked.
class CommaLocale
{
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool ok() const { return m_ok; }
    std::string why() const;

private:
    std::string m_old;
    bool m_ok = false;
};

// Whether this machine has the comma locale (it can be set, and printf writes "1,5" under it),
// so that a program started with LC_ALL=CommaLocaleName really runs under it. The process's
// own locale is left as it was.
bool commaLocaleAvailable();

} // namespace orvane::test
