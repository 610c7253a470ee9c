// write(2) in a loop: a short write goes on with the rest, a signal's interruption is retried.
#include "cli/OutputBuffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

namespace vorn::cli {

// Gathers text until a newline, a flush or destruction, then writes all of it to the descriptor.
// The first failure is kept and makes later output fail too. Flush before destruction when the
// result matters, because an error met here can no longer be asked for.
OutputBuffer::~OutputBuffer() {
    WritePending();
}

OutputBuffer::int_type OutputBuffer::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) {
        return traits_type::not_eof(ch);
    }
    const char c = traits_type::to_char_type(ch);
    return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize OutputBuffer::xsputn(const char* text, std::streamsize count) {
    if (m_error != 0) {
        return 0;
    }
    m_pending.append(text, static_cast<std::size_t>(count));
    // One newline anywhere releases everything pending: "ab\ncd" goes out as five bytes, not
    // three.
    if (m_pending.find('\n') != std::string::npos && !WritePending()) {
        return 0;
    }
    return count;
}

int OutputBuffer::sync() {
    return WritePending() ? 0 : -1;
}

bool OutputBuffer::WritePending() {
    std::size_t written = 0;
    while (m_error == 0 && written < m_pending.size()) {
        const ssize_t n = ::write(m_fd, m_pending.data() + written, m_pending.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n == 0) {
            m_error = EIO;  // no progress on a non-empty write: nothing will ever take it
        } else if (errno != EINTR) {
            m_error = errno;
        }
    }
    // Cleared after a failure as well, so unwritten text is dropped and not tried again.
    m_pending.clear();
    return m_error == 0;
}

std::string OutputErrorText(const std::ostream& out) {
    // The cast gives null for a stream with another kind of buffer, which then gets the general
    // text.
    const auto* buffer = dynamic_cast<const OutputBuffer*>(out.rdbuf());
    if (buffer != nullptr && buffer->Error() != 0) {
        return std::strerror(buffer->Error());
    }
    return "write error";
}

}  // namespace vorn::cli
