#include "platform/message_box.h"
#include "platform/test_seam.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

namespace {
TestSeam<MessageHook>& messageHook()
{
    static TestSeam<MessageHook> seam;
    return seam;
}

void showOnGuiThread(const QString& text)
{
    const MessageHook hook = messageHook().get();
    if (hook) {
        hook(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    // Our texts carry paths and command output; a folder named "<h1>x</h1>" is no markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
} // namespace

void showMessage(const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        showOnGuiThread(text);
        return;
    }

    // The box is the GUI thread's, and this thread waits until it has been closed. A thread
    // that is asked to stop gives up waiting: the GUI thread may be the one that asked and
    // now waits for this thread to end (quitting), and would never come round to the box.
    // A box that was not shown by then is never shown.
    struct Handover
    {
        std::mutex mutex;
        std::condition_variable closed;
        bool done = false;
        bool abandoned = false;
    };
    const auto handover = std::make_shared<Handover>();
    QMetaObject::invokeMethod(
        app,
        [text, handover] {
            {
                const std::lock_guard lock(handover->mutex);
                if (handover->abandoned)
                    return;
            }
            showOnGuiThread(text);
            const std::lock_guard lock(handover->mutex);
            handover->done = true;
            handover->closed.notify_all();
        },
        Qt::QueuedConnection);

    QThread* const self = QThread::currentThread();
    std::unique_lock lock(handover->mutex);
    while (!handover->done) {
        if (self->isInterruptionRequested()) {
            handover->abandoned = true;
            return;
        }
        // Polled: a stop request raises no signal that could wake this wait.
        handover->closed.wait_for(lock, std::chrono::milliseconds(20));
    }
}

void setMessageHook(MessageHook hook)
{
    messageHook().set(std::move(hook));
}

} // namespace platform
