/*
 * Checks three functions of the design namespace, table by table, without an application object,
 * since QTEST_APPLESS_MAIN creates none. The functions centre a secondary window over the main
 * window, centre a length on one axis, and fit a frame into an available area. Each test slot
 * fetches one row's inputs and compares the result of a single call with the expected value.
 */
#include "windows/window_placement.h"

#include <QTest>

class TestPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A secondary window over the main window's middle.
    void centredLeft_data()
    {
        QTest::addColumn<int>("mainLeft");
        QTest::addColumn<int>("mainWidth");
        QTest::addColumn<int>("ownWidth");
        QTest::addColumn<int>("left");

        // The half difference is added before truncating: -300 + 525 / 2 = -37.5 gives -37,
        // whereas truncating 262.5 first would give -38; likewise -1 + 0.5 gives 0, not -1.
        QTest::newRow("-37.5 truncates to -37") << -300 << 990 << 465 << -37;
        QTest::newRow("363.5 truncates to 363") << 100 << 991 << 464 << 363;
        QTest::newRow("whole result") << 465 << 990 << 464 << 728;
        QTest::newRow("own wider than main") << 0 << 868 << 801 << 33;
        QTest::newRow("-0.5 truncates to 0") << -1 << 465 << 464 << 0;
    }

    void centredLeft()
    {
        QFETCH(int, mainLeft);
        QFETCH(int, mainWidth);
        QFETCH(int, ownWidth);
        QFETCH(int, left);
        QCOMPARE(design::centredLeft(mainLeft, mainWidth, ownWidth), left);
    }

    // The main window on the usable area of the main screen, one axis at a time.
    void centredOrigin_data()
    {
        QTest::addColumn<int>("usable");
        QTest::addColumn<int>("own");
        QTest::addColumn<int>("origin");

        // The result is (usable - own) / 2 in integer division: (1365 - 990) / 2 = 187.5 gives
        // 187, and (799 - 990) / 2 = -95.5 gives -95, toward zero rather than down.
        QTest::newRow("1920 wide") << 1920 << 990 << 465;
        QTest::newRow("1040 high") << 1040 << 318 << 361;
        QTest::newRow("1365 wide, half truncated") << 1365 << 990 << 187;
        QTest::newRow("727 high, half truncated") << 727 << 318 << 204;
        QTest::newRow("800 wide, window wider") << 800 << 990 << -95;
        QTest::newRow("600 high") << 600 << 318 << 141;
        QTest::newRow("799 wide: toward zero, not -96") << 799 << 990 << -95;
        QTest::newRow("same size") << 990 << 990 << 0;
    }

    void centredOrigin()
    {
        QFETCH(int, usable);
        QFETCH(int, own);
        QFETCH(int, origin);
        QCOMPARE(design::centredOrigin(usable, own), origin);
    }

    // A window's frame fitted into the screen's available area (here 1366 x 728 below a 40
    // pixel panel): moved first, shrunk only when moving is not enough, never below its minimum.
    void fittedInto_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("fitted");

        // The area spans x 0 to 1366 and y 40 to 768. A 518 wide frame at x 1000 ends at 1518, so
        // it moves to 1366 - 518 = 848; a 414 high frame at y 500 moves to 768 - 414 = 354. A 1400
        // by 750 minimum exceeds the area, so the frame keeps that size at the top-left corner and
        // overflows.
        const QSize small(64, 64);
        QTest::newRow("fits: kept") << QRect(100, 100, 518, 414) << small << QRect(100, 100, 518, 414);
        QTest::newRow("fills the area exactly: kept") << QRect(0, 40, 1366, 728) << small << QRect(0, 40, 1366, 728);
        QTest::newRow("off the right edge: moved left") << QRect(1000, 300, 518, 414) << small << QRect(848, 300, 518, 414);
        QTest::newRow("off the bottom: moved up") << QRect(100, 500, 518, 414) << small << QRect(100, 354, 518, 414);
        QTest::newRow("left of the area: moved right") << QRect(-398, 95, 386, 121) << small << QRect(0, 95, 386, 121);
        QTest::newRow("above the area: moved down") << QRect(10, 0, 386, 121) << small << QRect(10, 40, 386, 121);
        QTest::newRow("taller than the area: top edge, its height")
            << QRect(0, 40, 696, 892) << small << QRect(0, 40, 696, 728);
        QTest::newRow("taller, placed lower: moved up first") << QRect(300, 300, 696, 892) << small << QRect(300, 40, 696, 728);
        QTest::newRow("wider and taller: both shrunk") << QRect(-50, -50, 2000, 1000) << small << QRect(0, 40, 1366, 728);
        QTest::newRow("minimum larger than the area: left and top edges")
            << QRect(500, 500, 1500, 800) << QSize(1400, 750) << QRect(0, 40, 1400, 750);
        QTest::newRow("minimum between: shrunk to the area") << QRect(0, 40, 696, 892) << QSize(64, 700)
                                                             << QRect(0, 40, 696, 728);
    }

    void fittedInto()
    {
        QFETCH(QRect, frame);
        QFETCH(QSize, minimum);
        QFETCH(QRect, fitted);
        QCOMPARE(design::fittedInto(frame, QRect(0, 40, 1366, 728), minimum), fitted);
    }
};

QTEST_APPLESS_MAIN(TestPlacement)
#include "tst_placement.moc"
