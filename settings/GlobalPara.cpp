/*
 * Defines the shared globals; FileMD5 starts empty, LastCHKDate at zero.
 */
#include "settings/GlobalPara.h"

QString DefsNum;
QString FileMD5;
int LastCHKDate = 0;
