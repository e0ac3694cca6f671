/*
 * Reads the definitions host and the version host from the Online section of the config file,
 * falling back to built-in defaults, and joins a host with a path into a strict http URL.
 */
#include "online/OnlineHosts.h"

#include "platform/Profile.h"
#include "platform/ProgramFolder.h"

namespace {

QString hostSetting(const char* key, const char* deflt) {
    const QString value = getProfileString(QStringLiteral("Online"), QString::fromLatin1(key),
                                           QString::fromLatin1(deflt), configFilePath());
    // An entry that is present but empty also falls back to the default.
    return value.isEmpty() ? QString::fromLatin1(deflt) : value;
}

} // namespace

QString defsHost() {
    return hostSetting("DefsHost", kDefaultDefsHost);
}

QString verHost() {
    return hostSetting("VerHost", kDefaultVerHost);
}

QUrl hostAddress(const QString& hostSetting, const QString& path) {
    for (QChar c : hostSetting)
        if (c == QLatin1Char('/') || c == QLatin1Char('@') || c == QLatin1Char('\\') ||
            c == QLatin1Char('?') || c == QLatin1Char('#') || c.isSpace())
            return {};
    QUrl url(QStringLiteral("http://") + hostSetting + path, QUrl::StrictMode);
    // An empty QUrl is the failure value; HttpClient::get rejects it as not an http address.
    if (!url.isValid() || url.host().isEmpty() || url.path() != path)
        return {};
    return url;
}
