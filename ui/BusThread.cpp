// The bus thread: one worker, jobs queued to it, a local event loop waiting for each.
#include "ui/BusThread.h"

#include <QEventLoop>

namespace vorn::ui {

BusThread::BusThread() : m_context(std::make_unique<QObject>()) {
    m_thread.setObjectName(QStringLiteral("bus"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

BusThread::~BusThread() {
    m_thread.quit();
    m_thread.wait();
}

void BusThread::RunAndWait(const std::function<void()>& work) {
    QEventLoop loop;
    bool done = false;  // touched on this thread only, by the queued call below
    QMetaObject::invokeMethod(
        m_context.get(),
        [&] {
            work();
            QMetaObject::invokeMethod(
                &loop,
                [&] {
                    done = true;
                    loop.quit();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    // A loop ended from elsewhere is entered again: the work is not done yet.
    while (!done) {
        loop.exec();
    }
}

}  // namespace vorn::ui
