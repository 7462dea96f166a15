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
};

QTEST_APPLESS_MAIN(TestPlacement)
#include "tst_placement.moc"
