// Canonical words for every command that vorn-cli accepts.
#include "fuzz/InvocationWords.h"

#include <cstdio>

namespace vorn::fuzz {
namespace {

using cli::CommandKind;
using cli::DeviceAddress;

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// The flags that give the address its range back.
void AddressFlags(const DeviceAddress& device, std::vector<std::string>& words) {
    if (device.tenBit) {
        words.emplace_back("--ten-bit");
    } else if (device.value < cli::kFirstCommonAddress || device.value > cli::kLastCommonAddress) {
        words.emplace_back("-a");
    }
}

void TransferWords(const cli::Invocation& invocation, std::vector<std::string>& words) {
    if (!invocation.messages.empty() && invocation.messages.front().address.tenBit) {
        words.emplace_back("--ten-bit");
    }
    for (const cli::TransferMessage& message : invocation.messages) {
        words.push_back((message.read ? "r" : "w") + std::to_string(message.length) + "@" +
                        Hex(message.address.value));
        for (const std::uint8_t byte : message.data) {
            words.push_back(Hex(byte));
        }
    }
}

void RawWords(const cli::Invocation& invocation, std::vector<std::string>& words) {
    for (const cli::RawOp& op : invocation.rawOps) {
        switch (op.kind) {
            case cli::RawOpKind::Start:
                words.emplace_back("start");
                break;
            case cli::RawOpKind::Stop:
                words.emplace_back("stop");
                break;
            case cli::RawOpKind::Reset:
                words.emplace_back("reset");
                break;
            case cli::RawOpKind::Write: {
                char byte[8];
                std::snprintf(byte, sizeof byte, "%02x", op.byte);
                words.emplace_back("write");
                words.emplace_back(byte);
                break;
            }
            case cli::RawOpKind::ReadAck:
                words.emplace_back("read-ack");
                break;
            case cli::RawOpKind::ReadNack:
                words.emplace_back("read-nack");
                break;
        }
    }
}

void RegisterWords(const cli::Invocation& invocation, std::vector<std::string>& words) {
    if (invocation.assumeYes) {
        words.emplace_back("-y");
    }
    switch (invocation.command) {
        case CommandKind::Get:
            AddressFlags(invocation.get.device, words);
            words.push_back(Hex(invocation.get.device.value));
            if (invocation.get.reg) {
                words.push_back(Hex(*invocation.get.reg));
                const char* modes[] = {"b", "w", "c"};
                words.emplace_back(modes[static_cast<int>(invocation.get.mode)]);
            }
            break;
        case CommandKind::Set:
            AddressFlags(invocation.set.device, words);
            if (invocation.set.readBack) {
                words.emplace_back("-r");
            }
            words.push_back(Hex(invocation.set.device.value));
            words.push_back(Hex(invocation.set.reg));
            words.push_back(Hex(invocation.set.value));
            words.emplace_back(invocation.set.word ? "w" : "b");
            break;
        case CommandKind::Dump:
            AddressFlags(invocation.dump.device, words);
            if (invocation.dump.sequential) {
                words.emplace_back("-s");
            }
            words.push_back(Hex(invocation.dump.device.value));
            words.push_back(Hex(invocation.dump.first));
            words.push_back(Hex(invocation.dump.last));
            break;
        default:
            break;
    }
}

bool SameMessages(const std::vector<cli::TransferMessage>& a,
                  const std::vector<cli::TransferMessage>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].read != b[i].read || a[i].address != b[i].address || a[i].length != b[i].length ||
            a[i].data != b[i].data) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> WordsFor(const cli::Invocation& invocation) {
    std::vector<std::string> words;
    if (invocation.port) {
        words.emplace_back("--port");
        words.push_back(*invocation.port);
    }
    switch (invocation.command) {
        case CommandKind::Ports:
            words.emplace_back("ports");
            break;
        case CommandKind::Scan:
            words.emplace_back("scan");
            if (invocation.scanList) {
                words.emplace_back("--list");
            }
            break;
        case CommandKind::Transfer:
            words.emplace_back("transfer");
            TransferWords(invocation, words);
            break;
        case CommandKind::Raw:
            words.emplace_back("raw");
            RawWords(invocation, words);
            break;
        case CommandKind::Get:
            words.emplace_back("get");
            RegisterWords(invocation, words);
            break;
        case CommandKind::Set:
            words.emplace_back("set");
            RegisterWords(invocation, words);
            break;
        case CommandKind::Dump:
            words.emplace_back("dump");
            RegisterWords(invocation, words);
            break;
        case CommandKind::None:
            break;
    }
    return words;
}

bool SameCommand(const cli::Invocation& a, const cli::Invocation& b) {
    if (a.port != b.port || a.command != b.command) {
        return false;
    }
    switch (a.command) {
        case CommandKind::Scan:
            return a.scanList == b.scanList;
        case CommandKind::Transfer:
            return SameMessages(a.messages, b.messages);
        case CommandKind::Raw:
            return a.rawOps == b.rawOps;
        case CommandKind::Get:
            return a.get == b.get && a.assumeYes == b.assumeYes;
        case CommandKind::Set:
            return a.set == b.set && a.assumeYes == b.assumeYes;
        case CommandKind::Dump:
            return a.dump == b.dump && a.assumeYes == b.assumeYes;
        case CommandKind::Ports:
        case CommandKind::None:
            break;
    }
    return true;
}

}  // namespace vorn::fuzz
