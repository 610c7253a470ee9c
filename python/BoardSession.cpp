// Opening and closing the board for Python, and the one-board-per-process rule.
#include "python/BoardSession.h"

#include <cerrno>

#include <unistd.h>

#include "adapter/SearchEnvironment.h"
#include "adapter/SearchReport.h"
#include "python/BusErrors.h"

namespace vorn::python {
namespace {

// CBusAdapter owns port slot 0: a second one alive at the same time would share it. A holder
// of another process is one inherited through fork: it is forgotten, not waited for.
std::atomic<BoardSession*> g_holder{nullptr};

}  // namespace

BoardSession::BoardSession(const std::optional<std::string>& port) : m_owner(::getpid()) {
    BoardSession* held = nullptr;
    while (!g_holder.compare_exchange_strong(held, this)) {
        if (held->m_owner == m_owner) {
            ThrowOsError(EBUSY,
                         "the board is held by another vorn.Adapter or vorn.SMBus of this "
                         "process; close that one first");
        }
        held->Forget();
        held = nullptr;
    }
    // Ctrl-C stops the search before the next port; the port under way is finished.
    bool stopped = false;
    SearchRequest request{port.value_or(""), [&stopped] {
                              if (!stopped) {
                                  stopped = SignalPending();
                              }
                              return stopped;
                          }};
    // os.environ changes the environment with the GIL held: the search reads a copy taken now.
    const SearchEnvironment environment = ReadSearchEnvironment();
    {
        pybind11::gil_scoped_release released;  // the search waits for the boards' answers
        const SearchEnvironmentScope scope(environment);
        m_adapter = std::make_unique<CBusAdapter>(request);
    }
    if (stopped || !m_adapter->IsFound()) {
        const BusFailure failure = FailureOfSearch(*m_adapter);
        m_adapter.reset();
        g_holder = nullptr;
        if (stopped) {
            throw pybind11::error_already_set();  // the signal's own exception
        }
        Throw(failure);
    }
    if (m_adapter->OnConsole() &&
        PyErr_WarnEx(PyExc_RuntimeWarning, ConsoleWarning(*m_adapter).c_str(), 1) != 0) {
        m_adapter.reset();  // warnings made errors: the port is not kept
        g_holder = nullptr;
        throw pybind11::error_already_set();
    }
    m_portName = m_adapter->PortName();
    const auto ident = m_adapter->Ident();
    m_ident.assign(ident.begin(), ident.end());
    m_open = true;
}

BoardSession::~BoardSession() {
    try {
        if (m_owner != ::getpid()) {
            Forget();
        } else if (PyGILState_Check() != 0) {
            Close();
        } else {
            m_closing = true;
            Shut();
        }
    } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor lets nothing out
    }
}

void BoardSession::Close() {
    if (m_owner != ::getpid()) {
        Forget();
        return;
    }
    m_closing = true;  // the work under way stops at its next exchange
    // Another thread may be working on the board: wait for it without holding the GIL.
    pybind11::gil_scoped_release released;
    Shut();
}

void BoardSession::Shut() {
    std::lock_guard lock(m_busMutex);
    if (m_adapter) {
        m_open = false;
        m_adapter.reset();  // closes the port: DTR drops
        BoardSession* self = this;
        g_holder.compare_exchange_strong(self, nullptr);
    }
}

void BoardSession::Forget() {
    if (m_forgotten.exchange(true)) {
        return;
    }
    // The mutex may have been held by a thread of the parent that the child does not have: the
    // adapter goes without it. Its port slot closes only this process's descriptor.
    m_open = false;
    m_adapter.reset();
    BoardSession* self = this;
    g_holder.compare_exchange_strong(self, nullptr);
}

void BoardSession::ClaimedByThisProcess() {
    if (m_owner != ::getpid()) {
        Forget();
        throw pybind11::value_error(
            "the board belongs to the process this one was forked from; open it anew here once "
            "that process has closed it");
    }
}

bool BoardSession::IsOpen() const {
    return m_open && m_owner == ::getpid();
}

std::string BoardSession::PortName() const {
    return m_portName;
}

pybind11::bytes BoardSession::Ident() const {
    return {m_ident.data(), m_ident.size()};
}

bool BoardSession::SignalPending() {
    pybind11::gil_scoped_acquire held;
    return PyErr_CheckSignals() != 0;
}

void BoardSession::ThrowClosed() {
    throw pybind11::value_error("I/O operation on a closed board");
}

}  // namespace vorn::python
