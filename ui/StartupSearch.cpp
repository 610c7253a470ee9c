// The start-up search beside the toolkit's start.
#include "ui/StartupSearch.h"

#include <system_error>
#include <utility>

#include "adapter/CommandWindow.h"
#include "adapter/SearchEnvironment.h"

namespace vorn::ui {

StartupSearch::StartupSearch(std::string port, std::function<bool()> cancelled) {
    // The environment is read here, before the toolkit starts on this thread: the toolkit takes
    // variables out as it starts (the desktop's startup id), and getenv beside that is no safe
    // read.
    SearchEnvironment environment = ReadSearchEnvironment();
    WindowFromEnvironment();  // read once a process, from now on without the environment
    auto search = [this, port = std::move(port), cancelled = std::move(cancelled),
                   environment = std::move(environment)] {
        const SearchEnvironmentScope scope(environment);
        m_adapter = std::make_unique<CBusAdapter>(SearchRequest{
            .port = port,
            .cancelled = [this,
                          &cancelled] { return m_abandoned.load() || (cancelled && cancelled()); },
        });
    };
    try {
        m_thread = std::thread(search);
    } catch (const std::system_error&) {
        search();  // no thread to be had: the search runs here, before the toolkit, as it can
    }
}

StartupSearch::~StartupSearch() {
    Abandon();
}

void StartupSearch::Join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::unique_ptr<CBusAdapter> StartupSearch::Take() {
    Join();
    return std::move(m_adapter);
}

void StartupSearch::Abandon() {
    m_abandoned = true;
    Join();
    m_adapter.reset();
}

}  // namespace vorn::ui
