#pragma once
// The eight live settings. Each function reads the settings dialog's control
// at the moment of the call, never a copy, so a change made in the dialog
// counts for the next reader even before OK stores it.
#include <QString>

// What the settings dialog offers to the readers below.
class LiveSettingsSource {
public:
    virtual ~LiveSettingsSource() = default;
    virtual bool autoAnalyze() const = 0;
    virtual QString outMax() const = 0; // the field's text, parsed by its reader
    virtual bool analyzeMd5() const = 0;
    virtual bool showPts() const = 0;
    virtual bool verChk() const = 0;
    virtual bool autoSave() const = 0;
    virtual QString maxSize() const = 0; // the field's text, parsed by its reader
    virtual int overSizeMethod() const = 0;
};

// The dialog registers itself when created and withdraws when destroyed; a
// withdrawal of a source that is no longer the registered one changes nothing.
void setLiveSettingsSource(const LiveSettingsSource* source);
void withdrawLiveSettingsSource(const LiveSettingsSource* source);

// Without a dialog the readers see the built-in defaults.
namespace live {
bool autoAnalyze();
QString outMax();
bool analyzeMd5();
bool showPts();
bool verChk();
bool autoSave();
QString maxSize();
int overSizeMethod();
} // namespace live
