// The board's event log.
#include "sim/EventLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "base/HexText.h"

namespace vorn::sim {

namespace {

// Formats board events as text lines and sends them to a file, to memory, or to both. Command and
// Ident build their line and pass it to Add, which writes the file first and the memory copy
// second, so a line the file refuses is not kept in memory either. The mutex guards the kept text,
// which Lines cuts back into separate strings and Clear empties.
constexpr std::size_t kInitialCapacity = 64 * 1024;
// "cmd xx xx -> xx xx (late)" fits with room to spare.
constexpr std::size_t kCommandLineMax = 32;

template <typename Out>
void AppendHex(Out& out, std::uint8_t byte) {
    // High half first: 0x5a gives the digit for 5, then the one for 10.
    out.push_back(base::kHexDigits[byte >> 4]);
    out.push_back(base::kHexDigits[byte & 0xF]);
}

// A fixed-size line buffer with the push_back the hex helper needs.
struct LineBuffer {
    std::array<char, kCommandLineMax> chars{};
    std::size_t size = 0;
    // NOLINTNEXTLINE(readability-identifier-naming): std::string's name, which AppendHex calls
    void push_back(char c) { chars[size++] = c; }
    void Append(std::string_view s) {
        for (char c : s) {
            push_back(c);
        }
    }
    std::string_view View() const { return {chars.data(), size}; }
};

[[noreturn]] void RefuseLog(int error, const std::string& path, const char* why = nullptr) {
    const std::string what = "open log " + path;
    if (why != nullptr) {
        throw std::system_error(error, std::generic_category(), what + ": " + why);
    }
    throw std::system_error(error, std::generic_category(), what);
}

// A new file is made for the log; one that is there already is never truncated: a device or a
// pipe is written as it is, a regular file only when it is the user's own, and then appended
// to. A symbolic link is not followed: in a shared folder anyone may have planted it, and a
// board run as root would write wherever it points. Close-on-exec: a host that runs programs
// (a test) keeps the log to itself.
std::FILE* OpenLogFile(const std::string& path) {
    constexpr mode_t kMode = 0644;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kMode);
    if (fd < 0 && errno == EEXIST) {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        struct stat status {};
        if (fd >= 0 && (::fstat(fd, &status) != 0 ||
                        (S_ISREG(status.st_mode) && status.st_uid != ::geteuid()))) {
            ::close(fd);
            RefuseLog(EPERM, path, "another user's file, not written");
        }
    }
    if (fd < 0) {
        if (errno == ELOOP) {
            RefuseLog(ELOOP, path, "a symbolic link, not followed");
        }
        RefuseLog(errno, path);
    }
    std::FILE* file = ::fdopen(fd, "a");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        RefuseLog(error, path);
    }
    return file;
}

}  // namespace

EventLog::EventLog(const std::optional<std::string>& path, bool keepInMemory)
    : m_keep(keepInMemory) {
    if (m_keep) {
        m_text.reserve(kInitialCapacity);
    }
    if (path) {
        m_file = OpenLogFile(*path);
        m_path = *path;
    }
}

EventLog::~EventLog() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

void EventLog::Add(std::string_view line) {
    if (m_file != nullptr) {
        // Flushed per line: a reader of the file sees each event as it happens.
        std::fwrite(line.data(), 1, line.size(), m_file);
        std::fputc('\n', m_file);
        if (std::fflush(m_file) != 0 || std::ferror(m_file) != 0) {
            // Saved before fclose can change errno. If errno is 0 although the stream is in error,
            // EIO stands in, because code 0 would read as success.
            const int error = errno != 0 ? errno : EIO;
            std::fclose(m_file);
            // Keeps the destructor from closing the stream a second time; later calls to Add skip
            // the file.
            m_file = nullptr;
            throw std::system_error(error, std::generic_category(),
                                    "cannot write the log " + m_path);
        }
    }
    if (m_keep) {
        const std::scoped_lock lock(m_mutex);
        m_text.append(line);
        m_text.push_back('\n');
    }
}

void EventLog::Command(std::uint8_t code, std::uint8_t argument, const Reply& reply, bool late) {
    LineBuffer line;
    line.Append("cmd ");
    AppendHex(line, code);
    line.push_back(' ');
    AppendHex(line, argument);
    line.Append(" ->");
    if (reply.size == 0) {
        line.Append(" -");
    }
    for (std::size_t i = 0; i < reply.size; ++i) {
        line.push_back(' ');
        AppendHex(line, reply.bytes[i]);
    }
    if (late) {
        line.Append(" (late)");
    }
    Add(line.View());
}

void EventLog::Ident(std::span<const std::uint8_t> bytes) {
    std::string line = "ident";
    if (bytes.empty()) {
        line += " -";
    }
    for (const std::uint8_t byte : bytes) {
        line.push_back(' ');
        AppendHex(line, byte);
    }
    Add(line);
}

std::vector<std::string> EventLog::Lines() const {
    const std::scoped_lock lock(m_mutex);
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < m_text.size()) {
        // Add ends each line with a newline, so this search finds one whenever begin is inside the
        // text. For "a\nbc\n" the pairs of begin and end are 0, 1 and 2, 4.
        const std::size_t end = m_text.find('\n', begin);
        lines.emplace_back(m_text, begin, end - begin);
        begin = end + 1;
    }
    return lines;
}

void EventLog::Clear() {
    const std::scoped_lock lock(m_mutex);
    m_text.clear();
}

}  // namespace vorn::sim
