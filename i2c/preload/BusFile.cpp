// The node, the sysfs names and the listings, made from the bus number alone: none of them
// touches the board.
#include "i2c/preload/BusFile.h"

#include <sys/mman.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "i2c/preload/BusPath.h"
#include "i2c/preload/Next.h"

namespace vorn::i2c {
namespace {

constexpr const char* kDev = "/dev";
constexpr const char* kClassFolder = "/sys/class/i2c-dev";
constexpr const char* kDevicesFolder = "/sys/bus/i2c/devices";
constexpr const char* kBusFolder = "/sys/bus/i2c";
constexpr ino_t kInodeBase = 0x76000000;  // far above the inodes devtmpfs gives
constexpr mode_t kNodeMode = S_IFCHR | 0660;
constexpr mode_t kNameMode = S_IFREG | 0444;
constexpr mode_t kFolderMode = S_IFDIR | 0755;
constexpr off_t kSysfsPage = 4096;

std::string BusWord() {
    return "i2c-" + std::to_string(BusNumber().value_or(0));
}

// A path as written, without the slashes at its end ("/dev/" is "/dev").
std::string_view Trimmed(const char* path) {
    std::string_view text(path);
    while (text.size() > 1 && text.back() == '/') {
        text.remove_suffix(1);
    }
    return text;
}

int PlainStat(const char* path, struct stat* status) {
    static const auto stat = Libc<int (*)(const char*, struct stat*)>("stat");
    const int saved = errno;
    const int result = stat(path, status);
    errno = saved;
    return result;
}

int PlainFstat(int fd, struct stat* status) {
    static const auto fstat = Libc<int (*)(int, struct stat*)>("fstat");
    const int saved = errno;
    const int result = fstat(fd, status);
    errno = saved;
    return result;
}

bool Exists(const char* path) {
    struct stat status {};
    return PlainStat(path, &status) == 0;
}

bool SameFile(const struct stat& a, const char* path) {
    struct stat b {};
    return PlainStat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct stat Base(mode_t mode, ino_t inode) {
    struct stat dev {};
    PlainStat(kDev, &dev);
    struct stat status {};
    status.st_dev = dev.st_dev;
    status.st_ino = inode;
    status.st_mode = mode;
    status.st_nlink = S_ISDIR(mode) ? 2 : 1;
    status.st_uid = ::getuid();
    status.st_gid = ::getgid();
    status.st_blksize = kSysfsPage;
    status.st_atim = dev.st_mtim;
    status.st_mtim = dev.st_mtim;
    status.st_ctim = dev.st_mtim;
    return status;
}

ino_t NodeInode() {
    return kInodeBase + static_cast<ino_t>(BusNumber().value_or(0));
}

}  // namespace

struct stat NodeStatus() {
    struct stat status = Base(kNodeMode, NodeInode());
    const unsigned long bus = BusNumber().value_or(0);
    status.st_rdev = makedev(kI2cDevMajor, static_cast<unsigned>(bus));
    return status;
}

struct stat SysfsStatus(BusFileKind kind) {
    struct stat status = Base(kind == BusFileKind::SysfsName ? kNameMode : kFolderMode,
                              NodeInode() + (kind == BusFileKind::SysfsName ? 0x100000 : 0x200000));
    status.st_size = kind == BusFileKind::SysfsName ? kSysfsPage : 0;
    return status;
}

struct statx NodeStatx() {
    const struct stat status = NodeStatus();
    struct statx extended {};
    extended.stx_mask = STATX_BASIC_STATS;
    extended.stx_blksize = static_cast<__u32>(status.st_blksize);
    extended.stx_nlink = static_cast<__u32>(status.st_nlink);
    extended.stx_uid = status.st_uid;
    extended.stx_gid = status.st_gid;
    extended.stx_mode = static_cast<__u16>(status.st_mode);
    extended.stx_ino = status.st_ino;
    auto time = [](const timespec& from) {
        return statx_timestamp{from.tv_sec, static_cast<__u32>(from.tv_nsec), 0};
    };
    extended.stx_atime = time(status.st_atim);
    extended.stx_mtime = time(status.st_mtim);
    extended.stx_ctime = time(status.st_ctim);
    extended.stx_rdev_major = major(status.st_rdev);
    extended.stx_rdev_minor = minor(status.st_rdev);
    extended.stx_dev_major = major(status.st_dev);
    extended.stx_dev_minor = minor(status.st_dev);
    return extended;
}

int NodeAccess(int mode) {
    return (mode & X_OK) != 0 ? EACCES : 0;
}

BusFileKind ClassifyBusFile(const char* path) {
    if (path == nullptr || !BusNumber()) {
        return BusFileKind::None;
    }
    switch (ClassifyPath(path)) {
        case BusName::Bus:
            return BusFileKind::Node;
        case BusName::Hidden:
            return BusFileKind::Hidden;
        case BusName::None:
            break;
    }
    const std::string_view text = Trimmed(path);
    if (!text.starts_with("/sys/")) {
        return BusFileKind::None;
    }
    const std::string word = BusWord();
    for (const char* folder : {kClassFolder, kDevicesFolder}) {
        const std::string own = std::string(folder) + "/" + word;
        if (text == own) {
            return BusFileKind::SysfsDirectory;
        }
        if (text == own + "/name") {
            return BusFileKind::SysfsName;
        }
        if (text == folder && !Exists(folder)) {
            return BusFileKind::SysfsDirectory;
        }
    }
    if (text == kBusFolder && !Exists(kBusFolder)) {
        return BusFileKind::SysfsDirectory;
    }
    return BusFileKind::None;
}

int OpenNameFile(int flags) {
    if ((flags & O_ACCMODE) != O_RDONLY) {
        errno = EACCES;
        return -1;
    }
    const int fd = ::memfd_create("vorn-i2c-name", (flags & O_CLOEXEC) != 0 ? MFD_CLOEXEC : 0);
    if (fd < 0) {
        return -1;
    }
    const std::string text = std::string(kAdapterName) + "\n";
    static const auto write = Libc<ssize_t (*)(int, const void*, size_t)>("write");
    static const auto lseek = Libc<off_t (*)(int, off_t, int)>("lseek");
    static const auto close = Libc<int (*)(int)>("close");
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::optional<ListedEntry> EntryListedIn(const char* directory) {
    if (directory == nullptr || !BusNumber()) {
        return std::nullopt;
    }
    const std::string_view text = Trimmed(directory);
    const std::string word = BusWord();
    if (text == kDev) {
        return ListedEntry{word, DT_CHR, NodeInode()};
    }
    if (text == kClassFolder || text == kDevicesFolder) {
        return ListedEntry{word, DT_LNK, NodeInode() + 0x200000};
    }
    if (text == kBusFolder && !Exists(kBusFolder)) {
        return ListedEntry{"devices", DT_DIR, NodeInode() + 0x300000};
    }
    if (text == std::string(kClassFolder) + "/" + word ||
        text == std::string(kDevicesFolder) + "/" + word) {
        return ListedEntry{"name", DT_REG, NodeInode() + 0x100000};
    }
    return std::nullopt;
}

std::optional<ListedEntry> EntryListedIn(int directoryFd) {
    struct stat status {};
    if (!BusNumber() || PlainFstat(directoryFd, &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    for (const char* folder : {kDev, kClassFolder, kDevicesFolder}) {
        if (SameFile(status, folder)) {
            return EntryListedIn(folder);
        }
    }
    return std::nullopt;
}

std::optional<std::string> ListedPathAt(int directoryFd, const char* name) {
    if (name == nullptr || !BusNumber()) {
        return std::nullopt;
    }
    const std::string_view entry(name);
    // The cheap test first: most names are no entry of the bus's.
    if (entry != BusWord() && entry != "name" && entry != "devices") {
        return std::nullopt;
    }
    struct stat status {};
    if (PlainFstat(directoryFd, &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    for (const char* folder : {kDev, kClassFolder, kDevicesFolder}) {
        if (SameFile(status, folder)) {
            const std::optional<ListedEntry> listed = EntryListedIn(folder);
            if (listed && listed->name == entry) {
                return std::string(folder) + "/" + listed->name;
            }
        }
    }
    return std::nullopt;
}

bool ListsOnlyTheBus(const char* directory) {
    return ClassifyBusFile(directory) == BusFileKind::SysfsDirectory;
}

}  // namespace vorn::i2c
