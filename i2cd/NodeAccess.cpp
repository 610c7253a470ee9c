// chown and chmod of the node.
#include "i2cd/NodeAccess.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vorn::i2cd {

// Finds a group's id and hands a node to root and that group. GroupId doubles its buffer for as
// long as the entry does not fit. SetNodeAccess changes the owner before the mode, so that 0660
// does not open the node to the group it had before, and stops at the first failure.
std::optional<gid_t> GroupId(const std::string& name) {
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    while (::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    // Null for an unknown group and for a failed lookup alike; both count as no group.
    if (found == nullptr) {
        return std::nullopt;
    }
    return found->gr_gid;
}

std::string SetNodeAccess(const std::filesystem::path& path, gid_t group) {
    constexpr mode_t kNodeMode = 0660;
    if (::chown(path.c_str(), 0, group) != 0) {
        return "could not give " + path.string() + " to its group (" + std::strerror(errno) + ")";
    }
    if (::chmod(path.c_str(), kNodeMode) != 0) {
        return "could not set the mode of " + path.string() + " (" + std::strerror(errno) + ")";
    }
    return {};
}

}  // namespace vorn::i2cd
