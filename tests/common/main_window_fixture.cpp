/*
 * Owns one GUI test's main window and its temporary working folder, and in end() undoes what a
 * test changed process-wide: windows, platform hooks and the current folder.
 */
#include "common/main_window_fixture.h"

#include "common/top_level_windows.h"
#include "platform/message_box.h"
#include "platform/network_interfaces.h"
#include "platform/shell_command_runner.h"
#include "windows/window_diagdata.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTest>

namespace testsupport {

Window1& MainWindowFixture::build()
{
    m_window = std::make_unique<Window1>();
    return *m_window;
}

bool MainWindowFixture::show()
{
    if (!m_window)
        return false;
    m_window->show();
    return QTest::qWaitForWindowExposed(m_window.get());
}

bool MainWindowFixture::enterNewFolder()
{
    // Replacing the pointer removes any folder entered earlier; the current folder moves only if
    // the new one was made.
    m_folder = std::make_unique<QTemporaryDir>();
    return m_folder->isValid() && QDir::setCurrent(m_folder->path());
}

bool MainWindowFixture::writeVendorFile(const QByteArray& content) const
{
    if (!m_folder)
        return false;
    QFile file(m_folder->filePath(QStringLiteral("mac-vendors-export-tab.csv")));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void MainWindowFixture::end()
{
    qDeleteAll(topLevelWindows<Window_DiagData>());
    m_window.reset();
    qDeleteAll(topLevelWindows<Window1>());
    // Objects whose deletion was deferred by the windows just destroyed go now, before the hooks
    // below are taken away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::ShellCommandRunner::setBackend(nullptr);
    platform::setMessageHook(nullptr);
    platform::setInterfaceSource(nullptr);
    // The working folder is left before the temporary folder is removed.
    QDir::setCurrent(m_startFolder);
    m_folder.reset();
}

} // namespace testsupport
