#pragma once
// The folder of the running executable, with a trailing separator. config.ini,
// log.txt, the definitions package and the documents live there.
#include <QString>

QString programFolder();

// Where the program writes: config.ini, log.txt, db_tmp.zip and an updated
// definitions package. The program folder itself.
QString dataFolder();
QString configFilePath(); // config.ini in the data folder

// The folder whose definitions package is loaded: the data folder when it
// holds one, else the program folder.
QString defsFolder();

// The executable's own folder, with a trailing separator, whatever a test set;
// usable before any application object exists.
QString executableFolder();

// Tests point the program at a folder of their own.
void setProgramFolder(const QString& folder);
