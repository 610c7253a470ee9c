// Looking for a free bus number by names alone.
#include "i2cd/BusNumber.h"

#include <cstdlib>
#include <system_error>

#include "i2c/BusVariables.h"

namespace vorn::i2cd {
namespace {

namespace fs = std::filesystem;

bool NameExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

BusRoots MachineBusRoots() {
    const char* root = std::getenv("VORN_SYSTEM_ROOT");
    if (root == nullptr || *root == '\0') {
        return {};
    }
    return {fs::path(root) / "dev", fs::path(root) / "sys"};
}

std::string BusTakenBy(const BusRoots& roots, unsigned long bus) {
    const std::string name = "i2c-" + std::to_string(bus);
    const fs::path adapter = roots.sys / "class" / "i2c-dev" / name;
    if (NameExists(adapter)) {
        return "the kernel's I2C adapter " + name + " (" + adapter.string() + ")";
    }
    const fs::path node = roots.dev / name;
    const fs::path other = roots.dev / "i2c" / std::to_string(bus);
    const bool cuse = NameExists(roots.sys / "class" / "cuse" / name);
    const std::string kind = cuse ? ", a CUSE device (another vorn-i2cd?)" : "";
    if (NameExists(node)) {
        return "the node " + node.string() + kind;
    }
    if (NameExists(other)) {
        return "the node " + other.string();
    }
    if (cuse) {
        return "the CUSE device " + name + " (another vorn-i2cd?)";
    }
    return {};
}

unsigned long LowestFreeBus(const BusRoots& roots) {
    unsigned long bus = 0;
    while (bus < i2c::kMaxBus && !BusTakenBy(roots, bus).empty()) {
        ++bus;
    }
    return bus;
}

}  // namespace vorn::i2cd
