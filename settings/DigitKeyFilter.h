#pragma once
// The typing rule of the dialog's number fields: a typed character passes only
// when it is a digit, Backspace, Tab or Enter. Keys that type no character
// (arrows, Delete, Home, Shift+Insert, Ctrl+Insert) are not typing and pass;
// control characters (Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z and the like) are typed
// characters and are discarded. Pasting and dropping are not typing.
#include <QObject>

class QKeyEvent;

class DigitKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The character a key event types, or 0 when it types none.
    static QChar typedCharacter(const QKeyEvent& event);
    static bool passes(QChar typed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
