/*
 * Sends every box through two function-local slots, tried in order (answerer, then presenter), and
 * falls back to standard error when both are empty.
 */
#include "platform/MessageBox.h"

#include <cstdio>

namespace {
MessageBoxAnswerer& answerer() {
    static MessageBoxAnswerer a;
    return a;
}
MessageBoxAnswerer& presenter() {
    static MessageBoxAnswerer p;
    return p;
}
} // namespace

void setMessageBoxPresenter(MessageBoxAnswerer p) {
    presenter() = std::move(p);
}

void setMessageBoxAnswerer(MessageBoxAnswerer a) {
    answerer() = std::move(a);
}

int showMessageBox(const QString& text, const QString& caption, unsigned flags) {
    // The test answerer takes precedence over the real presenter, so tests need not remove the
    // presenter.
    if (answerer())
        return answerer()(text, caption, flags);
    if (presenter())
        return presenter()(text, caption, flags);
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    // The low four bits select the button set. YESNO|ICONQUESTION = 0x24 gives 4 and is answered
    // IDNO; any other set is answered IDOK.
    return (flags & 0xF) == MB::YESNO ? IDNO : IDOK;
}
