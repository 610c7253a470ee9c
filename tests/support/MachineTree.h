// A machine's serial devices as discovery sees them: /sys/class/tty, /dev and /proc/consoles
// under one temporary directory, for the serial layer's tests and the programs' alike (the
// programs look there through $VORN_SYSTEM_ROOT). The device nodes are plain files.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "serial/SerialDiscovery.h"

namespace vorn::test {

class MachineTree {
  public:
    MachineTree() {
        m_root = std::filesystem::temp_directory_path() /
                 ("vorn-machine-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "sys/class/tty");
        std::filesystem::create_directories(m_root / "sys/devices");
        std::filesystem::create_directories(m_root / "dev/serial/by-id");
        std::filesystem::create_directories(m_root / "proc");
        std::ofstream(m_root / "proc/consoles");
    }
    ~MachineTree() { std::filesystem::remove_all(m_root); }
    MachineTree(const MachineTree&) = delete;
    MachineTree& operator=(const MachineTree&) = delete;

    // A tty class entry; with a driver it has a device link (real hardware), without none.
    // uartType writes the sysfs `type` attribute (ttyS ports), -1 leaves it out.
    void Tty(const std::string& name, const std::string& driver, int uartType = -1) {
        const std::filesystem::path entry = m_root / "sys/class/tty" / name;
        std::filesystem::create_directories(entry);
        if (!driver.empty()) {
            const std::filesystem::path device = m_root / "sys/devices" / name;
            std::filesystem::create_directories(device / "drivers_dir" / driver);
            std::filesystem::create_directory_symlink(device / "drivers_dir" / driver,
                                                      device / "driver");
            std::filesystem::create_directory_symlink(device, entry / "device");
        }
        if (uartType >= 0) {
            std::ofstream(entry / "type") << uartType << '\n';
        }
        std::ofstream(m_root / "dev" / name);
    }
    void ById(const std::string& stable, const std::string& name) {
        std::filesystem::create_symlink("../../" + name, m_root / "dev/serial/by-id" / stable);
    }
    void Console(const std::string& name) {
        std::ofstream(m_root / "proc/consoles", std::ios::app)
            << name << "                -W- (EC p a)    4:64\n";
    }

    DiscoveryRoots Roots() const {
        return {m_root / "sys/class/tty", m_root / "dev", m_root / "proc/consoles"};
    }
    const std::filesystem::path& Root() const { return m_root; }
    std::string Node(const std::string& name) const { return (m_root / "dev" / name).string(); }

  private:
    static inline int s_count = 0;
    std::filesystem::path m_root;
};

}  // namespace vorn::test
