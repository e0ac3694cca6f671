#pragma once
// Which entries of a downloaded package archive are written, and under what
// name. The archive arrives over plain HTTP, so its names are not trusted.
#include <QString>

// The plain file name an entry is written under in the program folder: the
// part after its last '/' or '\'. Empty when the entry is not written: a
// folder, an empty, "." or ".." name, program code, or the download itself.
QString extractedFileName(const QString& entryName);

// Names that are program code: ".exe" and ".dll", shared objects (".so",
// ".so.N"), and the program's own executables and library, all compared
// without regard to case.
bool isProgramCode(const QString& fileName);
