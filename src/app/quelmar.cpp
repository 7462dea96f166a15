/*
 * Names the application object and gives it its version text, returns it as the program's own
 * class, and keeps one application image read from beside the executable.
 */
#include "app/quelmar.h"

#include <QDir>

Quelmar::Quelmar(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quelmar"));
    setApplicationVersion(QString::fromLatin1(ShortVersion));
}

QString Quelmar::versionText() const
{
    return QString::fromLatin1(ShortVersion);
}

Quelmar* App()
{
    auto* app = qobject_cast<Quelmar*>(QCoreApplication::instance());
    // Ends the program when no application object exists yet or it is of another class, so callers
    // never get null.
    if (!app)
        qFatal("The application object is not a Quelmar");
    return app;
}

namespace {
QImage& iconCache()
{
    static QImage cache;
    return cache;
}
} // namespace

QImage AppIconImage()
{
    QImage& cache = iconCache();
    if (cache.isNull()) {
        const QString path = QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("Quelmarico100.png"));
        cache.load(path); // stays null when the file is missing; the next call tries again
    }
    return cache;
}
