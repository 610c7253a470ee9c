// The start-up search beside the toolkit's start.
#include "ui/StartupSearch.h"

#include <system_error>
#include <utility>

#include "adapter/SearchEnvironment.h"

namespace vorn::ui {

StartupSearch::StartupSearch(std::string port, std::function<bool()> cancelled)
    // Made here with its search ended before the first port: it reads VORN_WINDOW on this
    // thread and touches no port. The search itself is made again on the search's thread.
    : m_adapter(std::make_unique<CBusAdapter>(
          SearchRequest{.port = std::move(port), .cancelled = [] { return true; }})) {
    // The environment is read here, before the toolkit starts on this thread: the toolkit takes
    // variables out as it starts (the desktop's startup id), and getenv beside that is no safe
    // read.
    auto search = [this, cancelled = std::move(cancelled), environment = ReadSearchEnvironment()] {
        const SearchEnvironmentScope scope(environment);
        m_adapter->SearchAgain(
            [this, &cancelled] { return m_abandoned.load() || (cancelled && cancelled()); });
    };
    try {
        m_thread = std::thread(search);
    } catch (const std::system_error&) {
        search();  // no thread to be had: the search runs here, before the toolkit starts
    }
}

StartupSearch::~StartupSearch() {
    Abandon();
}

CBusAdapter& StartupSearch::Wait() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return *m_adapter;
}

void StartupSearch::Abandon() {
    m_abandoned = true;
    Wait().ClosePort();
}

}  // namespace vorn::ui
