#pragma once

#include <QString>
#include <QUrl>

namespace web {

// The web page that `address` names, when it is a complete http or https address with a
// host; otherwise an invalid URL, so that nothing is opened.
QUrl webPageUrl(const QString& address);

} // namespace web
