// Which addresses the about box's update link may open.
#include "windows/web_address.h"

#include <QTest>

class TestWebAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives an address and the URL text expected back; an empty expectation means the
    // address must be refused.
    void webPageUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened"); // empty: nothing is opened

        QTest::newRow("https") << "https://www.example.com/software.html" << "https://www.example.com/software.html";
        QTest::newRow("http with port") << "http://www.example.com:8080/software.html"
                                        << "http://www.example.com:8080/software.html";
        // The result carries the scheme in lower case, as QUrl stores it.
        QTest::newRow("scheme in capitals") << "HTTPS://www.example.com/software.html"
                                            << "https://www.example.com/software.html";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no scheme") << "www.example.com/software.html" << "";
        QTest::newRow("no host") << "https:///software.html" << "";
        QTest::newRow("ftp") << "ftp://www.example.com/software.html" << "";
        // Only http and https pass; file, ftp and script schemes are refused even when well
        // formed.
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("script") << "javascript:alert(1)" << "";
        QTest::newRow("blank inside") << "https://www.exam ple.com/software.html" << "";
        // Blanks are not trimmed: a leading blank refuses the address just as one inside it does.
        QTest::newRow("leading blank") << " https://www.example.com/software.html" << "";
    }

    void webPageUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        const QUrl url = web::webPageUrl(address);
        if (opened.isEmpty()) {
            // A refusal shows as an invalid QUrl; on failure the message prints what came back.
            QVERIFY2(!url.isValid(), qPrintable(url.toString()));
        } else {
            QVERIFY(url.isValid());
            QCOMPARE(url.toString(), opened);
        }
    }
};

// Runs without an application object: the URL check needs no widgets or event loop.
QTEST_APPLESS_MAIN(TestWebAddress)
#include "tst_web_address.moc"
