// Ticket files: ".vorn-wait.LCK..NAME.<boot time in ns, 20 digits>.<pid>", so that their names
// sort in the order the waiters came; each held under an exclusive flock by its waiter.
#include "serial/platform/WaitLine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace vorn::platform {
namespace {

constexpr int kTicketMode = 0644;

std::string Stamp() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);  // one clock for every process, never set back
    char text[48];
    std::snprintf(text, sizeof text, "%010lld%09ld.%ld", static_cast<long long>(now.tv_sec),
                  static_cast<long>(now.tv_nsec), static_cast<long>(::getpid()));
    return text;
}

// A waiter whose ticket no process holds any more has gone without leaving the line.
bool Abandoned(int directory, const char* name) {
    const base::UniqueFd ticket(
        ::openat(directory, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (!ticket || ::fstat(ticket.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;  // gone meanwhile, or no ticket of ours: no waiter stands there
    }
    if (::flock(ticket.Get(), LOCK_EX | LOCK_NB) != 0) {
        return false;  // still waiting
    }
    ::unlinkat(directory, name, 0);
    return true;
}

}  // namespace

WaitTicket::WaitTicket(const std::filesystem::path& lockDir, const std::string& lockName)
    : m_dir(lockDir), m_prefix(".vorn-wait." + lockName + "."), m_name(m_prefix + Stamp()) {
    const std::string path = (m_dir / m_name).string();
    m_fd.Reset(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      kTicketMode));
    if (m_fd && ::flock(m_fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        ::unlink(path.c_str());
        m_fd.Reset();
    }
}

WaitTicket::~WaitTicket() {
    if (m_fd) {
        ::unlink((m_dir / m_name).c_str());
    }
}

bool WaitTicket::First() const {
    if (!m_fd) {
        return true;
    }
    DIR* folder = ::opendir(m_dir.c_str());
    if (folder == nullptr) {
        return true;
    }
    bool first = true;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (!name.starts_with(m_prefix) || name >= m_name) {
            continue;
        }
        if (!Abandoned(::dirfd(folder), entry->d_name)) {
            struct stat info {};
            // A waiter before this one (a planted file that is no ticket stands for nobody).
            if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode)) {
                first = false;
                break;
            }
        }
    }
    ::closedir(folder);
    return first;
}

}  // namespace vorn::platform
