// A virtual adapter board on a pseudo-terminal, serving the program that opens the slave side.
#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "sim/SimConfig.h"

namespace vorn::sim {

class VirtualAdapter {
  public:
    // Creates the pseudo-terminal and the devices; throws std::system_error when the terminal
    // or the log cannot be made, std::invalid_argument for a bad device list.
    explicit VirtualAdapter(SimConfig config);
    ~VirtualAdapter();
    VirtualAdapter(const VirtualAdapter&) = delete;
    VirtualAdapter& operator=(const VirtualAdapter&) = delete;

    const std::string& SlavePath() const;
    // Serves until stop is requested; returns promptly after that.
    void Run(std::stop_token stop);
    // A copy of the log lines so far; safe to call while Run is serving.
    std::vector<std::string> LogLines() const;
    void ClearLog();

  private:
    class Server;  // the board's state and its serving loop
    std::unique_ptr<Server> m_server;
};

}  // namespace vorn::sim
