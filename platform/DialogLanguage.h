#pragma once
// Qt's own texts — the standard buttons of message boxes, the open dialog —
// in Simplified Chinese like the rest of the interface, from Qt's translation
// catalogue (qtbase_zh_CN.qm, Debian's qt6-translations-l10n).

// Installs the catalogue on the running application; false when it is not
// installed on this system, and Qt's texts stay English.
bool installChineseDialogTexts();
