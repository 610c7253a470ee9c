// The gate between os.fork() and the calls under way.
#include "python/ForkGate.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vorn::python {
namespace {

namespace py = pybind11;

struct Gate {
    std::mutex mutex;  // held from the fork's preparation until it is over
    std::condition_variable changed;
    unsigned active = 0;  // calls under way
    std::atomic<bool> forking{false};
};

// Never destroyed, and made anew in a forked child: a condition variable whose waiters were
// threads of the parent is of no use there.
Gate* g_gate = new Gate;

void BeforeFork() {
    std::unique_lock lock(g_gate->mutex);
    g_gate->forking = true;
    {
        // The calls under way may wait for the GIL to look for signals: let them have it.
        py::gil_scoped_release released;
        g_gate->changed.wait(lock, [] { return g_gate->active == 0; });
    }
    lock.release();  // held through the fork; the hooks after it let go
}

void AfterForkInParent() {
    g_gate->forking = false;
    g_gate->mutex.unlock();
    g_gate->changed.notify_all();
}

void AfterForkInChild() {
    g_gate->mutex.unlock();
    g_gate = new Gate;  // the parent's stays as it was: its waiters are not here
}

}  // namespace

void InstallForkGate() {
    py::module_::import("os").attr("register_at_fork")(
        py::arg("before") = py::cpp_function(&BeforeFork),
        py::arg("after_in_parent") = py::cpp_function(&AfterForkInParent),
        py::arg("after_in_child") = py::cpp_function(&AfterForkInChild));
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
