#pragma once
// Bindings to the identification library libtridlib.so. The only place in the
// program that calls it.
#include <QString>

#include "engine/tridlib.h" // TrID_Analyze is called directly, it has no binding

// The info codes of TrID_GetInfo under the names the program uses.
constexpr int TRID_GET_RES_NUM = TRID_INFO_RES_COUNT;
constexpr int TRID_GET_RES_FILETYPE = TRID_INFO_RES_TYPE;
constexpr int TRID_GET_RES_FILEEXT = TRID_INFO_RES_EXT;
constexpr int TRID_GET_RES_POINTS = TRID_INFO_RES_POINTS;
constexpr int TRID_GET_DEFSNUM = TRID_INFO_DEFS_COUNT;

// Loads the definitions package found in folder (with its trailing separator).
int TrIDLoadDefs(const QString& folder);
// Names the file that the next analysis looks at.
int TrIDSubmitFile(const QString& path);
// Asks the library; text receives the buffer's text up to its first zero byte.
int TrIDGetInfo(int code, int index, QString& text);
// The same, for codes whose answer is the number alone.
int TrIDGetInfo(int code, int index);
