// An output stream that writes through to another and keeps a copy of everything written.
#pragma once

#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace vorn::cli {

// Sends everything written to it to another stream and also into a string that Copy returns.
// Buffer sets up no put area, so single characters arrive in overflow and longer runs in xsputn,
// and neither waits for a flush. The other stream is held by reference and must outlive this one.
class TeeStream : public std::ostream {
  public:
    explicit TeeStream(std::ostream& through) : std::ostream(&m_buffer), m_buffer(through) {}

    std::string Copy() const { return m_buffer.copy.str(); }

  private:
    struct Buffer : std::streambuf {
        explicit Buffer(std::ostream& out) : through(out) {}
        int_type overflow(int_type c) override {
            if (!traits_type::eq_int_type(c, traits_type::eof())) {
                through.put(traits_type::to_char_type(c));
                copy.put(traits_type::to_char_type(c));
            }
            // not_eof keeps the result from reading as a failure when c is eof, a call that
            // carries no character.
            return traits_type::not_eof(c);
        }
        std::streamsize xsputn(const char* text, std::streamsize count) override {
            through.write(text, count);
            copy.write(text, count);
            return count;
        }
        int sync() override { return through.flush() ? 0 : -1; }

        std::ostream& through;
        std::ostringstream copy;
    };
    Buffer m_buffer;
};

}  // namespace vorn::cli
