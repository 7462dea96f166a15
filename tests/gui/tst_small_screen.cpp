#include "app/quelmar.h"
#include "common/isolation.h"
#include "common/main_window_fixture.h"
#include "gui/offscreen_screen.h"
#include "main_window/window1.h"
#include "platform/message_box.h"
#include "platform/network_interfaces.h"
#include "platform/shell_command_runner.h"
#include "windows/info_window.h"
#include "windows/window_diagdata.h"
#include "windows/window_history.h"
#include "windows/window_ipconfig.h"
#include "windows/window_wait_for_ping.h"

#include <QPushButton>
#include <QScreen>
#include <QTest>

// Every window the program opens, and every button in it, lies on a laptop's 1366 x 768
// screen: as the program places it over the main window where the main window opened, and
// where the user moved the main window to the screen's bottom right corner (partly off it).
class TestSmallScreen : public QObject
{
    Q_OBJECT

private:
    testsupport::MainWindowFixture m_fixture;

    // Opens `which` as the user would, with the main window at `mainPosition` (none: where
    // it opened), and returns it once it is placed.
    QWidget* open(const QString& which, QPoint mainPosition)
    {
        Window1* main = Window1::Instance();
        if (!QTest::qWaitForWindowExposed(main))
            return nullptr;
        if (!mainPosition.isNull()) {
            main->move(mainPosition);
            if (!QTest::qWaitFor([&] { return main->pos() == mainPosition; }))
                return nullptr;
        }
        if (which == QLatin1String("main"))
            return main;
        if (which == QLatin1String("ipconfig")) {
            QTest::mouseClick(main->BevelButton_ipconfig, Qt::LeftButton);
            return Window_ipconfig::Instance();
        }
        if (which == QLatin1String("about")) {
            QTest::mouseClick(main->BevelButton_Info, Qt::LeftButton);
            return InfoWindow::Instance();
        }
        if (which == QLatin1String("history")) {
            QTest::mouseClick(main->BevelButton_Info, Qt::LeftButton);
            QTest::mouseClick(InfoWindow::Instance()->PushButton2, Qt::LeftButton);
            return Window_History::Instance();
        }
        // The own-address and please-wait windows are placed as they become active.
        QWidget* window = nullptr;
        if (which == QLatin1String("own addresses")) {
            QTest::mouseClick(main->BevelButton_ShowOwnIPs, Qt::LeftButton);
            window = Window_DiagData::Instance();
        } else {
            window = Window_Wait_for_Ping::Instance();
            window->show();
        }
        window->activateWindow();
        return QTest::qWaitForWindowActive(window) ? window : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        QUELMAR_REQUIRE_ISOLATION();
        platform::ShellCommandRunner::setBackend([](const QString& line, int) {
            if (line != QLatin1String("ipconfig"))
                return platform::CommandResult{};
            return platform::CommandResult{QStringLiteral("\r\nWindows IP Configuration\r\n"), 0, 0};
        });
        platform::setInterfaceSource([] { return QList<platform::InterfaceAddress>{}; });
        platform::setMessageHook([](const QString&) {});
    }

    void cleanup() { m_fixture.end(); }

    void everyWindowAndButtonOnTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QPoint>("mainPosition");
        QTest::newRow("main window where it opened") << QStringLiteral("main") << QPoint();
        for (const char* window : {"ipconfig", "own addresses", "about", "history", "please wait"}) {
            QTest::addRow("%s, main window where it opened", window) << QString::fromLatin1(window) << QPoint();
            QTest::addRow("%s, main window in the bottom right corner", window)
                << QString::fromLatin1(window) << QPoint(900, 600);
        }
    }

    void everyWindowAndButtonOnTheScreen()
    {
        QFETCH(QString, window);
        QFETCH(QPoint, mainPosition);
        QWidget* shown = open(window, mainPosition);
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(screen, QRect(0, 0, 1366, 768));
        const QRect frame = shown->frameGeometry();
        QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("window at %1,%2 %3 x %4")
                                                        .arg(frame.x())
                                                        .arg(frame.y())
                                                        .arg(frame.width())
                                                        .arg(frame.height())));
        const QList<QPushButton*> buttons = shown->findChildren<QPushButton*>();
        QVERIFY(!buttons.isEmpty());
        for (const QPushButton* button : buttons) {
            if (!button->isVisible())
                continue;
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY2(screen.contains(onScreen), qPrintable(button->objectName()));
        }
        // Shrunk no further than it must, and never below its minimum size.
        QVERIFY(shown->width() >= shown->minimumWidth() && shown->height() >= shown->minimumHeight());
    }

    // The ipconfig window's design, 696 x 892 at 0, 40, is taller than the screen: it keeps
    // its design left edge and width, and takes the screen's height from its top.
    void ipconfigWindowShrunkToTheScreensHeight()
    {
        QWidget* window = open(QStringLiteral("ipconfig"), QPoint());
        QVERIFY(window);
        QTRY_COMPARE(window->frameGeometry(), QRect(0, 0, 696, 768));
    }
};

// The about box reads its version from the program's own application object.
int main(int argc, char** argv)
{
    testsupport::useOffscreenScreen(QSize(1366, 768));
    Quelmar app(argc, argv);
    TestSmallScreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_small_screen.moc"
