#pragma once

#include <QString>
#include <QTest>

namespace testsupport {

// Empty when this process runs in an isolated network namespace: the isolation marker is
// set and no interface is up but loopback and the test hosts' links that the tests made
// (names starting with "qm"). Otherwise a message that says what is wrong.
QString isolationProblem();

} // namespace testsupport

// Every test that can open a socket starts with this: outside an isolated namespace it
// fails at once, before any datagram or ping can leave.
#define QUELMAR_REQUIRE_ISOLATION()                                                                     \
    do {                                                                                                \
        const QString problem_ = testsupport::isolationProblem();                                       \
        if (!problem_.isEmpty())                                                                        \
            QFAIL(qPrintable(problem_));                                                                \
    } while (false)
