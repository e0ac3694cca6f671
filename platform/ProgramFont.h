#pragma once
// The font of every window of the program.
#include <QFont>

// A Song-style CJK face where present (the windows were drawn for one), else
// any CJK face, 12 pixels high: 9 points at 96 dots per inch.
QFont programFont();
