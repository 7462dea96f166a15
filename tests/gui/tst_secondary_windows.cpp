// How the main window and the secondary windows meet: the secondary windows report, the main
// window listens; without a main window nothing is created and nothing moves; ending the main
// window ends the secondary windows it knew.
#include "common/isolation.h"
#include "common/top_level_windows.h"
#include "gui/offscreen_screen.h"
#include "main_window/window1.h"
#include "windows/window_diagdata.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using testsupport::topLevelWindows;

class TestSecondaryWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QUELMAR_REQUIRE_ISOLATION(); }

    void cleanup()
    {
        qDeleteAll(QApplication::topLevelWidgets());
        QCoreApplication::processEvents();
    }

    void withoutMainWindowNothingIsCreatedAndNothingMoves()
    {
        QCOMPARE(topLevelWindows<Window1>().size(), 0);
        auto* own = new Window_DiagData;
        own->move(33, 44);
        own->show();
        QSignalSpy refresh(own, &SecondaryWindow::refreshWanted);
        QSignalSpy deactivated(own, &SecondaryWindow::deactivated);

        own->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(own));
        own->Event_Activate();
        own->Event_Deactivate();

        QCOMPARE(topLevelWindows<Window1>().size(), 0);
        QCOMPARE(own->pos(), QPoint(33, 44));
        QVERIFY(refresh.size() >= 1); // reported, with nobody listening
        QVERIFY(deactivated.size() >= 1);
    }

    void windowMadeBeforeTheMainWindowIsNotReachedByIt()
    {
        // Connected only as it is created: a window that came before the main window is not
        // placed over it and does not drive its timer.
        auto* own = new Window_DiagData;
        own->move(33, 44);
        Window1 main;
        main.move(100, 50);
        own->Event_Activate();
        QCOMPARE(own->pos(), QPoint(33, 44));
        QVERIFY(!main.Timer_Window1->isActive());
    }

    void reportsReachTheMainWindow()
    {
        Window1 main;
        main.move(100, 50);
        main.Label1_for_Diag_feedback->setText(QStringLiteral("feedback"));
        Window_DiagData* own = Window_DiagData::Instance();

        own->Event_Activate();
        QCOMPARE(own->pos(), QPoint(100 + 495 - 232, 50 + 85));
        QVERIFY(main.Timer_Window1->isActive());
        QCOMPARE(main.Label1_for_Diag_feedback->text(), QStringLiteral("feedback"));

        own->Event_Deactivate();
        QVERIFY(!main.Timer_Window1->isActive());
        QCOMPARE(main.Label1_for_Diag_feedback->text(), QString());
    }

    void endingTheMainWindowEndsItsSecondaryWindows()
    {
        auto main = std::make_unique<Window1>();
        QPointer<Window_DiagData> first = Window_DiagData::Instance();
        QVERIFY(first->close()); // ended by its close box; waits for deletion
        QPointer<Window_DiagData> second = Window_DiagData::Instance();
        second->setVisible(false); // hidden windows are alive too
        QVERIFY(first != second);

        main.reset();
        QVERIFY(second.isNull());
        QCOMPARE(topLevelWindows<Window_DiagData>().size(), first.isNull() ? 0 : 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QCOMPARE(topLevelWindows<Window_DiagData>().size(), 0);

        // The ended main window no longer hears of new windows.
        Window_DiagData* later = Window_DiagData::Instance();
        later->Event_Activate();
        later->Event_Deactivate();
        QCOMPARE(topLevelWindows<Window1>().size(), 0);
    }
};

QUELMAR_OFFSCREEN_TEST_MAIN(TestSecondaryWindows, 1920, 1040)
#include "tst_secondary_windows.moc"
