// Listings that show the bus: /dev gets i2c-N, /sys/class/i2c-dev and /sys/bus/i2c/devices get
// the bus's folder (made up whole where the machine has no such folder), and that folder its
// name file. The entry comes after the directory's own, once, unless the machine has it already.
#undef _FORTIFY_SOURCE
#include <dirent.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "i2c/preload/BusFile.h"
#include "i2c/preload/Interposer.h"
#include "i2c/preload/Next.h"

using namespace vorn::i2c;

namespace {

// A stand-in for a directory the machine lacks: its own entries are hidden, all but . and ..
constexpr const char* kStandIn = "/";

struct Listing {
    ListedEntry entry;
    bool onlyTheBus = false;
    bool drained = false;  // the directory's own entries are all read
    bool seen = false;     // the machine's listing has the bus's name already
    bool given = false;
    dirent storage{};
};

struct Listings {
    std::mutex mutex;
    std::map<DIR*, Listing> open;
    std::atomic<std::size_t> size{0};
};

Listings& TheListings() {
    static Listings* listings = new Listings;  // never destroyed, as the descriptor table
    return *listings;
}

DIR* Record(DIR* directory, const ListedEntry& entry, bool onlyTheBus) {
    if (directory != nullptr) {
        Listings& listings = TheListings();
        std::lock_guard lock(listings.mutex);
        Listing& listing = listings.open[directory];
        listing = Listing{};
        listing.entry = entry;
        listing.onlyTheBus = onlyTheBus;
        listings.size = listings.open.size();
    }
    return directory;
}

bool IsDotName(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

using ReaddirFn = dirent* (*)(DIR*);

// The next entry of a directory the bus is listed in; nullopt for any other directory.
std::optional<dirent*> NextOfListing(DIR* directory, ReaddirFn next) {
    Listings& listings = TheListings();
    if (listings.size == 0) {
        return std::nullopt;
    }
    std::lock_guard lock(listings.mutex);
    const auto found = listings.open.find(directory);
    if (found == listings.open.end()) {
        return std::nullopt;
    }
    Listing& listing = found->second;
    while (!listing.drained) {
        const int saved = errno;
        errno = 0;
        dirent* own = next(directory);
        if (own == nullptr) {
            if (errno != 0) {
                return nullptr;  // a failure of the directory's own, as it came
            }
            errno = saved;
            listing.drained = true;
            break;
        }
        errno = saved;
        if (listing.onlyTheBus && !IsDotName(own->d_name)) {
            continue;
        }
        listing.seen |= listing.entry.name == own->d_name;
        return own;
    }
    if (listing.given || listing.seen) {
        return nullptr;
    }
    listing.given = true;
    dirent& made = listing.storage;
    made = dirent{};
    made.d_ino = listing.entry.inode;
    made.d_type = listing.entry.type;
    made.d_reclen = sizeof made;
    std::strncpy(made.d_name, listing.entry.name.c_str(), sizeof made.d_name - 1);
    return &made;
}

void ForgetListing(DIR* directory) {
    Listings& listings = TheListings();
    if (listings.size == 0) {
        return;
    }
    std::lock_guard lock(listings.mutex);
    listings.open.erase(directory);
    listings.size = listings.open.size();
}

void RestartListing(DIR* directory) {
    Listings& listings = TheListings();
    if (listings.size == 0) {
        return;
    }
    std::lock_guard lock(listings.mutex);
    if (const auto found = listings.open.find(directory); found != listings.open.end()) {
        found->second.drained = found->second.seen = found->second.given = false;
    }
}

DIR* OpenListing(const char* path, DIR* (*next)(const char*)) {
    const std::optional<ListedEntry> entry = EntryListedIn(path);
    if (!entry) {
        return next(path);
    }
    const bool onlyTheBus = ListsOnlyTheBus(path);
    return Record(next(onlyTheBus ? kStandIn : path), *entry, onlyTheBus);
}

dirent* ReadEntry(DIR* directory) {
    static const auto next = Next<ReaddirFn>("readdir");
    if (const std::optional<dirent*> listed = NextOfListing(directory, next)) {
        return *listed;
    }
    return next(directory);
}

int CloseListing(DIR* directory) {
    static const auto next = Next<int (*)(DIR*)>("closedir");
    ForgetListing(directory);
    return next != nullptr ? next(directory) : Failed(ENOSYS);
}

using Filter = int (*)(const dirent*);
using Compare = int (*)(const dirent**, const dirent**);

// scandir over the library's own listing: every entry copied with malloc, as the C library's
// scandir hands them out (the caller frees each and the list).
int ScanListing(DIR* directory, dirent*** names, Filter filter, Compare compare) {
    std::vector<dirent*> kept;
    auto release = [&] {
        for (dirent* entry : kept) {
            std::free(entry);
        }
    };
    errno = 0;
    while (const dirent* entry = ReadEntry(directory)) {
        if (filter != nullptr && filter(entry) == 0) {
            continue;
        }
        auto* copy = static_cast<dirent*>(std::malloc(sizeof(dirent)));
        if (copy == nullptr) {
            release();
            CloseListing(directory);
            return Failed(ENOMEM);
        }
        std::memcpy(copy, entry, sizeof(dirent));
        kept.push_back(copy);
        errno = 0;
    }
    const int error = errno;
    CloseListing(directory);
    if (error != 0) {
        release();
        return Failed(error);
    }
    if (compare != nullptr) {
        std::qsort(kept.data(), kept.size(), sizeof(dirent*),
                   reinterpret_cast<int (*)(const void*, const void*)>(compare));
    }
    auto* list = static_cast<dirent**>(std::malloc(std::max<std::size_t>(kept.size(), 1) *
                                                   sizeof(dirent*)));
    if (list == nullptr) {
        release();
        return Failed(ENOMEM);
    }
    std::copy(kept.begin(), kept.end(), list);
    *names = list;
    return static_cast<int>(kept.size());
}

}  // namespace

VORN_EXPORT DIR* opendir(const char* path) {
    static const auto next = Next<DIR* (*)(const char*)>("opendir");
    if (next == nullptr) {
        errno = ENOSYS;
        return nullptr;
    }
    return OpenListing(path, next);
}

VORN_EXPORT DIR* fdopendir(int fd) {
    static const auto next = Next<DIR* (*)(int)>("fdopendir");
    if (next == nullptr) {
        errno = ENOSYS;
        return nullptr;
    }
    DIR* directory = next(fd);
    if (const std::optional<ListedEntry> entry = EntryListedIn(fd); entry && directory) {
        return Record(directory, *entry, false);
    }
    return directory;
}

VORN_EXPORT dirent* readdir(DIR* directory) {
    return ReadEntry(directory);
}

// The same entries on the 64-bit ABI, where struct dirent64 is struct dirent.
VORN_EXPORT dirent64* readdir64(DIR* directory) {
    static_assert(sizeof(dirent64) == sizeof(dirent));
    static const auto next = Next<ReaddirFn>("readdir64");
    if (const std::optional<dirent*> listed = NextOfListing(directory, next)) {
        return reinterpret_cast<dirent64*>(*listed);
    }
    return reinterpret_cast<dirent64*>(next(directory));
}

VORN_EXPORT void rewinddir(DIR* directory) {
    static const auto next = Next<void (*)(DIR*)>("rewinddir");
    RestartListing(directory);
    if (next != nullptr) {
        next(directory);
    }
}

VORN_EXPORT int closedir(DIR* directory) {
    return CloseListing(directory);
}

int Scan(const char* path, dirent*** names, Filter filter, Compare compare,
         int (*next)(const char*, dirent***, Filter, Compare)) {
    static const auto open = Next<DIR* (*)(const char*)>("opendir");
    if (EntryListedIn(path) && open != nullptr) {
        DIR* directory = OpenListing(path, open);
        return directory == nullptr ? -1 : ScanListing(directory, names, filter, compare);
    }
    return next(path, names, filter, compare);
}

VORN_EXPORT int scandir(const char* path, dirent*** names, Filter filter, Compare compare) {
    VORN_NEXT("scandir", int (*)(const char*, dirent***, Filter, Compare))
    return Scan(path, names, filter, compare, next);
}

// On the 64-bit ABI struct dirent64 is struct dirent.
VORN_EXPORT int scandir64(const char* path, dirent64*** names,
                          int (*filter)(const dirent64*),
                          int (*compare)(const dirent64**, const dirent64**)) {
    VORN_NEXT("scandir64", int (*)(const char*, dirent***, Filter, Compare))
    return Scan(path, reinterpret_cast<dirent***>(names), reinterpret_cast<Filter>(filter),
                reinterpret_cast<Compare>(compare), next);
}
