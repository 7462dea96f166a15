// The application object, its version data, the icon image and start-up as a whole.
#include "app/quelmar.h"
#include "common/isolation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void versionData()
    {
        QCOMPARE(Quelmar::MajorVersion, 1);
        QCOMPARE(Quelmar::MinorVersion, 4);
        QCOMPARE(Quelmar::BugVersion, 2);
        QCOMPARE(Quelmar::NonReleaseVersion, 0);
        QCOMPARE(int(Quelmar::StageCode), 3);
        QCOMPARE(App()->versionText(), QStringLiteral("1.4.2 - 02. Apr. 2023"));
        QCOMPARE(QString::fromLatin1(Quelmar::PackageInfo),
                 QStringLiteral("Quelmar Progr. for Panasonic Ethernet Devices"));
        QCOMPARE(App(), qobject_cast<Quelmar*>(QCoreApplication::instance()));
    }

    // One sequence, since the cache lives for the whole process: missing file, then the
    // file appears, then it goes away again.
    void iconImageIsLoadedOnceAndRetriedWhileMissing()
    {
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Quelmarico100.png"));
        QFile::remove(path);

        QVERIFY(AppIconImage().isNull());
        QVERIFY(AppIconImage().isNull());

        QImage picture(100, 100, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(path));

        const QImage first = AppIconImage();
        QVERIFY(!first.isNull());
        QCOMPARE(first.size(), QSize(100, 100));

        QVERIFY(QFile::remove(path));
        const QImage second = AppIconImage();
        QVERIFY2(!second.isNull(), "the image must come from the cache, not from the file again");
        QCOMPARE(second.cacheKey(), first.cacheKey());
    }

    // Qt's own arguments would change what the program does (-platform xcb needs a display
    // that is not there); the program takes none of them. It opens on the offscreen platform
    // and runs until its user (tests/test_user) quits it after the opening.
    void commandLineArgumentsChangeNothing()
    {
        QUELMAR_REQUIRE_ISOLATION();
        // A vendor file, so that no message box holds up the opening.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile vendors(folder.filePath(QStringLiteral("mac-vendors-export-tab.csv")));
        QVERIFY(vendors.open(QIODevice::WriteOnly));
        vendors.write("02-AA-BB\tTest Vendor\n");
        vendors.close();

        QProcess quelmar;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(QUELMAR_TEST_PLUGINS));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("quelmartestuser:quit@stdin"));
        env.remove(QStringLiteral("DISPLAY"));
        quelmar.setProcessEnvironment(env);
        quelmar.setWorkingDirectory(folder.path());
        quelmar.setProcessChannelMode(QProcess::MergedChannels);
        quelmar.start(QStringLiteral(QUELMAR_BINARY),
                      {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--whatever"),
                       QStringLiteral("file.txt")});
        QVERIFY(quelmar.waitForStarted());
        quelmar.write("go\n");
        const bool ended = quelmar.waitForFinished(20000);
        const QString said = QString::fromLocal8Bit(quelmar.readAll());
        if (!ended) {
            quelmar.kill();
            quelmar.waitForFinished();
        }
        QVERIFY2(ended, qPrintable(QStringLiteral("quelmar did not end when its user quit: ") + said));
        QVERIFY2(said.contains(QStringLiteral("user: quit")), qPrintable(QStringLiteral("quelmar ended early: ") + said));
        QCOMPARE(quelmar.exitStatus(), QProcess::NormalExit);
        QCOMPARE(quelmar.exitCode(), 0);
    }
};

int main(int argc, char** argv)
{
    Quelmar app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
