// The about box: opened by the main window's "&Info", one at a time, placed over the main
// window when it is made; its design, its link, its buttons and the history it opens.
#include "app/quelmar.h"
#include "common/isolation.h"
#include "common/main_window_fixture.h"
#include "common/top_level_windows.h"
#include "common/url_catcher.h"
#include "gui/offscreen_screen.h"
#include "gui/title_bar.h"
#include "main_window/window1.h"
#include "windows/info_window.h"
#include "windows/window_history.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

namespace {
// Left of a box of the design width centred over the main window, computed in floating point
// and truncated toward zero; top is main top + 85.
QPoint placedOver(QPoint mainPosition, int mainWidth)
{
    // Example, for a 518 x 414 box: main at (100, 50) and 990 wide gives 100 + 495 - 259 = 336 and
    // top 135; at 991 wide the left is 336.5 and becomes 336.
    const double left = mainPosition.x() + mainWidth / 2.0 - InfoWindow::DesignSize.width() / 2.0;
    return {static_cast<int>(left), mainPosition.y() + 85};
}

// Builds a left-button mouse event at (5, 5) in the widget, with the global position mapped from
// it. The button is held in every event but the release. The event is sent straight to the widget,
// so a double-click event arrives exactly as built.
void sendMouse(QWidget* widget, QEvent::Type type)
{
    const QPointF at(5, 5);
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}
} // namespace

// Receives the URLs the program asks the desktop to open, so no browser is started.
using testsupport::UrlCatcher;

// Each test starts from init with the main window built, shown and moved to (100, 50), and cleanup
// ends it after the test, failed or not. The catcher is a member, so it takes every http and https
// address for the whole run and lets tests count the pages opened.
class TestAboutBox : public QObject
{
    Q_OBJECT

private:
    testsupport::MainWindowFixture m_main;
    UrlCatcher m_catcher;

    // Clicks the main window's Info button; tests then take the box it opened from
    // InfoWindow::Instance().
    void pressInfo() { QTest::mouseClick(m_main->BevelButton_Info, Qt::LeftButton); }

    // The move is applied by the window system, so this waits until pos() reports the target. It
    // returns false if that does not happen within qWaitFor's default five seconds.
    bool moveMain(QPoint position)
    {
        m_main->move(position);
        return QTest::qWaitFor([&] { return m_main->pos() == position; });
    }

private Q_SLOTS:
    // Clearing the caught addresses makes each test count pages from zero, whatever earlier tests
    // opened.
    void init()
    {
        QUELMAR_REQUIRE_ISOLATION();
        m_catcher.urls.clear();
        // Built from its design, not opened: nothing is sent.
        m_main.build();
        QVERIFY(m_main.show());
        QVERIFY(moveMain(QPoint(100, 50)));
    }

    // Ends the main window after every test, so the next init builds a fresh one.
    void cleanup() { m_main.end(); }

    // The box is made on the stack and never closed, so it is deleted at the end of scope and
    // WA_DeleteOnClose does not come into play.
    void design()
    {
        InfoWindow box;
        QCOMPARE(box.objectName(), QStringLiteral("InfoWindow"));
        QCOMPARE(box.windowTitle(), QStringLiteral("Info"));
        QCOMPARE(box.size(), QSize(518, 414));
        QCOMPARE(box.minimumSize(), QSize(384, 372));
        QCOMPARE(box.maximumSize(), QSize(1024, 768));
        QCOMPARE(titleBarButtons(box), QStringList{QStringLiteral("close")});
        QVERIFY(box.testAttribute(Qt::WA_DeleteOnClose));

        // The eight controls in their order of creation, which is also their stacking order.
        QStringList order;
        // children() keeps the order of creation; non-widget children are skipped, so only the
        // eight controls are listed.
        for (QObject* child : box.children()) {
            if (child->isWidgetType())
                order << child->objectName();
        }
        QCOMPARE(order, (QStringList{"Label1", "Label2", "Label3", "Lable_version", "PushButton1", "Canvas1",
                                     "TextArea1", "PushButton2"}));

        // Label2 must use exactly the application font; Label1 only keeps its family, with its own
        // pixel size and weight.
        const QFont system = QApplication::font();
        QCOMPARE(box.Label1->text(), QStringLiteral("Quelmar"));
        QCOMPARE(box.Label1->geometry(), QRect(257, 20, 82, 27));
        QCOMPARE(box.Label1->font().pixelSize(), 16);
        QVERIFY(box.Label1->font().bold());
        QCOMPARE(box.Label1->font().family(), system.family());

        QCOMPARE(box.Label2->text(), QStringLiteral("Looking for Panasonic Ethernet\r\nComponents by using UDP"));
        QCOMPARE(box.Label2->geometry(), QRect(258, 45, 240, 43));
        QCOMPARE(box.Label2->font(), system);

        QCOMPARE(box.Label3->text(), QStringLiteral("Update available?"));
        QCOMPARE(box.Label3->geometry(), QRect(257, 100, 137, 20));
        QCOMPARE(box.Label3->font().pixelSize(), 12);
        QVERIFY(!box.Label3->font().bold());
        QCOMPARE(box.Label3->palette().color(QPalette::Active, QPalette::WindowText), QColor(0x00, 0x80, 0xFF));
        QCOMPARE(box.Label3->toolTip(), QString::fromUtf8(InfoWindow::UpdatePageURL));
        QVERIFY(box.Label3->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

        QCOMPARE(box.Lable_version->text(), QStringLiteral("x.x.x")); // until the box opens
        QCOMPARE(box.Lable_version->geometry(), QRect(335, 24, 141, 20));
        QCOMPARE(box.Lable_version->font().pixelSize(), 12);
        QVERIFY(box.Lable_version->alignment().testFlag(Qt::AlignRight));

        for (QLabel* label : {box.Label1, box.Label2, box.Label3, box.Lable_version, box.Canvas1}) {
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
            QVERIFY(!label->autoFillBackground()); // on the window's own background
        }
        for (QLabel* label : {box.Label1, box.Label2, box.Label3, box.Lable_version})
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // Black in a light theme, the theme's own text colour in a dark one.
        QCOMPARE(box.Label1->palette().color(QPalette::WindowText), box.palette().color(QPalette::WindowText));

        QCOMPARE(box.PushButton1->text(), QStringLiteral("&Close"));
        QCOMPARE(box.PushButton1->toolTip(), QStringLiteral("Close this window"));
        QCOMPARE(box.PushButton1->geometry(), QRect(418, 377, 80, 22));
        QCOMPARE(box.PushButton2->text(), QStringLiteral("&History"));
        QCOMPARE(box.PushButton2->toolTip(), QStringLiteral("Show history of Quelmar"));
        QCOMPARE(box.PushButton2->geometry(), QRect(20, 377, 80, 22));
        for (QPushButton* button : {box.PushButton1, box.PushButton2}) {
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }

        // The canvas is 100 x 100, the same size that iconIsDrawn requires of the icon image.
        QCOMPARE(box.Canvas1->geometry(), QRect(20, 20, 100, 100));

        QTextEdit* licence = box.TextArea1;
        QCOMPARE(licence->geometry(), QRect(20, 135, 478, 231));
        QCOMPARE(licence->toolTip(), QStringLiteral("MIT Licence"));
        QVERIFY(licence->isReadOnly());
        QVERIFY(licence->tabChangesFocus());
        QCOMPARE(licence->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
        QCOMPARE(licence->palette().color(QPalette::Active, QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
        QCOMPARE(licence->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(licence->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(licence->frameShape(), QFrame::StyledPanel);
        // The text area reports its line ends as "\n", so the stored text is compared with its
        // "\r\n" pairs turned into "\n".
        QCOMPARE(licence->toPlainText(), InfoWindow::licenceText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QVERIFY(licence->toPlainText().contains(QStringLiteral("04/2023")));
    }

    // The image shipped beside the program (copied beside this test) is what the box shows.
    void iconIsDrawn()
    {
        // AppIconImage gives a null image when the file is missing, so this catches a test run
        // without the image before the pixels are compared.
        const QImage icon = AppIconImage();
        QVERIFY2(!icon.isNull(), "Quelmarico100.png beside the test program");
        QCOMPARE(icon.size(), QSize(100, 100));

        pressInfo();
        InfoWindow* box = InfoWindow::Instance();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // Both images are brought to ARGB32, so pixelColor compares the same kind of value on each
        // side.
        const QImage drawn = box->Canvas1->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage expected = icon.convertToFormat(QImage::Format_ARGB32);
        // Pixels are sampled every 5 in each direction, 400 in all. Only fully opaque ones are
        // compared, since partly transparent ones blend with the window's background. More than 20
        // opaque samples shows the comparison actually checked something.
        int opaque = 0;
        for (int y = 0; y < 100; y += 5) {
            for (int x = 0; x < 100; x += 5) {
                const QColor want = expected.pixelColor(x, y);
                if (want.alpha() != 255)
                    continue;
                ++opaque;
                QCOMPARE(drawn.pixelColor(x, y), want);
            }
        }
        QVERIFY(opaque > 20);
    }

    // Tab leaves the text area instead of typing a tab, because tabChangesFocus is set; focus then
    // goes from PushButton2 to PushButton1. QTRY waits for focus events handled in the event loop.
    void tabOrder()
    {
        pressInfo();
        InfoWindow* box = InfoWindow::Instance();
        box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(box));
        box->TextArea1->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(box->TextArea1, Qt::Key_Tab);
        QTRY_VERIFY(box->PushButton2->hasFocus());
        QTest::keyClick(box->PushButton2, Qt::Key_Tab);
        QTRY_VERIFY(box->PushButton1->hasFocus());
    }

    void infoOpensOneBoxOverTheMainWindowWithTheVersionText()
    {
        // No box exists before the first press, so the one that follows is the press's own.
        QCOMPARE(int(testsupport::topLevelWindows<InfoWindow>().size()), 0);
        pressInfo();
        InfoWindow* box = InfoWindow::Instance();
        QCOMPARE(int(testsupport::topLevelWindows<InfoWindow>().size()), 1);
        QVERIFY(box->isVisible());
        // 990 is the main window's width after init; QTRY waits, because the position may be
        // applied only after the box is shown.
        QTRY_COMPARE(box->pos(), placedOver(QPoint(100, 50), 990));
        QCOMPARE(box->Lable_version->text(), QStringLiteral("1.4.2 - 02. Apr. 2023"));
        QCOMPARE(box->Lable_version->text(), App()->versionText());

        // Again: the same box, neither placed again nor given its version text again.
        box->move(7, 8);
        QTRY_COMPARE(box->pos(), QPoint(7, 8));
        box->Lable_version->setText(QStringLiteral("changed"));
        // The main window is moved between the presses, so the unchanged position shows that the
        // second press did not place the box again.
        QVERIFY(moveMain(QPoint(300, 200)));
        pressInfo();
        QCOMPARE(InfoWindow::Instance(), box);
        QCOMPARE(int(testsupport::topLevelWindows<InfoWindow>().size()), 1);
        QCOMPARE(box->pos(), QPoint(7, 8));
        QCOMPARE(box->Lable_version->text(), QStringLiteral("changed"));
    }

    // In the third row the main window is at (-400, 900) and 991 wide. Over it, a 518 x 414 box
    // would have left -163 and top 985, reaching 1399, past 1040. The expected place is therefore
    // (0, 626).
    void afterACloseANewBoxIsPlacedWhereTheMainWindowIsThen_data()
    {
        QTest::addColumn<bool>("byCloseButton"); // else by the close box
        QTest::addColumn<QPoint>("mainThen");
        QTest::addColumn<int>("mainWidth");
        QTest::addColumn<QPoint>("placed");

        QTest::newRow("Close button") << true << QPoint(300, 200) << 990 << placedOver(QPoint(300, 200), 990);
        QTest::newRow("close box") << false << QPoint(300, 200) << 990 << placedOver(QPoint(300, 200), 990);
        // Over the main window it would leave the 1920 x 1040 screen: it is fitted to its
        // left and bottom edges instead.
        QTest::newRow("main partly off screen, odd width")
            << true << QPoint(-400, 900) << 991 << QPoint(0, 1040 - InfoWindow::DesignSize.height());
    }

    // The box is closed by PushButton1 or by close(). The QPointer turns null only once the box is
    // deleted, which happens later in the event loop, hence QTRY. A second box must then be placed
    // again and get the version text again, replacing "changed".
    void afterACloseANewBoxIsPlacedWhereTheMainWindowIsThen()
    {
        QFETCH(bool, byCloseButton);
        QFETCH(QPoint, mainThen);
        QFETCH(int, mainWidth);
        QFETCH(QPoint, placed);

        pressInfo();
        QPointer<InfoWindow> first = InfoWindow::Instance();
        first->Lable_version->setText(QStringLiteral("changed"));
        if (byCloseButton)
            QTest::mouseClick(first->PushButton1, Qt::LeftButton);
        else
            QVERIFY(first->close());
        QTRY_VERIFY(first.isNull()); // the box ends
        QCOMPARE(int(testsupport::topLevelWindows<InfoWindow>().size()), 0);

        // Only the width varies between rows; the height stays the main window's design height.
        m_main->resize(mainWidth, Window1::DesignSize.height());
        QVERIFY(moveMain(mainThen));
        pressInfo();
        InfoWindow* second = InfoWindow::Instance();
        QTRY_COMPARE(second->pos(), placed);
        QCOMPARE(second->Lable_version->text(), QStringLiteral("1.4.2 - 02. Apr. 2023"));
        QCOMPARE(int(testsupport::topLevelWindows<InfoWindow>().size()), 1);
    }

    // Label1, Label2, Label3 and Lable_version keep their distance from the right edge.
    // PushButton1 keeps its distance from the right and bottom edges, PushButton2 from the bottom.
    // The canvas stays put and the text area grows both ways. Example at the minimum: PushButton1
    // goes from 418, 377 to 284, 335, and the text area from 478 x 231 to 344 x 189.
    void anchorsOnResize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRect>>("rects"); // in the order of creation

        QTest::newRow("design") << QSize(518, 414)
                                << QList<QRect>{{257, 20, 82, 27},  {258, 45, 240, 43}, {257, 100, 137, 20},
                                                {335, 24, 141, 20}, {418, 377, 80, 22}, {20, 20, 100, 100},
                                                {20, 135, 478, 231}, {20, 377, 80, 22}};
        // 134 narrower, 42 lower.
        QTest::newRow("minimum") << QSize(384, 372)
                                 << QList<QRect>{{123, 20, 82, 27},  {124, 45, 240, 43}, {123, 100, 137, 20},
                                                 {201, 24, 141, 20}, {284, 335, 80, 22}, {20, 20, 100, 100},
                                                 {20, 135, 344, 189}, {20, 335, 80, 22}};
        // 506 wider, 354 higher.
        QTest::newRow("maximum") << QSize(1024, 768)
                                 << QList<QRect>{{763, 20, 82, 27},  {764, 45, 240, 43}, {763, 100, 137, 20},
                                                 {841, 24, 141, 20}, {924, 731, 80, 22}, {20, 20, 100, 100},
                                                 {20, 135, 984, 585}, {20, 731, 80, 22}};
    }

    // The box is shown before resizing, so the size goes through the window system; QTRY waits
    // until it is applied. The control list must follow the same creation order as the expected
    // rectangles.
    void anchorsOnResize()
    {
        QFETCH(QSize, size);
        QFETCH(QList<QRect>, rects);
        InfoWindow box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.resize(size);
        QTRY_COMPARE(box.size(), size);
        const QList<QWidget*> controls{box.Label1,      box.Label2,  box.Label3,    box.Lable_version,
                                       box.PushButton1, box.Canvas1, box.TextArea1, box.PushButton2};
        for (qsizetype i = 0; i < controls.size(); ++i)
            QCOMPARE(controls.at(i)->geometry(), rects.at(i));
    }

    // Nine rows: each of the two buttons and the text area, with Return, Enter and Escape.
    void returnAndEscapePressNeitherButton_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        for (const char* focus : {"PushButton1", "PushButton2", "TextArea1"}) {
            QTest::addRow("%s, Return", focus) << QString::fromLatin1(focus) << int(Qt::Key_Return);
            QTest::addRow("%s, Enter", focus) << QString::fromLatin1(focus) << int(Qt::Key_Enter);
            QTest::addRow("%s, Escape", focus) << QString::fromLatin1(focus) << int(Qt::Key_Escape);
        }
    }

    // The controls are found by the object names checked in design. processEvents lets any close
    // or deletion the key caused run before the checks. Since neither button is default, Return
    // and Enter press nothing, and Escape does not close the box.
    void returnAndEscapePressNeitherButton()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        pressInfo();
        QPointer<InfoWindow> box = InfoWindow::Instance();
        box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(box));
        QWidget* target = box->findChild<QWidget*>(focus);
        target->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(target->hasFocus());

        QTest::keyClick(target, Qt::Key(key));
        QCoreApplication::processEvents();
        QVERIFY(!box.isNull());
        QVERIFY(box->isVisible());
        QCOMPARE(int(testsupport::topLevelWindows<Window_History>().size()), 0);
    }

    // Each press of either mouse button opens the page, and a double-click event counts as a
    // press. The sequence press, release, double click, release therefore opens it twice more,
    // four times in all.
    void updateLinkOpensThePageAtEachPress()
    {
        QVERIFY(QUrl(QString::fromUtf8(InfoWindow::UpdatePageURL)).path().endsWith(QStringLiteral(".html")));
        pressInfo();
        InfoWindow* box = InfoWindow::Instance();
        const QString page = QUrl(QString::fromUtf8(InfoWindow::UpdatePageURL)).toString();

        QTest::mouseClick(box->Label3, Qt::LeftButton);
        QCOMPARE(m_catcher.urls, QStringList{page});
        QTest::mouseClick(box->Label3, Qt::RightButton);
        QCOMPARE(m_catcher.urls.size(), 2);
        // A double click is two presses.
        sendMouse(box->Label3, QEvent::MouseButtonPress);
        sendMouse(box->Label3, QEvent::MouseButtonRelease);
        sendMouse(box->Label3, QEvent::MouseButtonDblClick);
        sendMouse(box->Label3, QEvent::MouseButtonRelease);
        QCOMPARE(m_catcher.urls, QStringList(4, page));

        // The name label changes nothing; the box stays as it was.
        QTest::mouseClick(box->Label1, Qt::LeftButton);
        QCOMPARE(m_catcher.urls.size(), 4);
        QVERIFY(box->isVisible());
        QCOMPARE(box->Label1->text(), QStringLiteral("Quelmar"));
    }

    // Both handlers return false, so they leave the press to the label. Calling Label3's handler
    // directly opens the page once, and Label1's opens nothing; init cleared the list first, so
    // the count is exactly 1.
    void mouseDownHandlersDoNotConsumeThePress()
    {
        InfoWindow box;
        QVERIFY(!box.Label1_MouseDown(box.Label1, 1, 2));
        QVERIFY(!box.Label3_MouseDown(box.Label3, 1, 2));
        QCOMPARE(m_catcher.urls.size(), 1);
    }

    // History is one window. A second press on "&History" reuses it, activates it again and leaves
    // it where it was moved. Its Close button hides it without deleting it, since Instance() still
    // returns the same pointer afterwards.
    void historyButtonShowsOneHistoryWindow()
    {
        pressInfo();
        InfoWindow* box = InfoWindow::Instance();
        QTest::mouseClick(box->PushButton2, Qt::LeftButton);
        QCOMPARE(int(testsupport::topLevelWindows<Window_History>().size()), 1);
        Window_History* history = Window_History::Instance();
        QVERIFY(history->isVisible());
        QTRY_VERIFY(history->isActiveWindow());
        // The main window hears of the history window: its activation starts the refresh.
        QTRY_VERIFY(m_main->Timer_Window1->isActive());

        history->move(30, 40);
        QTRY_COMPARE(history->pos(), QPoint(30, 40));
        box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(box));
        QTest::mouseClick(box->PushButton2, Qt::LeftButton);
        QCOMPARE(int(testsupport::topLevelWindows<Window_History>().size()), 1);
        QCOMPARE(Window_History::Instance(), history);
        QTRY_VERIFY(history->isActiveWindow());
        QCOMPARE(history->pos(), QPoint(30, 40));

        // Hidden by its Close button, shown again by "&History" where it was.
        QTest::mouseClick(history->PushButton_close, Qt::LeftButton);
        QVERIFY(!history->isVisible());
        QTest::mouseClick(box->PushButton2, Qt::LeftButton);
        QCOMPARE(Window_History::Instance(), history);
        QVERIFY(history->isVisible());
        QCOMPARE(history->pos(), QPoint(30, 40));
    }
};

// The offscreen screen must be set before the application object exists. Quelmar is used instead
// of a plain QApplication, so App() and its version text are available to the tests.
int main(int argc, char** argv)
{
    testsupport::useOffscreenScreen(QSize(1920, 1040));
    Quelmar app(argc, argv);
    TestAboutBox test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_about_box.moc"
