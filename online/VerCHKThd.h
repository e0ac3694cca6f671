#pragma once
// The version check job: its worker hands the body to the UI thread and
// waits until it has run there; the object deletes itself when it ends.
#include <QString>
#include <QThread>
#include <functional>

// What the body needs from the window side: the menu item that starts a
// check, and the opener of a web address.
struct VersionCheckHooks {
    std::function<void(bool)> setMenuEnabled;
    std::function<void(const QString&)> openAddress;
};

class TVerCHKThd : public QThread {
    Q_OBJECT
public:
    // Starts at once.
    explicit TVerCHKThd(VersionCheckHooks hooks);

    // The job body, on the UI thread.
    void RunVerCHK();

    // Jobs created whose body has not finished yet (UI thread only).
    static int activeCount();

protected:
    void run() override;

private:
    VersionCheckHooks hooks_;
};
