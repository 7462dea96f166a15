/*
 * Exercises the own-address window Window_DiagData against a main window that init builds and
 * shows through MainWindowFixture and cleanup ends after each test. The tests cover several areas:
 * the design values, and how the list and Close button follow a resize. They check how
 * Window_DiagData::Instance() creates, reuses and replaces the one live window, and where each
 * activation places that window over the main window. They also check how activation and
 * deactivation start and stop the main window's Timer_Window1 and clear its feedback label.
 */
#include "common/isolation.h"
#include "common/main_window_fixture.h"
#include "common/top_level_windows.h"
#include "gui/offscreen_screen.h"
#include "gui/title_bar.h"
#include "main_window/window1.h"
#include "windows/window_diagdata.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using testsupport::topLevelWindows;

namespace {
// Appends a top-level row with the address in column 0 and the heading in column 1; the item is
// owned by the tree widget from construction.
void addRow(QTreeWidget* list, const QString& address, const QString& heading)
{
    auto* row = new QTreeWidgetItem(list);
    row->setText(0, address);
    row->setText(1, heading);
}
} // namespace

class TestOwnAddressWindow : public QObject
{
    Q_OBJECT

private:
    // Built from its design but not opened: nothing is sent, and the own-address window's
    // handlers find this window through Window1::Instance().
    testsupport::MainWindowFixture m_main;

private Q_SLOTS:
    // A failed show() fails the test at once, since the placement and refresh tests move and
    // activate m_main.
    void init()
    {
        QUELMAR_REQUIRE_ISOLATION();
        m_main.build();
        QVERIFY(m_main.show());
    }

    void cleanup() { m_main.end(); }

    // Values fixed by the design: 464 by 185 is both the starting and the minimum size, 800 by 600
    // the largest, and the close box is the only title bar button.
    void design()
    {
        Window_DiagData window;
        QCOMPARE(window.windowTitle(), QStringLiteral("List of PC own IP addresses"));
        QCOMPARE(window.size(), QSize(464, 185));
        QCOMPARE(window.minimumSize(), QSize(464, 185));
        QCOMPARE(window.maximumSize(), QSize(800, 600));
        QCOMPARE(titleBarButtons(window), QStringList{QStringLiteral("close")});
        QVERIFY(window.testAttribute(Qt::WA_DeleteOnClose));

        QPushButton* button = window.PushButton_close;
        QCOMPARE(button->text(), QStringLiteral("&Close"));
        QCOMPARE(button->toolTip(), QStringLiteral("Close this window"));
        QCOMPARE(button->geometry(), QRect(364, 145, 80, 22));
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
        QCOMPARE(button->objectName(), QStringLiteral("PushButton_close"));

        QTreeWidget* list = window.Listbox_Own_IP_Interfaces;
        QCOMPARE(list->objectName(), QStringLiteral("Listbox_Own_IP_Interfaces"));
        QCOMPARE(list->geometry(), QRect(20, 20, 424, 111));
        QCOMPARE(list->columnCount(), 2);
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("IP Address"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("Type"));
        QCOMPARE(list->columnWidth(0), 140);
        QCOMPARE(list->header()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(list->header()->sectionResizeMode(1), QHeaderView::Fixed);
        QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(list->topLevelItemCount(), 0);
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!list->rootIsDecorated());
    }

    // List and button keep their distance to the right and bottom edges: at 600 by 300 the window
    // gains 136 by 115, so the list grows from 424 by 111 to 560 by 226 and the button moves from
    // 364,145 to 500,260. A request of 300 by 100 is held at the 464 by 185 minimum, so the design
    // geometry stays.
    void anchorsOnResize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("list");
        QTest::addColumn<QRect>("button");

        QTest::newRow("design size") << QSize(464, 185) << QRect(20, 20, 424, 111) << QRect(364, 145, 80, 22);
        QTest::newRow("wider and higher") << QSize(600, 300) << QRect(20, 20, 560, 226) << QRect(500, 260, 80, 22);
        QTest::newRow("largest") << QSize(800, 600) << QRect(20, 20, 760, 526) << QRect(700, 560, 80, 22);
        QTest::newRow("below the minimum stays at the design")
            << QSize(300, 100) << QRect(20, 20, 424, 111) << QRect(364, 145, 80, 22);
    }

    void anchorsOnResize()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, list);
        QFETCH(QRect, button);
        Window_DiagData window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(size);
        QTRY_COMPARE(window.Listbox_Own_IP_Interfaces->geometry(), list);
        QCOMPARE(window.PushButton_close->geometry(), button);
        // Only the second column takes the width the window gains.
        QCOMPARE(window.Listbox_Own_IP_Interfaces->columnWidth(0), 140);
    }

    // With no live window, Instance() creates and shows one; later calls return the same pointer
    // while it exists, visible or hidden, and the final count shows no second window was made.
    void instanceReturnsTheLiveWindow()
    {
        QVERIFY(topLevelWindows<Window_DiagData>().isEmpty());
        Window_DiagData* created = Window_DiagData::Instance();
        QVERIFY(created->isVisible()); // a window the accessor creates is shown
        QCOMPARE(Window_DiagData::Instance(), created);
        created->setVisible(false);
        QCOMPARE(Window_DiagData::Instance(), created); // hidden is still alive
        QVERIFY(!created->isVisible());
        QCOMPARE(topLevelWindows<Window_DiagData>().size(), 1);
    }

    void windowIsRegisteredFromItsConstruction()
    {
        // What the constructor registers is what Instance() returns, so a call made while the
        // window is being built cannot start a second one.
        auto* window = new Window_DiagData;
        // Instance() returns the unshown window under construction rather than creating another,
        // and does not show it.
        QCOMPARE(Window_DiagData::Instance(), window);
        QVERIFY(!window->isVisible());
        QCOMPARE(topLevelWindows<Window_DiagData>().size(), 1);
    }

    // The Close button only hides: after pending events run, Instance() still returns the same
    // window and the added row is kept.
    void closeButtonHidesAndKeepsTheRows()
    {
        Window_DiagData* window = Window_DiagData::Instance();
        addRow(window->Listbox_Own_IP_Interfaces, QStringLiteral("198.18.1.1"), QStringLiteral("Ethernet adapter A:"));
        QTest::mouseClick(window->PushButton_close, Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(Window_DiagData::Instance(), window);
        QCOMPARE(window->Listbox_Own_IP_Interfaces->topLevelItemCount(), 1);
    }

    // With WA_DeleteOnClose set, close() deletes the window later; the QPointer turns null once it
    // is gone, which QTRY_VERIFY waits for.
    void closeBoxEndsTheWindow()
    {
        QPointer<Window_DiagData> window = Window_DiagData::Instance();
        addRow(window->Listbox_Own_IP_Interfaces, QStringLiteral("198.18.1.1"), QString());
        QVERIFY(window->close());
        // The accessor builds a new window at once, even before the old one is deleted.
        Window_DiagData* next = Window_DiagData::Instance();
        QVERIFY(next != window.data());
        QVERIFY(next->isVisible());
        QCOMPARE(next->Listbox_Own_IP_Interfaces->topLevelItemCount(), 0);
        QTRY_VERIFY(window.isNull());
        QCOMPARE(Window_DiagData::Instance(), next);
    }

    // Left is the main left plus half the width difference, truncated toward zero and fitted to
    // the screen's left edge at 0; top is the main top plus 85. First row: -300 + (990 - 465) / 2
    // = -37.5, so 0, and 40 + 85 = 125. Second: -200 + 262.5 = 62.5 gives 62. Last: 10 + 526 / 2 =
    // 273 and 560 + 85 = 645.
    void activationPlacesOverTheMainWindow_data()
    {
        QTest::addColumn<QPoint>("mainPosition");
        QTest::addColumn<int>("mainWidth");
        QTest::addColumn<int>("ownWidth");
        QTest::addColumn<QPoint>("ownPosition");

        QTest::newRow("-37.5 would leave the screen: fitted to its left edge")
            << QPoint(-300, 40) << 990 << 465 << QPoint(0, 125);
        QTest::newRow("62.5 truncates toward zero") << QPoint(-200, 40) << 990 << 465 << QPoint(62, 125);
        QTest::newRow("363.5 truncates") << QPoint(100, 0) << 991 << 464 << QPoint(363, 85);
        QTest::newRow("widened own window") << QPoint(0, 200) << 990 << 800 << QPoint(95, 285);
        QTest::newRow("top below the screen is kept") << QPoint(10, 560) << 990 << 464 << QPoint(273, 645);
    }

    void activationPlacesOverTheMainWindow()
    {
        QFETCH(QPoint, mainPosition);
        QFETCH(int, mainWidth);
        QFETCH(int, ownWidth);
        QFETCH(QPoint, ownPosition);

        // The main window takes the row's width at its design height, and its move is awaited so
        // the placement at activation reads the new position.
        m_main->resize(mainWidth, Window1::DesignSize.height());
        m_main->move(mainPosition);
        QTRY_COMPARE(m_main->pos(), mainPosition);

        Window_DiagData* window = Window_DiagData::Instance();
        // Resized before activation so the placement uses ownWidth.
        window->resize(ownWidth, 185);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_COMPARE(window->pos(), ownPosition);
    }

    void everyActivationPutsItBack()
    {
        m_main->move(100, 50);
        QTRY_COMPARE(m_main->pos(), QPoint(100, 50));
        Window_DiagData* window = Window_DiagData::Instance();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Main left plus 495 minus 232, half of 990 and of 464, and a top 85 below the main
        // window's.
        const QPoint placed(100 + 495 - 232, 50 + 85);
        QTRY_COMPARE(window->pos(), placed);

        // Dragged aside, the main window clicked, then the own-address window again.
        window->move(5, 5);
        // The move aside is awaited so the last check shows activation moved the window back, not
        // a move that never applied.
        QTRY_COMPARE(window->pos(), QPoint(5, 5));
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_COMPARE(window->pos(), placed);
    }

    // Activating this window starts the main window's timer and leaves the feedback label alone;
    // activating the main window deactivates this one, stopping the timer and emptying the label.
    void activationStartsAndDeactivationStopsTheRefresh()
    {
        QTimer* timer = m_main->Timer_Window1;
        QVERIFY(!timer->isActive());
        m_main->Label1_for_Diag_feedback->setText(QStringLiteral("feedback"));

        Window_DiagData* window = Window_DiagData::Instance();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_VERIFY(timer->isActive());
        QCOMPARE(m_main->Label1_for_Diag_feedback->text(), QStringLiteral("feedback"));

        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        QTRY_VERIFY(!timer->isActive());
        QCOMPARE(m_main->Label1_for_Diag_feedback->text(), QString());
    }

    void deactivationActsOnTheMainWindowAlone()
    {
        // Whatever window runs it, and whether the timer was on or not.
        Window_DiagData* window = Window_DiagData::Instance();
        // Stopping an already stopped timer must leave the same state as stopping a running one.
        for (bool running : {true, false}) {
            m_main->Label1_for_Diag_feedback->setText(QStringLiteral("feedback"));
            if (running)
                m_main->Timer_Window1->start();
            else
                m_main->Timer_Window1->stop();
            // Called directly, with no window change, so only Event_Deactivate's own effect on the
            // main window is checked.
            window->Event_Deactivate();
            QVERIFY(!m_main->Timer_Window1->isActive());
            QCOMPARE(m_main->Label1_for_Diag_feedback->text(), QString());
        }
    }
};

QUELMAR_OFFSCREEN_TEST_MAIN(TestOwnAddressWindow, 1920, 1040)
#include "tst_own_address_window.moc"
