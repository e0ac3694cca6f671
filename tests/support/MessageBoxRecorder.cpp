#include "tests/support/MessageBoxRecorder.h"

MessageBoxRecorder::MessageBoxRecorder(int answer) : answer_(answer) {
    setMessageBoxAnswerer([this](const QString& text, const QString& caption, unsigned flags) {
        boxes_.append({text, caption, flags});
        return answer_;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() {
    setMessageBoxAnswerer({});
}
