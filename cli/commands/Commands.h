// vorn-cli's commands, each registered by the file that defines it (cli/commands/Get.cpp, ...):
// its parse, the question it asks, its run and its canonical words. A request of any command
// is a Request; the registry finds the command's functions for it.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cli/CommandContext.h"

namespace vorn::cli {

class Request;

// A command's words parsed: the request, and -y where the command takes it.
struct ParsedCommand;

// The question asked before the command touches the bus.
struct Question {
    std::string plan;    // "I will read from chip address 0x50, ..."
    bool write = false;  // refused without a terminal, and the answer defaults to no
};

struct CommandEntry {
    std::string_view name;
    // Its place in --help, in the list of commands and in the man page: smaller first.
    int order = 0;
    std::string_view synopsis;  // "get [-y] [-a] [--ten-bit] ADDR [REG [MODE]]"
    std::string_view help;      // lines, indented as --help shows them below the synopsis
    // The words after the command's name; throws UsageError.
    ParsedCommand (*parse)(std::span<const std::string> words) = nullptr;
    // False for a command that runs whether the search found the adapter or not (ports).
    bool needsAdapter = true;
};

// A command of the request type R: its entry and what it does with a request.
template <typename R>
struct CommandDefinition {
    CommandEntry entry;
    // The plan asked "Continue?" about, or nullopt for a command that asks nothing.
    std::optional<Question> (*question)(const R& request) = nullptr;
    // Runs once the adapter was found, unless the entry says it needs none.
    int (*run)(const CommandContext& context, const R& request) = nullptr;
    // The command's words after its name, canonical (0x-hex), for round trips.
    std::vector<std::string> (*words)(const R& request) = nullptr;
};

namespace detail {

void RegisterEntry(const CommandEntry& entry);

// The one command of each request type, set by its registration before main.
template <typename R>
inline const CommandDefinition<R>* g_definitionOf = nullptr;

template <typename R>
const CommandDefinition<R>& DefinitionOf() {
    if (g_definitionOf<R> == nullptr) {
        throw std::logic_error("a request of no registered command");
    }
    return *g_definitionOf<R>;
}

}  // namespace detail

// Registers a command at start-up, from a namespace-scope object in the command's own file:
//   const CommandRegistration<GetRequest> kRegistration{{.entry = {.name = "get", ...},
//       .question = QuestionFor, .run = Run, .words = WordsOf}};
// The library is linked whole (cli/CMakeLists.txt), so that no program loses a command whose
// file nothing else refers to.
template <typename R>
class CommandRegistration {
  public:
    explicit CommandRegistration(const CommandDefinition<R>& definition)
        : m_definition(definition) {
        detail::g_definitionOf<R> = &m_definition;
        detail::RegisterEntry(m_definition.entry);
    }
    CommandRegistration(const CommandRegistration&) = delete;
    CommandRegistration& operator=(const CommandRegistration&) = delete;

  private:
    const CommandDefinition<R> m_definition;
};

// The request of any registered command, or none (an invocation that only asks for --help).
class Request {
  public:
    Request() = default;
    template <typename R>
    requires(!std::is_same_v<std::remove_cvref_t<R>, Request>)
        Request(R request)  // implicit, as a variant takes its alternatives
        : m_held(std::make_shared<const Held<R>>(std::move(request))) {}

    // The command it is for; throws std::logic_error for no request.
    const CommandEntry& Entry() const;
    // The request as its own type, or nullptr where it is another command's.
    template <typename R>
    const R* As() const {
        const auto* held = dynamic_cast<const Held<R>*>(m_held.get());
        return held != nullptr ? &held->value : nullptr;
    }

    std::optional<Question> QuestionFor() const;
    int Run(const CommandContext& context) const;
    std::vector<std::string> WordsOf() const;

    bool operator==(const Request& other) const;

  private:
    struct Holder {
        virtual ~Holder() = default;
        virtual const CommandEntry& Entry() const = 0;
        virtual std::optional<Question> QuestionFor() const = 0;
        virtual int Run(const CommandContext& context) const = 0;
        virtual std::vector<std::string> WordsOf() const = 0;
        virtual bool Equals(const Holder& other) const = 0;
    };
    template <typename R>
    struct Held final : Holder {
        explicit Held(R request) : value(std::move(request)) {}
        const CommandEntry& Entry() const override { return detail::DefinitionOf<R>().entry; }
        std::optional<Question> QuestionFor() const override {
            return detail::DefinitionOf<R>().question(value);
        }
        int Run(const CommandContext& context) const override {
            return detail::DefinitionOf<R>().run(context, value);
        }
        std::vector<std::string> WordsOf() const override {
            return detail::DefinitionOf<R>().words(value);
        }
        bool Equals(const Holder& other) const override {
            const auto* same = dynamic_cast<const Held*>(&other);
            return same != nullptr && same->value == value;
        }
        R value;
    };

    const Holder& Holding() const;

    // Shared: a request is never changed once parsed.
    std::shared_ptr<const Holder> m_held;
};

// "get 0x50 0x10 b": the command's name and its canonical words, for test failures.
std::ostream& operator<<(std::ostream& out, const Request& request);

struct ParsedCommand {
    Request request;
    bool assumeYes = false;
};

// Every registered command, in the order of --help.
std::vector<const CommandEntry*> CommandTable();
const CommandEntry* FindCommand(std::string_view name);
// The table entry of a parsed request.
const CommandEntry& EntryOf(const Request& request);

// What the request's command does with it.
std::optional<Question> QuestionFor(const Request& request);
int Run(const CommandContext& context, const Request& request);
std::vector<std::string> WordsOf(const Request& request);

}  // namespace vorn::cli
