// The bus as tools see it without talking to it: the device node (a character device, major 89
// as i2c-dev's, minor N), the adapter's name in sysfs, and the directories that list them.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>

namespace vorn::i2c {

// The adapter's name as /sys/class/i2c-dev/i2c-N/name gives it (without the newline).
inline constexpr const char* kAdapterName = "VORN 2-Wire board";
inline constexpr unsigned kI2cDevMajor = 89;

// The node's status, as stat(2) on /dev/i2c-N would give it: a character device of the
// calling user, read and write for user and group.
struct stat NodeStatus();
// The same as statx(2) gives it.
struct statx NodeStatx();
// access(2) on the node: 0, or EACCES for execute.
int NodeAccess(int mode);

// What a path names for the library: the node, its hidden other name, a name file of the
// adapter in sysfs, a directory of sysfs that only the bus's entry makes (its class folder
// where the machine has no i2c-dev, the bus's own folder), or nothing of the bus.
enum class BusFileKind { None, Node, Hidden, SysfsName, SysfsDirectory };
BusFileKind ClassifyBusFile(const char* path);

// The status of a sysfs file or directory of the bus: a read-only file of one page, a folder.
struct stat SysfsStatus(BusFileKind kind);

// A program's descriptor that reads as the adapter's name file: a memfd with the name and a
// newline, at its start; -1 with errno.
int OpenNameFile(int flags);

// The entry the bus adds to the listing of a directory: "i2c-N" in /dev (a character device),
// in /sys/class/i2c-dev and /sys/bus/i2c/devices (links, as sysfs has them); nullopt for any
// other directory. Paths count as written, "/dev" and "/dev/" alike.
struct ListedEntry {
    std::string name;
    unsigned char type;
    ino_t inode;
};
std::optional<ListedEntry> EntryListedIn(const char* directory);
// The same for a directory open on a descriptor.
std::optional<ListedEntry> EntryListedIn(int directoryFd);
// The absolute path of name in the directory open on directoryFd, where that is an entry the bus
// added to its listing (fstatat(dirfd, "i2c-N") after a readdir of /dev, as ls -l makes it).
std::optional<std::string> ListedPathAt(int directoryFd, const char* name);
// True when the directory's listing is the bus's alone: a sysfs folder the machine lacks.
bool ListsOnlyTheBus(const char* directory);

}  // namespace vorn::i2c
