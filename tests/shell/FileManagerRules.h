#pragma once
// How the file managers read our entries, written from their formats' rules
// (not from the code that writes the entries): the key-file format of desktop
// entries, service menus and Nemo actions; the Exec quoting of the desktop
// entry standard; GLib's shell-like argument parser, which Nemo uses;
// Nemo's and Thunar's replacement of their % codes. Each returns false with
// a reason when the text breaks its format's rules.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

using KeyFileGroups = QMap<QString, QMap<QString, QString>>;

// Groups of keys with their values unescaped (\s \n \t \r \\). The text must
// be UTF-8, keys unique within a group, every line a comment, a group or a key.
bool readKeyFile(const QByteArray& bytes, KeyFileGroups& groups, QString& why);

// The arguments of a desktop entry's Exec value (already unescaped as a
// string): double-quoted arguments with \" \` \$ \\ escapes, reserved
// characters only inside quotes, %% a percent sign, and %f, standing alone,
// the file. Arguments are bytes, the file's included.
bool desktopExecArguments(const QString& exec, const QByteArray& file, QList<QByteArray>& args,
                          QString& why);

// GLib's g_shell_parse_argv: blanks split words; single quotes literal;
// double quotes with \" \\ \$ \` and backslash-newline; a backslash outside
// quotes takes the next character; # at a word's start begins a comment.
bool shellParseArgv(const QByteArray& text, QList<QByteArray>& args, QString& why);

// The URI GLib gives a local file: every byte but the unreserved ones and
// !$&'()*+,;=:@/ as %XX.
QByteArray fileUri(const QByteArray& path);

// Nemo's replacement of %U in an Exec value for one chosen file, with
// Quote=double. Fails when the value holds any other token Nemo would replace.
bool nemoExpand(const QString& exec, const QByteArray& uri, QByteArray& command, QString& why);

// GLib's g_shell_quote: the bytes in single quotes, each ' as '\''.
QByteArray shellQuote(const QByteArray& bytes);

// Thunar's replacement of %f (the quoted path) and %% in a command; fails on
// any other code.
bool thunarExpand(const QString& command, const QByteArray& path, QByteArray& result, QString& why);
