#pragma once
// The two web hosts: the definitions publisher and the maker's version file.
// Each is a setting in config.ini, section Online, as a host name or
// host:port (port 80 when none is given), with a built-in default.
#include <QString>
#include <QUrl>

inline constexpr char kDefaultDefsHost[] = "defs.quarvex.example.org";
inline constexpr char kDefaultVerHost[] = "quarvex.example.org";

// The settings as config.ini holds them now, or the defaults.
QString defsHost();
QString verHost();

// http://host[:port]path for a host setting; an invalid URL when the setting
// is not a host name or host:port (a scheme, a path, user information).
QUrl hostAddress(const QString& hostSetting, const QString& path);
