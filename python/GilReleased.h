// The GIL let go for bus work, taken back when the work is over, except by a thread that outlived
// the interpreter: a daemon thread whose call ends while Python shuts down may not run Python
// again, and taking the GIL back would end the thread by unwinding through this destructor,
// which aborts the process. Such a thread waits for the process to end instead.
#pragma once

#include <unistd.h>

#include <pybind11/pybind11.h>

namespace vorn::python {

class GilReleased {
  public:
    GilReleased() : m_state(PyEval_SaveThread()) {}
    ~GilReleased() {
        while (Finalizing()) {
            ::pause();
        }
        PyEval_RestoreThread(m_state);
    }
    GilReleased(const GilReleased&) = delete;
    GilReleased& operator=(const GilReleased&) = delete;

  private:
    static bool Finalizing() {
#if PY_VERSION_HEX >= 0x030D0000
        return Py_IsFinalizing() != 0;
#else
        return _Py_IsFinalizing() != 0;
#endif
    }

    PyThreadState* m_state;
};

}  // namespace vorn::python
