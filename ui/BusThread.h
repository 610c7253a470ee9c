// Runs the dialog's bus work on a thread of its own while the dialog's thread keeps its events
// flowing: the window repaints, answers the window manager and can be asked to end.
#pragma once

#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vorn::ui {

class BusThread {
  public:
    BusThread();
    ~BusThread();
    BusThread(const BusThread&) = delete;
    BusThread& operator=(const BusThread&) = delete;

    // Runs `work` on the bus thread and returns its result once it is done. Meanwhile the calling
    // thread runs its own events; work never overlaps other work.
    template <class Work>
    std::invoke_result_t<Work&> Run(Work&& work) {
        using Result = std::invoke_result_t<Work&>;
        if constexpr (std::is_void_v<Result>) {
            RunAndWait(work);
        } else {
            std::optional<Result> result;
            RunAndWait([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }

  private:
    void RunAndWait(const std::function<void()>& work);

    QThread m_thread;
    std::unique_ptr<QObject> m_context;  // lives in m_thread: work is queued to it
};

}  // namespace vorn::ui
