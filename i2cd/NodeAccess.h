// Who may use the node: root and one group, mode 0660, set by the daemon the moment the node
// exists (a udev rule alone would come later, and could not know --group).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace vorn::i2cd {

// The group's id; nullopt when the machine has no such group.
std::optional<gid_t> GroupId(const std::string& name);

// Gives path to root:group with mode 0660; "" on success, else what failed in words.
std::string SetNodeAccess(const std::filesystem::path& path, gid_t group);

}  // namespace vorn::i2cd
