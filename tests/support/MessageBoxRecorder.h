#pragma once
// Answers every message box while it lives and keeps what each one showed.
#include "platform/MessageBox.h"

#include <QList>
#include <QString>

struct RecordedBox {
    QString text;
    QString caption;
    unsigned flags = 0;
};

class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = IDOK);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void answerWith(int answer) { answer_ = answer; }
    const QList<RecordedBox>& boxes() const { return boxes_; }
    void clear() { boxes_.clear(); }

private:
    QList<RecordedBox> boxes_;
    int answer_;
};
