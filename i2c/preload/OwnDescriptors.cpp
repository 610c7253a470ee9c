// The table of the library's own descriptors: the library's number, and the descriptor now
// behind it. A few entries at most; an empty table costs one atomic load.
#include "i2c/preload/OwnDescriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "i2c/preload/Next.h"

namespace vorn::i2c::own {
namespace {

// High enough that programs, which take the lowest free number or pick a small one (a shell's
// "exec 3<>"; bash keeps its own at 10 and above, and 255), do not meet them.
constexpr int kHighFloor = 512;

struct Entry {
    int number;
    int actual;
};

struct Table {
    std::mutex mutex;
    std::vector<Entry> entries;
    std::atomic<std::size_t> size{0};
};

Table& TheTable() {
    static Table* table = new Table;  // never destroyed: exit handlers close through it
    return *table;
}

using FcntlFn = int (*)(int, int, ...);
using CloseFn = int (*)(int);

int RealFcntlDup(int fd, int floor) {
    static const auto fcntl = Libc<FcntlFn>("fcntl");
    return fcntl(fd, F_DUPFD_CLOEXEC, floor);
}

int RealClose(int fd) {
    static const auto close = Libc<CloseFn>("close");
    return close(fd);
}

// The floor, below half the descriptor limit where that is low.
int Floor() {
    static const int floor = [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
            return kHighFloor;
        }
        return std::clamp(static_cast<int>(limit.rlim_cur / 2), 3, kHighFloor);
    }();
    return floor;
}

// A copy of fd at a high number, fd closed; fd itself where no copy can be made.
int MovedHigh(int fd) {
    const int saved = errno;
    const int moved = RealFcntlDup(fd, Floor());
    if (moved >= 0) {
        RealClose(fd);
        fd = moved;
    }
    errno = saved;
    return fd;
}

}  // namespace

int Adopt(int fd) {
    if (fd < 0) {
        return fd;
    }
    if (fd < Floor()) {
        fd = MovedHigh(fd);
    }
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    table.entries.push_back({fd, fd});
    table.size = table.entries.size();
    return fd;
}

int Actual(int number) {
    Table& table = TheTable();
    if (table.size == 0) {
        return number;
    }
    std::lock_guard lock(table.mutex);
    for (const Entry& entry : table.entries) {
        if (entry.number == number) {
            return entry.actual;
        }
    }
    return number;
}

void Forget(int number) {
    Table& table = TheTable();
    if (table.size == 0) {
        return;
    }
    std::lock_guard lock(table.mutex);
    std::erase_if(table.entries, [&](const Entry& entry) { return entry.number == number; });
    table.size = table.entries.size();
}

bool IsOwn(int actual) {
    Table& table = TheTable();
    if (table.size == 0) {
        return false;
    }
    std::lock_guard lock(table.mutex);
    return std::ranges::any_of(table.entries,
                               [&](const Entry& entry) { return entry.actual == actual; });
}

std::vector<int> ActualsIn(unsigned first, unsigned last) {
    std::vector<int> found;
    Table& table = TheTable();
    if (table.size == 0) {
        return found;
    }
    std::lock_guard lock(table.mutex);
    for (const Entry& entry : table.entries) {
        const auto actual = static_cast<unsigned>(entry.actual);
        if (actual >= first && actual <= last) {
            found.push_back(entry.actual);
        }
    }
    std::ranges::sort(found);
    return found;
}

bool MoveAwayFrom(int target) {
    Table& table = TheTable();
    if (table.size == 0) {
        return false;
    }
    std::lock_guard lock(table.mutex);
    for (Entry& entry : table.entries) {
        if (entry.actual == target) {
            const int saved = errno;
            const int moved = RealFcntlDup(target, Floor());
            errno = saved;
            if (moved < 0) {
                return false;  // the program's dup2 takes the library's descriptor, as before
            }
            entry.actual = moved;
            return true;
        }
    }
    return false;
}

void Release(int target) {
    const int saved = errno;
    RealClose(target);
    errno = saved;
}

}  // namespace vorn::i2c::own
