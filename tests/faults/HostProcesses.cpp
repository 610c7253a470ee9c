/*
 * Reads /proc to tell which descriptors a process holds and where they lead, and adds a temporary
 * folder, a polling wait and a shell wrapper. Inheritable descriptors are collected for the child
 * and for the calling process, and those only the child has are reported. Each listing is a
 * snapshot, so the child must already be at work.
 */
#include "tests/faults/HostProcesses.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

namespace vorn::faults {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kPoll{10};

ScratchDir::ScratchDir() {
    // A writable array, because mkdtemp replaces the X's in place.
    char name[] = "/tmp/vorn-hostile-XXXXXX";
    m_path = ::mkdtemp(name);
}

ScratchDir::~ScratchDir() {
    fs::remove_all(m_path);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Tested before the clock, so even a zero limit checks the condition once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

std::string FdTarget(pid_t pid, int fd) {
    std::error_code error;
    const fs::path target =
        fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
    return error ? std::string("(closed)") : target.string();
}

namespace {

// The descriptors of a process that are not closed on exec, 0 to 2 left out.
std::map<int, std::string> InheritedDescriptors(pid_t pid) {
    std::map<int, std::string> inherited;
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fdinfo";
    for (const auto& entry : fs::directory_iterator(fds)) {
        const int fd = std::stoi(entry.path().filename().string());
        std::ifstream info(entry.path());
        std::string key;
        std::string flags;
        while (info >> key >> flags && key != "flags:") {
        }
        // The flags are octal: on x86, 02000002 contains O_CLOEXEC (02000000), so that descriptor
        // is left out.
        if (fd > STDERR_FILENO && (std::stoul(flags, nullptr, 8) & O_CLOEXEC) == 0) {
            inherited.emplace(fd, FdTarget(pid, fd));
        }
    }
    return inherited;
}

}  // namespace

std::vector<std::string> OwnInheritableDescriptors(pid_t child) {
    const std::map<int, std::string> ours = InheritedDescriptors(::getpid());
    std::vector<std::string> own;
    for (const auto& [fd, target] : InheritedDescriptors(child)) {
        if (!ours.contains(fd)) {
            own.push_back(std::to_string(fd) + " -> " + target);
        }
    }
    return own;
}

std::vector<std::string> WithStreamsClosed(std::vector<std::string> argv) {
    // The program becomes $0 and its arguments $@; exec keeps the shell's pid, so the child's pid
    // is the program's.
    argv.insert(argv.begin(), {"/bin/sh", "-c", R"(exec "$0" "$@" <&- >&- 2>&-)"});
    return argv;
}

}  // namespace vorn::faults
