/*
 * Pulls the count text out from between two HTML comment markers in the page and compares it with
 * the local count as strings of decimal digits.
 */
#include "online/DefsCount.h"

#include <stdexcept>

namespace {

constexpr char kStartMarker[] = "<!-- MKHP TRIDDEFSNUM-->";
constexpr char kEndMarker[] = "<!-- MKHP -->";
constexpr qsizetype kSearchWindow = 32;

// Digits without their leading zeros; "0" stays "0".
QByteArray significantDigits(const QByteArray& digits) {
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits[i] == '0')
        ++i;
    return digits.mid(i);
}

} // namespace

QByteArray publishedCountText(const QByteArray& page) {
    const qsizetype start = page.indexOf(kStartMarker);
    if (start < 0)
        return {};
    // Example: a start marker at offset 100 gives the 32 bytes from offset 124 on; the end marker
    // is 13 bytes long, so the count can be at most 19 bytes.
    const QByteArray window = page.mid(start + qsizetype(sizeof kStartMarker - 1), kSearchWindow);
    const qsizetype end = window.indexOf(kEndMarker);
    return end < 0 ? QByteArray() : window.left(end);
}

bool isWholeNumber(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool publishedCountIsNewer(const QByteArray& countText, const QString& localCount) {
    const QByteArray local = localCount.toLatin1();
    if (!isWholeNumber(local))
        throw std::invalid_argument("the loaded definition count is not a number");
    if (!isWholeNumber(countText))
        return false;
    // Equal lengths without leading zeros compare digit by digit, so no
    // value, however long, has to fit a machine integer.
    const QByteArray a = significantDigits(countText);
    const QByteArray b = significantDigits(local);
    if (a.size() != b.size())
        return a.size() > b.size();
    // Digit strings of equal length order the same way as their values, so a byte comparison
    // decides: "0123" against "124" becomes "123" against "124", which gives false.
    return a > b;
}
