#pragma once
// The folder of the running executable, with a trailing separator: the
// documents and the shipped definitions package live there, and so do
// config.ini, log.txt and the rest while the folder can be written.
#include <QString>

QString programFolder();

// Where the program writes: config.ini, log.txt, db_tmp.zip and an updated
// definitions package. The program folder itself when a file can be created
// there (the build folder, a per-user install); for a folder the user cannot
// write (an install under a system prefix), userDataFolder(), created on
// first need.
QString dataFolder();
QString configFilePath(); // config.ini in the data folder

// The user's own folder for a program folder that is read-only:
// $XDG_DATA_HOME/quarvex/, by default ~/.local/share/quarvex/.
QString userDataFolder();

// The folder whose definitions package is loaded: the data folder when it
// holds one, else the program folder.
QString defsFolder();

// The executable's own folder, with a trailing separator, whatever a test set;
// usable before any application object exists.
QString executableFolder();

// Tests point the program at a folder of their own.
void setProgramFolder(const QString& folder);
