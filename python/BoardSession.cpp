// Opening and closing the board for Python, and the one-board-per-process rule.
#include "python/BoardSession.h"

#include <cerrno>

#include "adapter/SearchReport.h"
#include "python/BusErrors.h"

namespace vorn::python {
namespace {

// CBusAdapter owns port slot 0: a second one alive at the same time would share it.
std::atomic<bool> g_boardHeld{false};

}  // namespace

BoardSession::BoardSession(const std::optional<std::string>& port) {
    if (g_boardHeld.exchange(true)) {
        ThrowOsError(EBUSY,
                     "the board is held by another vorn.Adapter or vorn.SMBus of this "
                     "process; close that one first");
    }
    // Ctrl-C stops the search before the next port; the port under way is finished.
    bool stopped = false;
    SearchRequest request{port.value_or(""), [&stopped] {
                              if (!stopped) {
                                  stopped = SignalPending();
                              }
                              return stopped;
                          }};
    {
        pybind11::gil_scoped_release released;  // the search waits for the boards' answers
        m_adapter = std::make_unique<CBusAdapter>(request);
    }
    if (stopped || !m_adapter->IsFound()) {
        const std::string message = NoAdapterMessage(*m_adapter);
        m_adapter.reset();
        g_boardHeld = false;
        if (stopped) {
            throw pybind11::error_already_set();  // the signal's own exception
        }
        ThrowOsError(ENODEV, message);
    }
    for (const std::string& warning :
         {m_adapter->OnConsole() ? ConsoleWarning(*m_adapter) : std::string(),
          StaleLockWarning(*m_adapter)}) {
        if (!warning.empty() && PyErr_WarnEx(PyExc_RuntimeWarning, warning.c_str(), 1) != 0) {
            m_adapter.reset();  // warnings made errors: the port is not kept
            g_boardHeld = false;
            throw pybind11::error_already_set();
        }
    }
    m_portName = m_adapter->PortName();
    const auto ident = m_adapter->Ident();
    m_ident.assign(ident.begin(), ident.end());
    m_open = true;
}

BoardSession::~BoardSession() {
    Close();
}

void BoardSession::Close() {
    // Another thread may be working on the board: wait for it without holding the GIL.
    pybind11::gil_scoped_release released;
    std::lock_guard lock(m_busMutex);
    if (m_adapter) {
        m_open = false;
        m_adapter.reset();  // closes the port: DTR drops
        g_boardHeld = false;
    }
}

bool BoardSession::IsOpen() const {
    return m_open;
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
