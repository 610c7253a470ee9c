// The settings of the device kinds, held by the board's configuration without its knowing them:
// each kind declares its block of settings in its own header (EepromSettings in sim/Eeprom.h),
// registers the options that set it beside its code, and reads it when it makes a device.
#pragma once

#include <any>
#include <map>
#include <typeindex>

namespace vorn::sim {

class KindSettings {
  public:
    // The kind's block, to set: made with its defaults on first use.
    template <typename Block>
    Block& Of() {
        std::any& held = m_blocks[std::type_index(typeid(Block))];
        if (!held.has_value()) {
            held = Block{};
        }
        return std::any_cast<Block&>(held);
    }

    // The kind's block as set, or its defaults where nothing set it.
    template <typename Block>
    const Block& Of() const {
        static const Block kDefaults{};
        const auto found = m_blocks.find(std::type_index(typeid(Block)));
        return found == m_blocks.end() ? kDefaults : std::any_cast<const Block&>(found->second);
    }

  private:
    std::map<std::type_index, std::any> m_blocks;
};

}  // namespace vorn::sim
