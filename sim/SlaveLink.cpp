// A symlink to the slave side with a fixed name, removed again when the program ends.
#include "sim/SlaveLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <optional>
#include <system_error>

namespace vorn::sim {
namespace {

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// The terminal the link points at, when it is still the one the link was made for: a terminal
// made after the link (the number given again, perhaps to this board) means its board is gone.
std::optional<std::string> LiveTerminal(const std::string& path, const struct stat& link,
                                        const std::string& ownTerminal) {
    std::array<char, PATH_MAX> target{};
    const ssize_t length = readlink(path.c_str(), target.data(), target.size() - 1);
    struct stat terminal {};
    if (length <= 0 || stat(path.c_str(), &terminal) != 0 || !S_ISCHR(terminal.st_mode)) {
        return std::nullopt;
    }
    const std::string text(target.data(), static_cast<std::size_t>(length));
    if (text == ownTerminal || Before(link.st_mtim, terminal.st_ctim)) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

SlaveLink::SlaveLink(std::string linkPath, const std::string& target)
    : m_path(std::move(linkPath)) {
    struct stat existing {};
    if (lstat(m_path.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            throw std::system_error(std::make_error_code(std::errc::file_exists),
                                    m_path + " exists and is not a symlink");
        }
        if (const auto live = LiveTerminal(m_path, existing, target)) {
            throw std::system_error(
                std::make_error_code(std::errc::device_or_resource_busy),
                m_path + " is the link of a board still running (to " + *live + ")");
        }
        // A link left behind by an earlier run that did not end cleanly.
        unlink(m_path.c_str());
    }
    if (symlink(target.c_str(), m_path.c_str()) != 0) {
        throw std::system_error(errno, std::generic_category(), "symlink " + m_path);
    }
}

SlaveLink::~SlaveLink() {
    unlink(m_path.c_str());
}

}  // namespace vorn::sim
