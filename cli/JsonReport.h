// --json: the command's result, every exchange and the failures as one JSON document.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The whole library, not its forward declarations: a command fills Result() with nothing but
// this header.
#include <nlohmann/json.hpp>

#include "adapter/BusAdapter.h"

namespace vorn::cli {

// The document's shape is told in vorn-cli(1):
// {"command", "port", "device", "status", "ok", "result": {...}, "operations": [...], "errors":
// [...]}.
class JsonReport {
  public:
    // command: null where the line named none that is known.
    explicit JsonReport(std::optional<std::string_view> command);
    ~JsonReport();
    JsonReport(const JsonReport&) = delete;
    JsonReport& operator=(const JsonReport&) = delete;

    // The command's own part: scan cells, values read, bytes written.
    nlohmann::json& Result();
    void AddExchange(const ExchangeRecord& exchange);
    // The port kept open (COM1, or the name given) and the device it designates.
    void SetPort(std::string_view port, std::string_view device);
    // The error messages as they went to standard error, one entry a line, each without the
    // program's prefix and the indentation of a report's lines.
    void AddErrors(std::string_view text);
    // The whole document with the exit status, and a newline.
    std::string Finish(int status);

  private:
    std::unique_ptr<nlohmann::json> m_document;
};

}  // namespace vorn::cli
