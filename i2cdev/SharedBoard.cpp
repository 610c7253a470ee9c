// The process's board: a reference count, the search at the first reference, one transaction
// at a time, and what fork and exit do to it.
#include "i2cdev/SharedBoard.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "adapter/SearchReport.h"

namespace vorn::i2cdev {
namespace {

struct Registry {
    std::mutex mutex;  // the count and the search
    std::mutex bus;    // one transaction at a time; taken after mutex, never before it
    CBusAdapter* adapter = nullptr;
    unsigned refs = 0;
    pid_t owner = 0;  // the process that took the board; a vfork child shares this memory
    // Changes in a forked child and at exit: references of an older generation are stale.
    std::atomic<std::uint64_t> generation{1};
};

// Never destroyed: host programs may close the bus from their own static destructors.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

// Gives the board back; with registry.mutex held. Every reference is stale from here on.
void CloseBoard(Registry& registry) {
    std::lock_guard bus(registry.bus);  // lets a transaction under way finish
    ++registry.generation;
    delete std::exchange(registry.adapter, nullptr);
    registry.refs = 0;
}

void PrepareFork() {
    Registry& registry = TheRegistry();
    registry.mutex.lock();
    registry.bus.lock();
}

void ParentAfterFork() {
    Registry& registry = TheRegistry();
    registry.bus.unlock();
    registry.mutex.unlock();
}

// The child shares the parent's port: it forgets it, touching neither the device nor the lock.
void ChildAfterFork() {
    Registry& registry = TheRegistry();
    registry.bus.unlock();
    registry.mutex.unlock();
    if (registry.adapter != nullptr) {
        registry.adapter->ForgetPortAfterFork();
        delete std::exchange(registry.adapter, nullptr);
    }
    registry.refs = 0;
    ++registry.generation;
}

// A process that ends with the bus open gives the board back as a close would.
void CloseAtExit() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (registry.adapter != nullptr && registry.owner == ::getpid()) {
        CloseBoard(registry);
    }
}

void InstallForkHandlersOnce() {
    static const bool installed = [] {
        pthread_atfork(PrepareFork, ParentAfterFork, ChildAfterFork);
        return true;
    }();
    (void)installed;
}

// Registered once a board was opened: the serial layer's own statics exist by then, and exit
// destroys them only after this handler has closed the port with their help.
void InstallExitHandlerOnce() {
    static const bool installed = [] {
        std::atexit(CloseAtExit);
        return true;
    }();
    (void)installed;
}

bool IsBusy(const CommOpenError& failure) {
    return failure.reason == CommOpenFailure::Busy || failure.reason == CommOpenFailure::Locked;
}

// The errno of a search that found no board: the most telling port's.
int SearchError(const CBusAdapter& adapter) {
    if (adapter.SearchCancelled()) {
        return EINTR;
    }
    bool forbidden = false;
    bool allMissing = true;
    for (const PortAttempt& attempt : adapter.Attempts()) {
        const bool notOpened = attempt.outcome == PortOutcome::NotOpened;
        if (notOpened && IsBusy(attempt.openFailure)) {
            return EBUSY;
        }
        forbidden |= notOpened && attempt.openFailure.reason == CommOpenFailure::PermissionDenied;
        allMissing &= notOpened && attempt.openFailure.reason == CommOpenFailure::Missing;
    }
    if (forbidden) {
        return EACCES;
    }
    return allMissing ? ENOENT : ENODEV;
}

}  // namespace

BoardRef::BoardRef(BoardRef&& other) noexcept
    : m_adapter(std::exchange(other.m_adapter, nullptr)), m_generation(other.m_generation) {}

BoardRef& BoardRef::operator=(BoardRef&& other) noexcept {
    if (this != &other) {
        Release();
        m_adapter = std::exchange(other.m_adapter, nullptr);
        m_generation = other.m_generation;
    }
    return *this;
}

BoardRef BoardRef::Acquire(const BoardRequest& request, BoardOpening& opening) {
    InstallForkHandlersOnce();
    opening = {};
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    BoardRef ref;
    if (registry.adapter == nullptr) {
        opening.searched = true;
        bool cancelled = false;
        SearchRequest search{request.port,
                             [&] {
                                 cancelled = cancelled ||
                                             (request.interrupted && request.interrupted() > 0);
                                 return cancelled;
                             },
                             request.wait};
        auto adapter = std::make_unique<CBusAdapter>(search);
        if (!adapter->IsFound() || cancelled) {
            opening.error = cancelled ? EINTR : SearchError(*adapter);
            // A board another program holds is there: it is named, not searched for in vain.
            const std::string held = opening.error == EBUSY ? HeldByText(*adapter) : "";
            opening.reason = held.empty() ? NoAdapterMessage(*adapter) : held;
            return ref;
        }
        opening.warning = ConsoleWarning(*adapter) + StaleLockWarning(*adapter);
        registry.adapter = adapter.release();
        registry.owner = ::getpid();
        InstallExitHandlerOnce();
    }
    if (request.window > 0) {
        registry.adapter->SetWindow(request.window);
    }
    ++registry.refs;
    ref.m_adapter = registry.adapter;
    ref.m_generation = registry.generation;
    return ref;
}

bool BoardRef::IsValid() const {
    return m_adapter != nullptr && m_generation == TheRegistry().generation;
}

void BoardRef::Release() {
    if (m_adapter == nullptr) {
        return;
    }
    m_adapter = nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (m_generation != registry.generation) {
        return;  // inherited across fork, or closed at exit: nothing of it is this process's
    }
    if (--registry.refs == 0) {
        CloseBoard(registry);
    }
}

void GiveBackBoard() {
    CloseAtExit();
}

std::mutex* BoardRef::BusMutex() const {
    return IsValid() ? &TheRegistry().bus : nullptr;
}

std::string BoardRef::PortName() const {
    return IsValid() ? m_adapter->PortName() : "";
}

}  // namespace vorn::i2cdev
