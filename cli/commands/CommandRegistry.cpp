// The registry of commands, filled before main by the commands' own files.
#include <algorithm>
#include <ostream>

#include "base/Registry.h"
#include "cli/commands/Commands.h"

namespace vorn::cli {

// Keeps a shared list of pointers to command entries and gives Request its behaviour by passing
// calls on to the object it holds. RegisterEntry adds to the list, while CommandTable and
// FindCommand read it. The list stores addresses, not copies, so an entry must stay alive as long
// as the list is used. A Request that holds nothing can still be compared and printed, but running
// it or asking for its entry, question or words ends in the exception from Holding.
void detail::RegisterEntry(const CommandEntry& entry) {
    base::Registered<const CommandEntry*>().push_back(&entry);
}

std::vector<const CommandEntry*> CommandTable() {
    // A copy, so sorting leaves the shared list in the order of registration.
    std::vector<const CommandEntry*> table = base::Registered<const CommandEntry*>();
    std::sort(table.begin(), table.end(), [](const CommandEntry* a, const CommandEntry* b) {
        // The name decides between equal orders, so the sequence of registration does not show in
        // the table.
        return a->order != b->order ? a->order < b->order : a->name < b->name;
    });
    return table;
}

const CommandEntry* FindCommand(std::string_view name) {
    for (const CommandEntry* entry : base::Registered<const CommandEntry*>()) {
        if (entry->name == name) {
            return entry;
        }
    }
    return nullptr;
}

const Request::Holder& Request::Holding() const {
    if (m_held == nullptr) {
        throw std::logic_error("no command was parsed");
    }
    return *m_held;
}

const CommandEntry& Request::Entry() const {
    return Holding().Entry();
}

std::optional<Question> Request::QuestionFor() const {
    return Holding().QuestionFor();
}

int Request::Run(const CommandContext& context) const {
    return Holding().Run(context);
}

std::vector<std::string> Request::WordsOf() const {
    return Holding().WordsOf();
}

bool Request::operator==(const Request& other) const {
    if (m_held == nullptr || other.m_held == nullptr) {
        // At least one side is empty here, so the pointers are equal only when both are.
        return m_held == other.m_held;
    }
    return m_held->Equals(*other.m_held);
}

std::ostream& operator<<(std::ostream& out, const Request& request) {
    // Tested first because Entry would throw on an empty request.
    if (request == Request()) {
        return out << "(no command)";
    }
    out << request.Entry().name;
    for (const std::string& word : request.WordsOf()) {
        out << ' ' << word;
    }
    return out;
}

const CommandEntry& EntryOf(const Request& request) {
    return request.Entry();
}

std::optional<Question> QuestionFor(const Request& request) {
    return request.QuestionFor();
}

int Run(const CommandContext& context, const Request& request) {
    return request.Run(context);
}

std::vector<std::string> WordsOf(const Request& request) {
    return request.WordsOf();
}

}  // namespace vorn::cli
