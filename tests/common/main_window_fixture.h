#pragma once

#include "main_window/window1.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// The main window of a GUI test, with the set-up and the end that the tests share. A test class
// holds one where it would hold a std::unique_ptr<Window1> and uses it the same way (->, *,
// get(), reset(), bool); init() builds and shows the window, cleanup() calls end().
class MainWindowFixture final
{
public:
    MainWindowFixture() = default;
    ~MainWindowFixture() { end(); }
    Q_DISABLE_COPY_MOVE(MainWindowFixture)

    // Builds the window from its design without opening it: nothing is sent, no command runs.
    Window1& build();
    // Shows the window built and waits until it is on screen; false if it never got there.
    [[nodiscard]] bool show();

    // Works in a new, empty folder until end().
    [[nodiscard]] bool enterNewFolder();
    QString folder() const { return m_folder ? m_folder->path() : QString(); }
    // Writes the vendor file (mac-vendors-export-tab.csv) into that folder.
    [[nodiscard]] bool writeVendorFile(const QByteArray& content) const;

    Window1* get() const { return m_window.get(); }
    Window1* operator->() const { return m_window.get(); }
    Window1& operator*() const { return *m_window; }
    explicit operator bool() const { return bool(m_window); }
    // Ends the window, as quitting does; it ends the secondary windows it knew.
    void reset() { m_window.reset(); }

    // The end of a test: the own-address windows first (their deactivation reaches the main
    // window), then this window and any main window the test opened through
    // Window1::Instance(), then the windows that closed themselves. The command runner, the
    // message boxes and the interface list are the system's again, and the working folder is
    // the one the fixture started in.
    void end();

private:
    std::unique_ptr<Window1> m_window;
    std::unique_ptr<QTemporaryDir> m_folder;
    const QString m_startFolder = QDir::currentPath();
};

} // namespace testsupport
