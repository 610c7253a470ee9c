// The JSON document of one run, built as the command goes.
#include "cli/JsonReport.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "cli/CommandContext.h"
#include "cli/ExchangeTrace.h"

namespace vorn::cli {

using nlohmann::json;

// Collects one run in a JSON object and turns it into text at the end. Every key but "status" and
// "ok" is created here, so a run that stops early still has its null port, empty result and empty
// lists. The other methods fill these in while the command runs, and Finish adds the outcome and
// serialises the whole, so it belongs last.
JsonReport::JsonReport(std::optional<std::string_view> command)
    : m_document(std::make_unique<json>(json{{"command", command ? json(*command) : json(nullptr)},
                                             {"port", nullptr},
                                             {"device", nullptr},
                                             {"result", json::object()},
                                             {"operations", json::array()},
                                             {"errors", json::array()}})) {}

JsonReport::~JsonReport() = default;

json& JsonReport::Result() {
    // The reference leads into the document itself, so what a caller writes through it needs no
    // handing back.
    return (*m_document)["result"];
}

void JsonReport::AddExchange(const ExchangeRecord& exchange) {
    json received = json::array();
    // The smaller of the two counts is the limit, so bytes received beyond the expected reply
    // length are not listed.
    for (int i = 0; i < std::min(exchange.received, exchange.replyLength); ++i) {
        received.push_back(exchange.reply[i]);
    }
    (*m_document)["operations"].push_back({
        {"operation", OperationName(exchange)},
        {"sent", {exchange.command[0], exchange.command[1]}},
        {"received", std::move(received)},
        {"ms", std::chrono::duration<double, std::milli>(exchange.elapsed).count()},
        {"ok", exchange.succeeded},
        {"verdict", Verdict(exchange)},
    });
}

void JsonReport::SetPort(std::string_view port, std::string_view device) {
    (*m_document)["port"] = port;
    (*m_document)["device"] = device;
}

void JsonReport::AddErrors(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.starts_with(kErrorPrefix)) {
            line.remove_prefix(kErrorPrefix.size());
        }
        // A line of blanks only makes the search return npos; the minimum turns that into the
        // line's length, so the line becomes empty and is skipped below. The prefix goes first, so
        // blanks after it are removed as well.
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        if (!line.empty()) {
            (*m_document)["errors"].push_back(line);
        }
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

std::string JsonReport::Finish(int status) {
    (*m_document)["status"] = status;
    (*m_document)["ok"] = status == 0;
    // Text from outside (a device path, an argument) may not be UTF-8: replaced, never thrown.
    return m_document->dump(2, ' ', false, json::error_handler_t::replace) + '\n';
}

}  // namespace vorn::cli
