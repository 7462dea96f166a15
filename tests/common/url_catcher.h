#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace testsupport {

// Stands in for the browser: register it with QDesktopServices::setUrlHandler(scheme, catcher,
// "open") and it notes each address the program asks to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QStringList urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls << url.toString(); }
};

} // namespace testsupport
