#include "platform/message_box.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMutex>
#include <QThread>

namespace platform {

namespace {
QMutex hookMutex;
MessageHook& hookSlot()
{
    static MessageHook hook;
    return hook;
}

void showOnGuiThread(const QString& text)
{
    MessageHook hook;
    {
        QMutexLocker lock(&hookMutex);
        hook = hookSlot();
    }
    if (hook) {
        hook(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok);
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
    QMutexLocker lock(&hookMutex);
    hookSlot() = std::move(hook);
}

} // namespace platform
