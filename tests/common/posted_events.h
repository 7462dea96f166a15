#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTest>

namespace testsupport {

// Returns once every event posted to this thread before the call has been handled: a marker
// posted now comes after them. False if the marker was not handled within `timeoutMs`.
inline bool handleEventsPostedSoFar(int timeoutMs = 10000)
{
    bool handled = false;
    QObject marker;
    QMetaObject::invokeMethod(&marker, [&handled] { handled = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&handled] { return handled; }, timeoutMs);
}

} // namespace testsupport
