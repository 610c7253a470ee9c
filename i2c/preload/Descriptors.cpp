// The table of the bus's descriptors: fd -> open, and the file each one was made as.
#include "i2c/preload/Descriptors.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "i2c/preload/Next.h"

namespace vorn::i2c {
namespace {

// Keeps the map from descriptor numbers to opens. A descriptor from NewBusDescriptor is recorded
// by Adopt with its device and inode, which Find checks again at each lookup. One mutex guards the
// map; the atomic size, renewed under it after each change, lets Find and Forget skip the lock
// while the map is empty. Clients are released outside the lock.
constexpr int kFirstFree = 3;  // never a standard stream

struct Entry {
    SharedOpen client;
    dev_t device = 0;
    ino_t inode = 0;
};

struct Table {
    std::mutex mutex;
    std::map<int, Entry> entries;
    std::atomic<std::size_t> size{0};
};

// Never destroyed: the host may close its descriptors from its own static destructors.
Table& TheTable() {
    static Table* table = new Table;
    return *table;
}

int PlainFstat(int fd, struct stat* status) {
    static const auto fstat = Libc<int (*)(int, struct stat*)>("fstat");
    return fstat(fd, status);
}

bool SameFile(int fd, const Entry& entry) {
    struct stat status {};
    const int saved = errno;
    const bool same =
        PlainFstat(fd, &status) == 0 && status.st_dev == entry.device && status.st_ino == entry.inode;
    errno = saved;
    return same;
}

// The program's descriptors are worked on with the C library's calls themselves: the library's
// own calls (OwnCalls.cpp) would take them for its own.
int PlainOpen(const char* path, int flags) {
    static const auto open = Libc<int (*)(const char*, int, ...)>("open");
    return open(path, flags);
}

int PlainDupAbove(int fd, int floor) {
    static const auto fcntl = Libc<int (*)(int, int, ...)>("fcntl");
    return fcntl(fd, F_DUPFD_CLOEXEC, floor);
}

void PlainClose(int fd) {
    static const auto close = Libc<int (*)(int)>("close");
    const int saved = errno;
    close(fd);
    errno = saved;
}

// An O_PATH descriptor of a file of its own (a memfd reopened through /proc), so that each
// open is an inode of its own and one put in its place is noticed; /dev/null where /proc is not
// there.
int PathDescriptor() {
    const int memfd = ::memfd_create("vorn-i2c", MFD_CLOEXEC);
    int made = -1;
    if (memfd >= 0) {
        const std::string path = "/proc/self/fd/" + std::to_string(memfd);
        made = PlainOpen(path.c_str(), O_PATH | O_CLOEXEC);
        PlainClose(memfd);
    }
    return made >= 0 ? made : PlainOpen("/dev/null", O_PATH | O_CLOEXEC);
}

}  // namespace

int NewBusDescriptor() {
    // The library's own calls place what they open high; the program's descriptor is its own,
    // at the lowest free number above the standard streams.
    const int made = PathDescriptor();
    if (made < 0) {
        return made;
    }
    if (made >= kFirstFree) {
        return made;
    }
    const int moved = PlainDupAbove(made, kFirstFree);
    PlainClose(made);
    return moved;
}

void Adopt(int fd, SharedOpen client) {
    Entry entry{std::move(client)};
    struct stat status {};
    if (PlainFstat(fd, &status) == 0) {
        entry.device = status.st_dev;
        entry.inode = status.st_ino;
    }
    SharedOpen replaced;
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    Entry& slot = table.entries[fd];
    replaced = std::move(slot.client);
    slot = std::move(entry);
    table.size = table.entries.size();
}

SharedOpen Find(int fd) {
    Table& table = TheTable();
    if (table.size == 0) {
        return nullptr;
    }
    SharedOpen stale;
    std::lock_guard lock(table.mutex);
    const auto found = table.entries.find(fd);
    if (found == table.entries.end()) {
        return nullptr;
    }
    if (!SameFile(fd, found->second)) {
        stale = std::move(found->second.client);  // dropped after the lock, below
        table.entries.erase(found);
        table.size = table.entries.size();
        return nullptr;
    }
    return found->second.client;
}

SharedOpen Forget(int fd) {
    Table& table = TheTable();
    if (table.size == 0) {
        return nullptr;
    }
    std::lock_guard lock(table.mutex);
    const auto found = table.entries.find(fd);
    if (found == table.entries.end()) {
        return nullptr;
    }
    SharedOpen client = std::move(found->second.client);
    table.entries.erase(found);
    table.size = table.entries.size();
    return client;
}

std::vector<SharedOpen> ForgetRange(unsigned first, unsigned last) {
    std::vector<SharedOpen> opens;
    Table& table = TheTable();
    if (table.size == 0) {
        return opens;
    }
    std::lock_guard lock(table.mutex);
    for (auto entry = table.entries.begin(); entry != table.entries.end();) {
        const auto fd = static_cast<unsigned>(entry->first);
        if (fd >= first && fd <= last) {
            opens.push_back(std::move(entry->second.client));
            entry = table.entries.erase(entry);
        } else {
            ++entry;
        }
    }
    table.size = table.entries.size();
    return opens;
}

}  // namespace vorn::i2c
