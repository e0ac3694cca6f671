#pragma once
// The version check job, run on the UI thread (see UiJob).
#include "platform/UiJob.h"

#include <QString>
#include <functional>

// What the body needs from the window side: the menu item that starts a
// check, and the opener of a web address.
struct VersionCheckHooks {
    std::function<void(bool)> setMenuEnabled;
    std::function<void(const QString&)> openAddress;
};

class TVerCHKThd : public UiJob<TVerCHKThd> {
    Q_OBJECT
public:
    // Starts at once.
    explicit TVerCHKThd(VersionCheckHooks hooks);

    // The job body, on the UI thread.
    void RunVerCHK();

private:
    friend class UiJob<TVerCHKThd>;
    void runBody() { RunVerCHK(); }

    VersionCheckHooks hooks_;
};
