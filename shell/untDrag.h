#pragma once
// Reading a drop of files: how many there are, the path of each with a
// symbolic link replaced by its target, and the link resolution itself. The
// drop handle is what the window received: its mime data, read through the
// file URLs it holds.
#include <QString>

class QMimeData;

// The number of files (URLs) in the drop.
int DropFileCount(const QMimeData* drop);

// The path of file n of the drop, counted from 1; a symbolic link is replaced
// by its target, one level only. Empty when n is out of range or the URL is
// not a local file.
QString DropFileName(const QMimeData* drop, int n);

// The path a symbolic link points to, one level: a relative target is taken
// from the link's own folder. Empty when path is no link or cannot be read.
QString ResolveShortcut(const QString& path);

// True when every URL of the drop is a local file, so the window takes it.
bool DropHoldsOnlyLocalFiles(const QMimeData* drop);
