/*
 * Keeps one registered dialog pointer and forwards each reader to it, falling back to fixed
 * defaults while none is registered.
 */
#include "settings/LiveSettings.h"

namespace {
// Null until a dialog registers; it is never deleted here.
const LiveSettingsSource* source = nullptr;
} // namespace

void setLiveSettingsSource(const LiveSettingsSource* s) {
    source = s;
}

void withdrawLiveSettingsSource(const LiveSettingsSource* s) {
    // Only the current source can clear itself, so a late withdrawal by an older dialog leaves a
    // newer registration in place.
    if (source == s)
        source = nullptr;
}

namespace live {
bool autoAnalyze() {
    return source ? source->autoAnalyze() : true;
}
QString outMax() {
    // Text fields default to text, parsed later by the reader.
    return source ? source->outMax() : QStringLiteral("5");
}
bool analyzeMd5() {
    return source ? source->analyzeMd5() : true;
}
bool showPts() {
    return source ? source->showPts() : false;
}
bool verChk() {
    return source ? source->verChk() : true;
}
bool autoSave() {
    return source ? source->autoSave() : true;
}
QString maxSize() {
    return source ? source->maxSize() : QStringLiteral("32");
}
int overSizeMethod() {
    return source ? source->overSizeMethod() : 0;
}
} // namespace live
