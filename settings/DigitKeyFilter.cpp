#include "settings/DigitKeyFilter.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

QChar DigitKeyFilter::typedCharacter(const QKeyEvent& event) {
    const int key = event.key();
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier);
    if (ctrl) {
        // Ctrl with a letter or one of [ \ ] types the control character of
        // that key; Ctrl+Backspace types DEL and Ctrl+Enter a line feed.
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QChar(key - Qt::Key_A + 1);
        switch (key) {
        case Qt::Key_BracketLeft:
            return QChar(27);
        case Qt::Key_Backslash:
            return QChar(28);
        case Qt::Key_BracketRight:
            return QChar(29);
        case Qt::Key_Backspace:
            return QChar(127);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QChar(10);
        default:
            return QChar();
        }
    }
    switch (key) {
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QChar(9);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(13);
    case Qt::Key_Escape:
        return QChar(27);
    default:
        break;
    }
    // Editing keys such as Delete may carry a control character in their
    // text on some platforms, but they type nothing.
    const QString text = event.text();
    if (text.isEmpty() || text.front().category() == QChar::Other_Control)
        return QChar();
    return text.front();
}

bool DigitKeyFilter::passes(QChar typed) {
    const char16_t c = typed.unicode();
    return c == 8 || c == 9 || c == 13 || (c >= u'0' && c <= u'9');
}

bool DigitKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const QChar typed = typedCharacter(*static_cast<QKeyEvent*>(event));
        return !typed.isNull() && !passes(typed);
    }
    case QEvent::InputMethod: {
        // Text composed by an input method is typed text as well.
        const QString commit = static_cast<QInputMethodEvent*>(event)->commitString();
        for (const QChar c : commit)
            if (!passes(c))
                return true;
        return false;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
