#pragma once

// An input that gives its text and then fails to read, as a file stream does on an I/O error
// or when its file is a folder: it throws from underflow, with errno set to EIO.

#include <cerrno>
#include <ios>
#include <streambuf>
#include <string>

namespace orvane::batch {

class FailingInput : public std::streambuf
{
public:
    explicit FailingInput(std::string text) : m_text(std::move(text))
    {
        setg(m_text.data(), m_text.data(), m_text.data() + m_text.size());
    }

protected:
    int_type underflow() override
    {
        errno = EIO;
        throw std::ios_base::failure("read error");
    }

private:
    std::string m_text;
};

} // namespace orvane::batch
