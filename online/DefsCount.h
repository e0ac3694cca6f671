#pragma once
// The published definition count on the publisher's page, and whether it
// calls for an update.
#include <QByteArray>
#include <QString>

// The text between the start marker and the end marker. Only the 32 bytes
// after the first start marker are searched, and the end marker must lie
// wholly within them, so the text is at most 19 bytes long. Empty when a
// marker is missing or too far away.
QByteArray publishedCountText(const QByteArray& page);

// One or more of the digits 0 to 9 and nothing else.
bool isWholeNumber(const QByteArray& text);

// True when countText is a whole number greater than the local count, both
// compared as numbers of any length. A local count that is not a whole
// number throws std::invalid_argument.
bool publishedCountIsNewer(const QByteArray& countText, const QString& localCount);
