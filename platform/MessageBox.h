#pragma once
// Message boxes take their text, caption and the Windows MB_* flag values, so
// every box of the program is described the same way and tests can answer
// them through one seam.
#include <QString>
#include <functional>

namespace MB {
constexpr unsigned OK = 0x0;
constexpr unsigned YESNO = 0x4;
constexpr unsigned ICONSTOP = 0x10;
constexpr unsigned ICONQUESTION = 0x20;
constexpr unsigned ICONINFORMATION = 0x40;
constexpr unsigned SYSTEMMODAL = 0x1000;
} // namespace MB

constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a box and returns the button pressed (IDOK, IDYES or IDNO).
int showMessageBox(const QString& text, const QString& caption, unsigned flags);

using MessageBoxAnswerer =
    std::function<int(const QString& text, const QString& caption, unsigned flags)>;

// The window library puts the real box here at start (installWidgetMessageBox).
// Without one, the text goes to standard error and the answer is OK, or No for
// a question.
void setMessageBoxPresenter(MessageBoxAnswerer presenter);

// Tests put an answerer in place of the real box; an empty function restores it.
void setMessageBoxAnswerer(MessageBoxAnswerer answerer);
