// A symlink to the slave side with a fixed name, removed again when the program ends.
#pragma once

#include <string>

namespace vorn::sim {

class SlaveLink {
  public:
    // Replaces a symlink left at linkPath by a board that is gone; throws std::system_error
    // when linkPath exists and is not a symlink, is the link of a board still running (it
    // points at a terminal older than the link itself), or the link cannot be made.
    SlaveLink(std::string linkPath, const std::string& target);
    ~SlaveLink();
    SlaveLink(const SlaveLink&) = delete;
    SlaveLink& operator=(const SlaveLink&) = delete;

  private:
    std::string m_path;
};

}  // namespace vorn::sim
