#pragma once
// The folder of the running executable, with a trailing separator. config.ini,
// log.txt, the definitions package and the documents live there.
#include <QString>

QString programFolder();

// The executable's own folder, with a trailing separator, whatever a test set;
// usable before any application object exists.
QString executableFolder();

// Tests point the program at a folder of their own.
void setProgramFolder(const QString& folder);
