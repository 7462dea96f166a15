#include "platform/message_box.h"
#include "platform/test_seam.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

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
    QMetaObject::invokeMethod(app, [text] { showOnGuiThread(text); }, Qt::BlockingQueuedConnection);
}

void setMessageHook(MessageHook hook)
{
    messageHook().set(std::move(hook));
}

} // namespace platform
