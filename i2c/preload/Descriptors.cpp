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

namespace vorn::i2c {
namespace {

// Keeps the map from descriptor numbers to opens. A descriptor from NewBusDescriptor is recorded
// by Adopt with its device and inode, which Find checks again at each lookup. One mutex guards the
// map; the atomic size, renewed under it after each change, lets Find and Forget skip the lock
// while the map is empty. Clients are released outside the lock.
constexpr int kFirstFree = 3;  // never a standard stream

struct Entry {
    SharedClient client;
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

// A number alone proves nothing: once 5 is closed unseen, the kernel may give 5 to another file.
// errno is put back because fstat on a closed descriptor sets it.
bool SameFile(int fd, const Entry& entry) {
    struct stat status {};
    const int saved = errno;
    const bool same =
        ::fstat(fd, &status) == 0 && status.st_dev == entry.device && status.st_ino == entry.inode;
    errno = saved;
    return same;
}

}  // namespace

int NewBusDescriptor() {
    const int made = ::memfd_create("vorn-i2c", MFD_CLOEXEC);
    if (made < 0 || made >= kFirstFree) {
        return made;
    }
    // Takes the lowest free number from 3 up; the low one is then closed, with fcntl's errno kept
    // across that close.
    const int moved = ::fcntl(made, F_DUPFD_CLOEXEC, kFirstFree);
    const int error = errno;
    ::close(made);
    errno = error;
    return moved;
}

void Adopt(int fd, SharedClient client) {
    Entry entry{std::move(client)};
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        entry.device = status.st_dev;
        entry.inode = status.st_ino;
    }
    // Declared before the lock and so destroyed after it, which drops the old client with the
    // mutex free.
    SharedClient replaced;
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    Entry& slot = table.entries[fd];
    replaced = std::move(slot.client);
    slot = std::move(entry);
    table.size = table.entries.size();
}

SharedClient Find(int fd) {
    Table& table = TheTable();
    if (table.size == 0) {
        return nullptr;
    }
    SharedClient stale;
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

SharedClient Forget(int fd) {
    Table& table = TheTable();
    if (table.size == 0) {
        return nullptr;
    }
    std::lock_guard lock(table.mutex);
    const auto found = table.entries.find(fd);
    if (found == table.entries.end()) {
        return nullptr;
    }
    SharedClient client = std::move(found->second.client);
    table.entries.erase(found);
    table.size = table.entries.size();
    return client;
}

}  // namespace vorn::i2c
