// The board's event log: lines kept in memory for tests and written to a file, one per event.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/BoardProtocol.h"

namespace vorn::sim {

class EventLog {
  public:
    // Opens (truncates) the file if given; throws std::system_error when it cannot.
    EventLog(const std::optional<std::string>& path, bool keepInMemory);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Throws std::system_error when the file cannot take the line (a full disk): a log with
    // holes would tell a test or a user that events never happened.
    void Add(std::string_view line);
    // "cmd a2 01 -> 5a b2", "cmd a0 00 -> -", with " (late)" for a delayed reply.
    void Command(std::uint8_t code, std::uint8_t argument, const Reply& reply, bool late);
    // "ident 56 4f ...", or "ident -" when nothing was sent.
    void Ident(std::span<const std::uint8_t> bytes);

    std::vector<std::string> Lines() const;
    void Clear();

  private:
    mutable std::mutex m_mutex;
    bool m_keep;
    // Lines joined by '\n' in one buffer, so a command's line costs no allocation of its own.
    std::string m_text;
    std::FILE* m_file = nullptr;
    std::string m_path;
};

}  // namespace vorn::sim
