/*
 * Functions holding the offline rules of the version check; none of them touches the network or
 * any shared state.
 */
#include "online/VersionRules.h"

#include <QUrl>
#include <algorithm>

bool stampSortsAfter(const QString& a, const QString& b) {
    const auto* pa = reinterpret_cast<const char16_t*>(a.utf16());
    const auto* pb = reinterpret_cast<const char16_t*>(b.utf16());
    // This asks whether b sorts before a. For example, with a = "20090707011" and b =
    // "2009070701", b is a prefix of a, so the result is true; equal texts give false.
    return std::lexicographical_compare(pb, pb + b.size(), pa, pa + a.size());
}

bool dailyCheckDue(bool verChk, int today, int lastCheckDate) {
    return verChk && today != lastCheckDate;
}

QString upgradeQuestion(const QString& ver) {
    return QStringLiteral("发现最新版本：") + ver + QStringLiteral("，是否要进行升级？");
}

bool isWebAddress(const QString& address) {
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    // A colon at 0 or no colon (-1) means there is no scheme.
    if (colon <= 0)
        return false;
    const QString scheme = address.left(colon);
    if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 &&
        scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return false;
    const QUrl url(address);
    // "http:foo" passes the scheme test but has no host, so it is refused.
    return url.isValid() && !url.host().isEmpty();
}
