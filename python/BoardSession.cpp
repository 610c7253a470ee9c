// Opening and closing the shared board for Python, and each call's way to stop.
#include "python/BoardSession.h"

#include <cerrno>
#include <sstream>

#include <unistd.h>

#include "adapter/SearchEnvironment.h"
#include "python/BusErrors.h"

namespace vorn::python {
namespace {

// The Python objects that hold the board in this process; read and changed with the GIL held.
// Counts inherited across fork are the parent's: a child starts from none.
struct Holders {
    pid_t process = 0;
    unsigned smbus = 0;
    bool adapter = false;

    Holders& Here() {
        if (process != ::getpid()) {
            *this = {::getpid(), 0, false};
        }
        return *this;
    }
};

Holders g_holders;

thread_local CallState* t_call = nullptr;

bool SignalPending() {
    pybind11::gil_scoped_acquire held;
    return PyErr_CheckSignals() != 0;
}

// Runs the signal handlers once more while the first handler's exception is pending; that one
// stays the exception raised.
bool SignalPendingAgain() {
    pybind11::gil_scoped_acquire held;
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* trace = nullptr;
    PyErr_Fetch(&type, &value, &trace);
    const bool again = PyErr_CheckSignals() != 0;
    if (again) {
        PyErr_Clear();
    }
    PyErr_Restore(type, value, trace);
    return again;
}

// Adds a note to the pending exception (Python 3.11's add_note; nothing where it is missing).
void AddNoteToPending(const std::string& note) {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* trace = nullptr;
    PyErr_Fetch(&type, &value, &trace);
    PyErr_NormalizeException(&type, &value, &trace);
    if (value != nullptr && PyObject_HasAttrString(value, "add_note") != 0) {
        PyObject* added = PyObject_CallMethod(value, "add_note", "s", note.c_str());
        if (added == nullptr) {
            PyErr_Clear();
        }
        Py_XDECREF(added);
    }
    PyErr_Restore(type, value, trace);
}

bool OnMainThread() {
    static const unsigned long mainThread = pybind11::module_::import("threading")
                                                .attr("main_thread")()
                                                .attr("ident")
                                                .cast<unsigned long>();
    return PyThread_get_thread_ident() == mainThread;
}

void Claim(Holder holder) {
    Holders& holders = g_holders.Here();
    if (holders.adapter) {
        ThrowOsError(EBUSY, "the board is held by a vorn.Adapter of this process; close it first");
    }
    if (holder == Holder::Adapter && holders.smbus > 0) {
        ThrowOsError(EBUSY, "the board is held by a vorn.SMBus of this process; close it first");
    }
    if (holder == Holder::Adapter) {
        holders.adapter = true;
    } else {
        ++holders.smbus;
    }
}

void Unclaim(Holder holder) {
    Holders& holders = g_holders.Here();
    if (holder == Holder::Adapter) {
        holders.adapter = false;
    } else if (holders.smbus > 0) {
        --holders.smbus;
    }
}

}  // namespace

int CallState::Requests() {
    if (!signalled && !cut) {
        if (closing != nullptr && *closing) {
            cut = true;
        } else if (checksSignals && !ForkPending()) {
            signalled = SignalPending();
        }
    } else if (signalled && !signalledAgain && checksSignals && !ForkPending()) {
        // Asked only while a write message is being finished: a second Ctrl-C ends it at once.
        signalledAgain = SignalPendingAgain();
    }
    if (signalledAgain) {
        return transaction::kEndNow;
    }
    return signalled || cut ? 1 : 0;
}

BoardSession::CallScope::CallScope(CallState& state) : m_outer(t_call) {
    t_call = &state;
}

BoardSession::CallScope::~CallScope() {
    t_call = m_outer;
}

Interrupted BoardSession::CheckInterrupt() {
    return [] { return t_call != nullptr ? t_call->Requests() : 0; };
}

CallState BoardSession::NewCallState() const {
    return {&m_closing, OnMainThread()};
}

BoardSession::BoardSession(const std::optional<std::string>& port, Holder holder,
                           std::chrono::milliseconds wait, int window)
    : m_owner(::getpid()), m_holder(holder) {
    Claim(holder);
    // os.environ changes the environment with the GIL held: the search reads a copy taken now.
    const SearchEnvironment environment = ReadSearchEnvironment();
    CallState state{nullptr, OnMainThread()};
    i2cdev::BoardOpening opening;
    {
        const GilReleased released;  // the search waits for the boards' answers
        const GatePass pass;
        const SearchEnvironmentScope environmentScope(environment);
        const CallScope scope(state);
        m_client =
            i2cdev::Client::Open({port.value_or(""), CheckInterrupt(), wait, window}, opening);
        if (m_client) {
            m_client->WithBoard([this](CBusAdapter& adapter) {
                const auto ident = adapter.Ident();
                m_ident.assign(ident.begin(), ident.end());
            });
        }
    }
    InstallForkGate();  // the core's fork handlers are in place once it has opened
    if (!m_client) {
        Unclaim(holder);
        if (state.signalled) {
            throw pybind11::error_already_set();  // the signal's own exception
        }
        ThrowOsError(opening.error, opening.reason);
    }
    m_portName = m_client->PortName();
    if (port && *port != m_portName) {
        GiveBack();
        ThrowOsError(EBUSY, "the board of this process is open on " + m_portName + ", not on " +
                                *port + "; close it first");
    }
    // One warning a line: the board on a kernel console, a stale lock that could not be removed.
    std::istringstream warnings(opening.warning);
    for (std::string warning; std::getline(warnings, warning);) {
        if (PyErr_WarnEx(PyExc_RuntimeWarning, warning.c_str(), 1) != 0) {
            GiveBack();  // warnings made errors: the port is not kept
            throw pybind11::error_already_set();
        }
    }
}

BoardSession::~BoardSession() {
    try {
        m_closing = true;
        if (PyGILState_Check() != 0) {
            Close();
        } else {
            m_client->Close();
        }
    } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor lets nothing out
    }
}

void BoardSession::Close() {
    m_closing = true;  // the call under way stops at its next exchange
    GiveBack();
}

void BoardSession::GiveBack() {
    {
        // A call under way ends first: wait for it without holding the GIL.
        pybind11::gil_scoped_release released;
        m_client->Close();
    }
    if (std::exchange(m_held, false)) {
        Unclaim(m_holder);
    }
}

bool BoardSession::IsOpen() const {
    return !m_closing && m_owner == ::getpid();
}

std::string BoardSession::PortName() const {
    return m_portName;
}

pybind11::bytes BoardSession::Ident() const {
    return {m_ident.data(), m_ident.size()};
}

void BoardSession::Claimed() const {
    if (m_owner != ::getpid()) {
        throw pybind11::value_error(
            "the board belongs to the process this one was forked from; open it anew here once "
            "that process has closed it");
    }
    if (m_closing) {
        throw pybind11::value_error("I/O operation on a closed board");
    }
}

void BoardSession::RaiseFailure(int errnum, const std::string& what, const CallState& state) const {
    if (state.signalled) {
        if (state.signalledAgain && !what.empty()) {
            AddNoteToPending(what);  // what the second signal left of the write message
        }
        throw pybind11::error_already_set();
    }
    if (state.cut || errnum == EBADF) {
        throw pybind11::value_error("I/O operation on a closed board");
    }
    if (errnum == ENODEV && m_owner != ::getpid()) {
        Claimed();
    }
    ThrowOsError(errnum, what);
}

}  // namespace vorn::python
