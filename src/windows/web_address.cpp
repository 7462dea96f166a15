/*
 * Returns the address as a URL only when it parses strictly as http or https, in any letter case,
 * and names a host.
 */
#include "windows/web_address.h"

namespace web {

QUrl webPageUrl(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return {};
    return url;
}

} // namespace web
