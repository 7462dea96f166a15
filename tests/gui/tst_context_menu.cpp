// The device list's context menu: which row a command acts on, what each command does, and
// that the menu always offers the same six entries.
#include "common/isolation.h"
#include "common/url_catcher.h"
#include "gui/menu_driver.h"
#include "main_window/window1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>

namespace {

const QStringList sixCaptions{
    QStringLiteral("Copy IP"),
    QStringLiteral("Open in browser"),
    QStringLiteral("Open in browser, KW2M"),
    QStringLiteral("Open in browser, FP-I4C with fp_config"),
    QStringLiteral("Open in browser, HM/FP-I4C with machine_config"),
    QStringLiteral("Open in browser, FP7 System Web - ID:root - PW:kiwi"),
};

const QString clipboardBefore = QStringLiteral("clipboard before the command");

void fillRows(QTreeWidget* list, const QStringList& addresses)
{
    for (const QString& address : addresses)
        new QTreeWidgetItem(list, {address, QStringLiteral("9090"), QStringLiteral("FP7")});
}

QStringList numberedAddresses(int count)
{
    QStringList addresses;
    for (int i = 0; i < count; ++i)
        addresses << QStringLiteral("10.0.0.%1").arg(i + 1);
    return addresses;
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

// Receives the URLs the program asks the desktop to open, so no browser is started.
using testsupport::UrlCatcher;

// Notes the presses that reach the list and spoils the recorded row at the first release.
class ReleaseSpoiler : public QObject
{
    Q_OBJECT
public:
    ReleaseSpoiler(Window1* window, QList<QEvent::Type>* presses)
        : m_window(window)
        , m_presses(presses)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_presses->append(event->type());
        else if (event->type() == QEvent::MouseButtonRelease && !m_released) {
            m_released = true;
            m_window->Clicked_Row = 99;
        }
        return false;
    }

private:
    Window1* m_window;
    QList<QEvent::Type>* m_presses;
    bool m_released = false;
};

class TestContextMenu : public QObject
{
    Q_OBJECT

private:
    UrlCatcher m_catcher;
    testsupport::MenuDriver m_driver;

    // The window shown and active, its list holding a row for each of `addresses`.
    static bool showWithRows(Window1& w, const QStringList& addresses)
    {
        fillRows(w.Listbox_IP_List, addresses);
        w.show();
        w.activateWindow();
        return QTest::qWaitForWindowActive(&w);
    }

    // Where the pointer goes for a press on `row` (scrolled into view first).
    static QPoint globalPointOfRow(QTreeWidget* list, int row)
    {
        QTreeWidgetItem* item = list->topLevelItem(row);
        list->scrollToItem(item);
        return list->viewport()->mapToGlobal(list->visualItemRect(item).center());
    }

    // A real press and release: the pointer moves there first, as a mouse would.
    static void clickAt(Window1& w, QPoint global, Qt::MouseButton button = Qt::LeftButton)
    {
        QCursor::setPos(global);
        QTest::mouseClick(w.windowHandle(), button, {}, w.windowHandle()->mapFromGlobal(global));
    }

    // The menu key: the context menu goes to the widget with the keyboard focus.
    static void menuKey(Window1& w)
    {
        // The key goes to the focus widget of the active window: on a loaded machine the
        // window may not be active yet, and the key would reach no list.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.Listbox_IP_List->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(w.Listbox_IP_List->hasFocus());
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QCoreApplication::sendEvent(w.windowHandle(), &event);
    }

private Q_SLOTS:
    void initTestCase() { QUELMAR_REQUIRE_ISOLATION(); }

    void init()
    {
        m_catcher.urls.clear();
        QGuiApplication::clipboard()->setText(clipboardBefore);
    }

    // --- mouse-down -----------------------------------------------------------------------

    void mouseDownRecordsTheRowUnderThePointer_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("target"); // a row, or -1 below the rows, -2 on the headings
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<qint64>("expected");

        QTest::newRow("left on the first row") << 5 << 0 << Qt::LeftButton << qint64(0);
        QTest::newRow("left on row 3") << 5 << 3 << Qt::LeftButton << qint64(3);
        QTest::newRow("middle on row 2") << 5 << 2 << Qt::MiddleButton << qint64(2);
        QTest::newRow("right on row 4") << 5 << 4 << Qt::RightButton << qint64(4);
        QTest::newRow("scrolled down, row 37 of 40") << 40 << 37 << Qt::LeftButton << qint64(37);
        QTest::newRow("below the last row") << 3 << -1 << Qt::LeftButton << qint64(-1);
        QTest::newRow("right below the last row") << 3 << -1 << Qt::RightButton << qint64(-1);
        QTest::newRow("empty list") << 0 << -1 << Qt::LeftButton << qint64(-1);
        QTest::newRow("on the headings") << 5 << -2 << Qt::LeftButton << qint64(-1);
        QTest::newRow("headings of a scrolled list") << 40 << -2 << Qt::LeftButton << qint64(-1);
    }

    void mouseDownRecordsTheRowUnderThePointer()
    {
        QFETCH(int, rowCount);
        QFETCH(int, target);
        QFETCH(Qt::MouseButton, button);
        QFETCH(qint64, expected);

        Window1 w;
        QVERIFY(showWithRows(w, numberedAddresses(rowCount)));
        QTreeWidget* list = w.Listbox_IP_List;
        if (rowCount > 0)
            list->scrollToBottom();

        QPoint global;
        if (target >= 0) {
            global = globalPointOfRow(list, target);
        } else if (target == -1) {
            global = list->viewport()->mapToGlobal(
                QPoint(list->viewport()->width() / 2, list->viewport()->height() - 3));
        } else {
            QHeaderView* header = list->header();
            global = header->viewport()->mapToGlobal(QPoint(30, header->height() / 2));
        }
        if (target == -1 && rowCount > 0) // make sure the point really lies past the rows
            QVERIFY(list->visualItemRect(list->topLevelItem(rowCount - 1)).bottom()
                    < list->viewport()->mapFromGlobal(global).y());

        w.Clicked_Row = 99;
        if (button == Qt::RightButton)
            m_driver.chooseWhenShown(QString()); // the press opens the menu; just close it
        clickAt(w, global, button);
        QCOMPARE(w.Clicked_Row, expected);
    }

    void rowComesFromThePointerNotFromTheEvent()
    {
        Window1 w;
        QVERIFY(showWithRows(w, numberedAddresses(5)));
        QTreeWidget* list = w.Listbox_IP_List;

        // The press is delivered over row 1 while the pointer stands over row 3.
        QCursor::setPos(globalPointOfRow(list, 3));
        QTest::qWait(0);
        const QPoint overRowOne = w.windowHandle()->mapFromGlobal(globalPointOfRow(list, 1));
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, overRowOne);
        QCOMPARE(w.Clicked_Row, qint64(3));

        QCOMPARE(w.Listbox_IP_List_MouseDown(list, 0, 0), false);
        QCOMPARE(w.Clicked_Row, qint64(3));
    }

    // Qt delivers the second press of a double click as a double-click event: it is a press
    // all the same. After the first release the recorded row is spoilt, so only the second
    // press can set it again.
    void doubleClickIsTwoPresses_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("target"); // a row, or -2 on the headings
        QTest::addColumn<qint64>("expected");
        QTest::newRow("left on row 3") << Qt::LeftButton << 3 << qint64(3);
        QTest::newRow("middle on row 1") << Qt::MiddleButton << 1 << qint64(1);
        QTest::newRow("left on the headings") << Qt::LeftButton << -2 << qint64(-1);
    }

    void doubleClickIsTwoPresses()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, target);
        QFETCH(qint64, expected);
        Window1 w;
        QVERIFY(showWithRows(w, numberedAddresses(5)));
        QTreeWidget* list = w.Listbox_IP_List;

        QList<QEvent::Type> presses;
        ReleaseSpoiler spoiler(&w, &presses);
        list->viewport()->installEventFilter(&spoiler);
        list->header()->viewport()->installEventFilter(&spoiler);

        const QPoint global = target >= 0 ? globalPointOfRow(list, target)
                                          : list->header()->viewport()->mapToGlobal(
                                              QPoint(30, list->header()->height() / 2));
        QCursor::setPos(global);
        QTest::mouseDClick(w.windowHandle(), button, {}, w.windowHandle()->mapFromGlobal(global));
        // The fixture really delivered a press and then a double-click event.
        QCOMPARE(presses, (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}));
        QCOMPARE(w.Clicked_Row, expected);
    }

    void pressStillReachesTheList()
    {
        Window1 w;
        QVERIFY(showWithRows(w, numberedAddresses(5)));
        QTreeWidget* list = w.Listbox_IP_List;

        clickAt(w, globalPointOfRow(list, 2));
        QCOMPARE(w.Clicked_Row, qint64(2));
        QCOMPARE(list->currentItem(), list->topLevelItem(2));
        QVERIFY(list->topLevelItem(2)->isSelected());
    }

    // --- the menu as the user sees it -----------------------------------------------------

    void menuAlwaysOffersTheSixEntries_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("target"); // a row, -1 below the rows, or -3 for the menu key

        QTest::newRow("right-click on a row") << 4 << 1;
        QTest::newRow("right-click below the rows") << 4 << -1;
        QTest::newRow("right-click in an empty list") << 0 << -1;
        QTest::newRow("menu key with rows") << 4 << -3;
        QTest::newRow("menu key in an empty list") << 0 << -3;
    }

    void menuAlwaysOffersTheSixEntries()
    {
        QFETCH(int, rowCount);
        QFETCH(int, target);

        Window1 w;
        QVERIFY(showWithRows(w, numberedAddresses(rowCount)));
        QTreeWidget* list = w.Listbox_IP_List;

        // Twice: the menu is built anew each time, never growing.
        for (int round = 0; round < 2; ++round) {
            m_driver.chooseWhenShown(QString());
            if (target >= 0)
                clickAt(w, globalPointOfRow(list, target), Qt::RightButton);
            else if (target == -1)
                clickAt(w, list->viewport()->mapToGlobal(QPoint(40, list->viewport()->height() - 3)),
                        Qt::RightButton);
            else
                menuKey(w);
            QTRY_VERIFY(m_driver.shown);
            QCOMPARE(m_driver.captions, sixCaptions);
        }
        // Closing the menu without a choice does nothing.
        QVERIFY(m_catcher.urls.isEmpty());
        QCOMPARE(clipboardText(), clipboardBefore);
    }

    void commandsChosenFromTheMenu_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("url"); // empty for the clipboard command

        QTest::newRow("copy") << sixCaptions[0] << QString();
        QTest::newRow("plain page") << sixCaptions[1] << QStringLiteral("http://192.168.1.5");
        QTest::newRow("KW2M") << sixCaptions[2] << QStringLiteral("https://192.168.1.5/setup/index.htm");
        QTest::newRow("fp_config") << sixCaptions[3] << QStringLiteral("https://192.168.1.5/fp_config");
        QTest::newRow("machine_config") << sixCaptions[4] << QStringLiteral("https://192.168.1.5/machine_config");
        QTest::newRow("FP7 system web") << sixCaptions[5] << QStringLiteral("http://192.168.1.5/sys/");
    }

    // The device sits in row 2, row 0 was selected before: the right-clicked row is the one used.
    void commandsChosenFromTheMenu()
    {
        QFETCH(QString, caption);
        QFETCH(QString, url);

        Window1 w;
        QVERIFY(showWithRows(w, {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"),
                                 QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.4")}));
        QTreeWidget* list = w.Listbox_IP_List;
        list->setCurrentItem(list->topLevelItem(0));

        m_driver.chooseWhenShown(caption);
        clickAt(w, globalPointOfRow(list, 2), Qt::RightButton);
        QTRY_VERIFY(m_driver.shown);

        if (url.isEmpty()) {
            QTRY_COMPARE(clipboardText(), QStringLiteral("192.168.1.5"));
            QVERIFY(m_catcher.urls.isEmpty());
        } else {
            QTRY_COMPARE(m_catcher.urls, QStringList{url});
            QCOMPARE(clipboardText(), clipboardBefore);
        }
    }

    // While the menu is open the rows move: a device that answers again is listed anew at the
    // end and its older row removed, or a new scan empties the list. The command is for the
    // device pressed on, wherever its row is now, and for none once it is no longer listed.
    void commandActsOnTheDevicePressedOnWhileRowsMove_data()
    {
        QTest::addColumn<QString>("whileOpen");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("clipboard"); // null: left as it was

        const QStringList none;
        const QStringList page{QStringLiteral("http://10.0.0.2")};
        QTest::newRow("another device answers again, page") << "other" << sixCaptions[1] << page << QString();
        QTest::newRow("another device answers again, copy")
            << "other" << sixCaptions[0] << none << QStringLiteral("10.0.0.2");
        QTest::newRow("the device answers again") << "same" << sixCaptions[1] << page << QString();
        QTest::newRow("new scan, other devices answer") << "new scan" << sixCaptions[1] << none << QString();
        QTest::newRow("new scan, other devices answer, copy") << "new scan" << sixCaptions[0] << none << QString();
    }

    void commandActsOnTheDevicePressedOnWhileRowsMove()
    {
        QFETCH(QString, whileOpen);
        QFETCH(QString, caption);
        QFETCH(QStringList, urls);
        QFETCH(QString, clipboard);

        Window1 w;
        QVERIFY(showWithRows(w, numberedAddresses(3)));
        QTreeWidget* list = w.Listbox_IP_List;
        const QString unit = QStringLiteral("answered again");
        m_driver.chooseWhenShown(caption, [&] {
            if (whileOpen == QLatin1String("other")) {
                w.AddDeviceRow(QStringLiteral("10.0.0.1"), nullptr, unit);
            } else if (whileOpen == QLatin1String("same")) {
                w.AddDeviceRow(QStringLiteral("10.0.0.2"), nullptr, unit);
            } else {
                list->clear();
                for (const QString& address : numberedAddresses(4).mid(2))
                    w.AddDeviceRow(address, nullptr, unit);
            }
            // The rows did move: another address now sits in the row pressed on.
            QVERIFY(list->topLevelItem(1)->text(0) != QStringLiteral("10.0.0.2"));
        });
        clickAt(w, globalPointOfRow(list, 1), Qt::RightButton);
        QTRY_VERIFY(m_driver.shown);
        QCOMPARE(w.Clicked_Row, qint64(1));

        // The menu's loop ran inside the click: the command, if any, has run.
        QCOMPARE(clipboardText(), clipboard.isNull() ? clipboardBefore : clipboard);
        QCOMPARE(m_catcher.urls, urls);
    }

    void menuKeyActsOnTheLastClickedRowNotTheSelection()
    {
        Window1 w;
        QVERIFY(showWithRows(w, numberedAddresses(6)));
        QTreeWidget* list = w.Listbox_IP_List;

        clickAt(w, globalPointOfRow(list, 3));
        // The selection moves away by keyboard; no further press.
        list->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentItem(), list->topLevelItem(1));

        m_driver.chooseWhenShown(QStringLiteral("Copy IP"));
        menuKey(w);
        QTRY_VERIFY(m_driver.shown);
        QTRY_COMPARE(clipboardText(), QStringLiteral("10.0.0.4"));

        m_driver.chooseWhenShown(QStringLiteral("Open in browser"));
        menuKey(w);
        QTRY_COMPARE(m_catcher.urls, QStringList{QStringLiteral("http://10.0.0.4")});
    }

    void beforeAnyPressTheCommandsUseTheFirstRow()
    {
        Window1 w;
        QVERIFY(showWithRows(w, numberedAddresses(4)));
        QTreeWidget* list = w.Listbox_IP_List;
        list->setCurrentItem(list->topLevelItem(2));

        m_driver.chooseWhenShown(QStringLiteral("Copy IP"));
        menuKey(w);
        QTRY_VERIFY(m_driver.shown);
        QTRY_COMPARE(clipboardText(), QStringLiteral("10.0.0.1"));
    }

    // --- the handlers on their own --------------------------------------------------------

    void constructionAppendsTheSixEntries()
    {
        Window1 w;
        QMenu menu;
        QCOMPARE(w.Listbox_IP_List_ConstructContextualMenu(w.Listbox_IP_List, &menu, 5, 5), false);
        QStringList captions;
        for (QAction* action : menu.actions())
            captions << action->text();
        QCOMPARE(captions, sixCaptions);
        for (QAction* action : menu.actions()) {
            QVERIFY(action->isEnabled());
            QVERIFY(action->isVisible());
        }
    }

    void commandOnTheRecordedRow_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<qint64>("clickedRow");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("clipboard"); // null: left as it was

        const QStringList three{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3")};
        const QString copy = sixCaptions[0];
        const QString plain = sixCaptions[1];
        const QString kw2m = sixCaptions[2];
        const QString sys = sixCaptions[5];
        const QStringList none;

        QTest::newRow("row 1") << three << qint64(1) << copy << none << QStringLiteral("10.0.0.2");
        QTest::newRow("last row") << three << qint64(2) << plain << QStringList{QStringLiteral("http://10.0.0.3")}
                                  << QString();

        // Rows from a sweep carry the address padded to 15 characters.
        const QStringList padded{QStringLiteral("192.168.1.5    "), QStringLiteral("  10.1.2.3\r")};
        QTest::newRow("padded, copy") << padded << qint64(0) << copy << none << QStringLiteral("192.168.1.5");
        QTest::newRow("padded, plain page")
            << padded << qint64(0) << plain << QStringList{QStringLiteral("http://192.168.1.5")} << QString();
        QTest::newRow("padded, KW2M")
            << padded << qint64(0) << kw2m << QStringList{QStringLiteral("https://192.168.1.5/setup/index.htm")}
            << QString();
        QTest::newRow("padded, system web")
            << padded << qint64(0) << sys << QStringList{QStringLiteral("http://192.168.1.5/sys/")} << QString();
        QTest::newRow("leading blanks, copy") << padded << qint64(1) << copy << none << QStringLiteral("10.1.2.3");
        QTest::newRow("leading blanks, system web")
            << padded << qint64(1) << sys << QStringList{QStringLiteral("http://10.1.2.3/sys/")} << QString();

        // No row at the recorded index: nothing happens.
        QTest::newRow("over no row, copy") << three << qint64(-1) << copy << none << QString();
        QTest::newRow("over no row, page") << three << qint64(-1) << sys << none << QString();
        QTest::newRow("list shortened, copy") << three << qint64(3) << copy << none << QString();
        QTest::newRow("list shortened, page") << three << qint64(3) << kw2m << none << QString();
        QTest::newRow("far past the end") << three << qint64(1000) << plain << none << QString();
        QTest::newRow("index beyond int") << three << (qint64(1) << 32) << copy << none << QString();
        QTest::newRow("empty list, first row") << QStringList() << qint64(0) << copy << none << QString();
        QTest::newRow("empty list, page") << QStringList() << qint64(0) << plain << none << QString();

        // Text that does not make a plain web address of a host opens nothing.
        QTest::newRow("blank inside") << QStringList{QStringLiteral("10.0.0 .1")} << qint64(0) << plain << none
                                      << QString();
        QTest::newRow("login in the text") << QStringList{QStringLiteral("root:kiwi@10.0.0.1")} << qint64(0) << sys
                                           << none << QString();
        QTest::newRow("empty address") << QStringList{QString()} << qint64(0) << sys << none << QString();

        // Captions are recognised regardless of letter case; an unknown one does nothing.
        QTest::newRow("caption in other case") << three << qint64(0) << QStringLiteral("copy ip") << none
                                               << QStringLiteral("10.0.0.1");
        QTest::newRow("unknown caption") << three << qint64(0) << QStringLiteral("Open in browser, KW2") << none
                                         << QString();
    }

    void commandOnTheRecordedRow()
    {
        QFETCH(QStringList, rows);
        QFETCH(qint64, clickedRow);
        QFETCH(QString, caption);
        QFETCH(QStringList, urls);
        QFETCH(QString, clipboard);

        Window1 w;
        fillRows(w.Listbox_IP_List, rows);
        w.Clicked_Row = clickedRow;

        QAction chosen(caption);
        QCOMPARE(w.Listbox_IP_List_ContextualMenuAction(w.Listbox_IP_List, &chosen), true);

        QCOMPARE(m_catcher.urls, urls);
        QCOMPARE(clipboardText(), clipboard.isNull() ? clipboardBefore : clipboard);
        QCOMPARE(w.Clicked_Row, clickedRow); // a command never moves the recorded row
    }

    // A row number noted without a press on a row (no device noted with it): rows come and go
    // before the command, and the row then at that number counts.
    void commandReadsTheRowWhenItRuns()
    {
        Window1 w;
        fillRows(w.Listbox_IP_List, numberedAddresses(4));
        w.Clicked_Row = 2;
        delete w.Listbox_IP_List->takeTopLevelItem(0);

        QAction copy(sixCaptions[0]);
        w.Listbox_IP_List_ContextualMenuAction(w.Listbox_IP_List, &copy);
        QCOMPARE(clipboardText(), QStringLiteral("10.0.0.4"));
    }
};

QTEST_MAIN(TestContextMenu)
#include "tst_context_menu.moc"
