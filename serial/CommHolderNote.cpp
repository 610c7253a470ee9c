// Holder notes beside the UUCP locks.
#include "serial/CommHolderNote.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "serial/CommEnvironment.h"
#include "serial/platform/SmallFile.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNoteLimit = 64;

// One file per program and process, such as /var/lock/vorn.1234 for program "vorn" and pid 1234.
fs::path NoteFile(std::string_view program, long pid) {
    const std::string dir = CommEnvironmentValue("VORN_LOCK_DIR").value_or("");
    const fs::path folder = !dir.empty() ? fs::path(dir) : fs::path("/var/lock");
    return folder / (std::string(program) + "." + std::to_string(pid));
}

}  // namespace

// Writes a draft and renames it into place, so a reader finds the old note or the whole new one.
// The draft sits in the same folder because rename cannot cross file systems.
bool CommWriteHolderNote(std::string_view program, std::string_view text) {
    const fs::path file = NoteFile(program, ::getpid());
    std::string draft = (file.parent_path() / ".vorn-note-XXXXXX").string();
    const int fd = ::mkostemp(draft.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // mkostemp creates the file for its owner alone; 0644 lets other users' processes read the
    // note. A short write counts as a failure.
    const bool written = ::fchmod(fd, 0644) == 0 &&
                         ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written || std::rename(draft.c_str(), file.c_str()) != 0) {
        ::unlink(draft.c_str());
        return false;
    }
    return true;
}

void CommRemoveHolderNote(std::string_view program) {
    ::unlink(NoteFile(program, ::getpid()).c_str());
}

std::optional<std::string> CommReadHolderNote(std::string_view program, long pid) {
    if (pid <= 0) {
        return std::nullopt;
    }
    const fs::path file = NoteFile(program, pid);
    struct stat note {};
    struct stat process {};
    const std::string proc = "/proc/" + std::to_string(pid);
    // lstat judges a symbolic link by its own owner, not its target's. A pid with no /proc entry
    // gives nullopt, so a note left by a process that has ended is ignored.
    if (::lstat(file.c_str(), &note) != 0 || ::stat(proc.c_str(), &process) != 0 ||
        note.st_uid != process.st_uid) {
        return std::nullopt;  // another user's note claims nothing about this process
    }
    return platform::ReadSmallFile(file, kNoteLimit);
}

}  // namespace vorn
