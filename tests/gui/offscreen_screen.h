#pragma once

#include <QApplication>
#include <QByteArray>
#include <QSize>
#include <QTemporaryFile>
#include <QTest>

namespace testsupport {

// Gives the offscreen platform one main screen of `size` (all of it usable) and windows
// without frames, so that window positions in the tests are exact: with frames it pushes a
// window that starts left of or above the screen back by the frame width. Must run before the
// application object exists; on any other platform it changes nothing.
inline void useOffscreenScreen(QSize size)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    static QTemporaryFile config;
    if (!config.open())
        qFatal("cannot write the offscreen screen configuration");
    config.write(QStringLiteral(R"({"windowFrameMargins": false, "screens": [{"name": "Main", "x": 0, "y": 0,)"
                                R"( "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(size.width())
                     .arg(size.height())
                     .toUtf8());
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}

} // namespace testsupport

// QTEST_MAIN with the offscreen main screen set to width x height.
#define QUELMAR_OFFSCREEN_TEST_MAIN(TestObject, width, height)                                            \
    int main(int argc, char** argv)                                                                     \
    {                                                                                                   \
        testsupport::useOffscreenScreen(QSize(width, height));                                         \
        QApplication app(argc, argv);                                                                   \
        TestObject tc;                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                      \
        return QTest::qExec(&tc, argc, argv);                                                           \
    }
