#pragma once
// Bindings to the identification library libtridlib.so. The only place in the
// program that calls it.
#include <QString>

#include "engine/tridlib.h" // TrID_Analyze is called directly, it has no binding

// Info codes of TrID_GetInfo.
constexpr int TRID_GET_RES_NUM = 1;      // InfoResCount
constexpr int TRID_GET_RES_FILETYPE = 2; // InfoResType
constexpr int TRID_GET_RES_FILEEXT = 3;  // InfoResExt
constexpr int TRID_GET_RES_POINTS = 4;   // InfoResPoints
constexpr int TRID_GET_DEFSNUM = 1004;   // InfoDefsCount

// Loads the definitions package found in folder (with its trailing separator).
int TrIDLoadDefs(const QString& folder);
// Names the file that the next analysis looks at.
int TrIDSubmitFile(const QString& path);
// Asks the library; text receives the buffer's text up to its first zero byte.
int TrIDGetInfo(int code, int index, QString& text);
// The same, for codes whose answer is the number alone.
int TrIDGetInfo(int code, int index);
