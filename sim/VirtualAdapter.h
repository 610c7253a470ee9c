// A virtual adapter board on a pseudo-terminal, serving the program that opens the slave side.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/UniqueFd.h"
#include "sim/Board.h"
#include "sim/Bus.h"
#include "sim/Clock.h"
#include "sim/EventLog.h"
#include "sim/Flood.h"
#include "sim/Pacer.h"
#include "sim/PortSession.h"
#include "sim/PseudoTerminal.h"
#include "sim/SimArguments.h"
#include "sim/SimConfig.h"
#include "sim/SlaveWatch.h"

namespace vorn::sim {

class VirtualAdapter {
  public:
    // Creates the pseudo-terminal and the devices; throws std::system_error when the terminal
    // or the log cannot be made, std::invalid_argument for a bad device list.
    explicit VirtualAdapter(SimConfig config);
    VirtualAdapter(const VirtualAdapter&) = delete;
    VirtualAdapter& operator=(const VirtualAdapter&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    // Serves until stop is requested; returns promptly after that.
    void Run(std::stop_token stop);
    // A copy of the log lines so far; safe to call while Run is serving.
    std::vector<std::string> LogLines() const { return m_log.Lines(); }
    void ClearLog() { m_log.Clear(); }

  private:
    void HandleSlaveEvents(std::stop_token& stop, const std::vector<SlaveEvent>& events);
    void OnOpened(std::stop_token& stop);
    void OnClosed(std::stop_token& stop);
    bool NobodyHoldsSlave() const;
    void DrainMaster(std::stop_token& stop);
    void HandleControl(const PtyPacket& packet);
    void HandleData(std::span<const std::uint8_t> data, std::stop_token& stop);
    void HandleCommand(std::uint8_t code, std::uint8_t argument, SimTime arrived,
                       std::stop_token& stop);
    void SendIdent();
    // The bytes, then a flood burst when one is configured, all in one write.
    void Send(std::span<const std::uint8_t> bytes);
    // Waits until the deadline or a stop request; false when stopped.
    bool WaitUntil(SimTime deadline);
    void Disconnect();

    SimConfig m_config;
    SteadyClock m_clock;
    Bus m_bus;
    Board m_board;
    PseudoTerminal m_pty;
    std::string m_slavePath;
    SlaveWatch m_watch;
    EventLog m_log;
    Pacer m_pacer;
    Flood m_flood;
    std::vector<std::uint8_t> m_outgoing;  // a reply and its flood, written together
    PortSession m_session;
    std::vector<std::uint8_t> m_ident;
    std::optional<std::uint8_t> m_pendingCode;  // first byte of a command still arriving
    unsigned m_commandsServed = 0;
    int m_ownSettingsChanges = 0;  // settings packets our own EXTPROC fix-ups will cause
    bool m_slaveHeld = false;      // fallback without inotify: from the hang-up flag
    UniqueFd m_wakeFd;             // signalled when a stop is requested
};

}  // namespace vorn::sim
