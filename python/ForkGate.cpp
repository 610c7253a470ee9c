// The gate between fork() and the calls under way.
#include "python/ForkGate.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <pybind11/pybind11.h>

namespace vorn::python {
namespace {

struct Gate {
    std::mutex mutex;  // held from the fork's preparation until it is over
    std::condition_variable changed;
    unsigned active = 0;  // calls under way
    std::atomic<bool> forking{false};
};

// Never destroyed, and made anew in a forked child: a condition variable whose waiters were
// threads of the parent is of no use there.
Gate* g_gate = new Gate;

void WaitForCalls(std::unique_lock<std::mutex>& lock) {
    g_gate->changed.wait(lock, [] { return g_gate->active == 0; });
}

void PrepareFork() {
    std::unique_lock lock(g_gate->mutex);
    g_gate->forking = true;
    if (Py_IsInitialized() != 0 && PyGILState_Check() != 0) {
        // The calls under way may be waiting for the GIL to look for signals: let them have it.
        PyThreadState* const state = PyEval_SaveThread();
        WaitForCalls(lock);
        PyEval_RestoreThread(state);
    } else {
        WaitForCalls(lock);
    }
    lock.release();  // held through the fork; the handlers after it let go
}

void ParentAfterFork() {
    g_gate->forking = false;
    g_gate->mutex.unlock();
    g_gate->changed.notify_all();
}

void ChildAfterFork() {
    g_gate->mutex.unlock();
    g_gate = new Gate;  // the parent's stays as it was: its waiters are not here
}

}  // namespace

void InstallForkGate() {
    static const bool installed = [] {
        pthread_atfork(PrepareFork, ParentAfterFork, ChildAfterFork);
        return true;
    }();
    (void)installed;
}

bool ForkPending() {
    return g_gate->forking;
}

GatePass::GatePass() {
    std::unique_lock lock(g_gate->mutex);
    g_gate->changed.wait(lock, [] { return !g_gate->forking; });
    ++g_gate->active;
}

GatePass::~GatePass() {
    {
        const std::lock_guard lock(g_gate->mutex);
        --g_gate->active;
    }
    g_gate->changed.notify_all();
}

}  // namespace vorn::python
