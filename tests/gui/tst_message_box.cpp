// The program's message boxes as the user sees them: the text as it stands, never markup.
#include "common/isolation.h"
#include "main_window/window1.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
struct SeenBox
{
    bool seen = false;
    QString text;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString shownText; // what the label's text reads as when rendered
};

// Waits (5 s at most) for the next modal message box, notes what it shows and closes it
// with OK.
void answerNextBox(QObject* context, SeenBox* seen, int triesLeft = 500)
{
    QTimer::singleShot(10, context, [context, seen, triesLeft] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (triesLeft > 0)
                answerNextBox(context, seen, triesLeft - 1);
            return;
        }
        seen->seen = true;
        seen->text = box->text();
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen->labelFormat = label->textFormat();
            // A label shows rich text when its format says so or, for AutoText, when the
            // text looks like markup.
            const bool rich = label->textFormat() == Qt::RichText
                              || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (rich) {
                QTextDocument document;
                document.setHtml(label->text());
                seen->shownText = document.toPlainText();
            } else {
                seen->shownText = label->text();
            }
        }
        box->accept();
    });
}
} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { platform::setMessageHook(nullptr); }

    void textIsShownAsItStands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("heading markup") << "<h1>x</h1> does not exist.";
        QTest::newRow("bold and entity") << "<b>bold</b> &amp; more";
        QTest::newRow("ordinary text") << "Error in shell_cmd = 'arp -a '4";
    }

    void textIsShownAsItStands()
    {
        QFETCH(QString, text);
        SeenBox seen;
        answerNextBox(this, &seen);
        platform::showMessage(text);
        QVERIFY(seen.seen);
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.labelFormat, Qt::PlainText);
        QCOMPARE(seen.shownText, text);
    }

    // From a worker thread the box is shown by the GUI thread, just the same.
    void textFromAWorkerThread()
    {
        const QString text = QStringLiteral("<h1>x</h1> from the worker");
        SeenBox seen;
        answerNextBox(this, &seen);
        std::unique_ptr<QThread> worker(QThread::create([text] { platform::showMessage(text); }));
        worker->start();
        QTRY_VERIFY(worker->isFinished());
        QVERIFY(worker->wait());
        QVERIFY(seen.seen);
        QCOMPARE(seen.labelFormat, Qt::PlainText);
        QCOMPARE(seen.shownText, text);
    }

    // The vendor file's message names the working folder as it is, also one named like markup.
    void workingFolderNamedLikeMarkup()
    {
        QUELMAR_REQUIRE_ISOLATION();
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("<h1>x</h1>"));
        QVERIFY(QDir().mkpath(folder));
        const QString start = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder));
        const QString expected = QDir::toNativeSeparators(QDir(folder).canonicalPath()
                                                          + QStringLiteral("/mac-vendors-export-tab.csv"))
                                 + QStringLiteral(" does not exist.");
        SeenBox seen;
        {
            Window1 window;
            answerNextBox(this, &seen);
            window.get_MAC_CSV_file();
        }
        QDir::setCurrent(start);
        QVERIFY(seen.seen);
        QVERIFY(expected.contains(QLatin1String("/<h1>x</h1>/")));
        QCOMPARE(seen.text, expected);
        QCOMPARE(seen.labelFormat, Qt::PlainText);
        QCOMPARE(seen.shownText, expected);
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_message_box.moc"
