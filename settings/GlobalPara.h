#pragma once
// State shared between the windows and jobs. Touched on the UI thread only.
#include <QString>

// Number of definitions in the loaded package, as decimal text; set by LoadDefs.
extern QString DefsNum;
// Lowercase hex MD5 of the last digest that ran to its end; empty at start.
extern QString FileMD5;
// Day number of the last automatic version check, read from config.ini at start.
extern int LastCHKDate;
