// Standard output that hands on every line as it is complete and remembers why a write failed,
// so that a full disk or a closed pipe is seen at once and named.
#pragma once

#include <streambuf>
#include <string>

namespace vorn::cli {

class OutputBuffer : public std::streambuf {
  public:
    explicit OutputBuffer(int fd) : m_fd(fd) {}
    ~OutputBuffer() override;

    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // errno of the first write that failed, 0 while every write succeeded. After a failure
    // everything later is refused, so that the stream stays failed.
    int Error() const { return m_error; }

  protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    bool WritePending();

    int m_fd;
    int m_error = 0;
    std::string m_pending;
};

// Why the output could not be written: the reason when out writes through an OutputBuffer that
// knows it, else "write error".
std::string OutputErrorText(const std::ostream& out);

}  // namespace vorn::cli
