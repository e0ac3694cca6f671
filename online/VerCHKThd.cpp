/*
 * Fetches the maker's version file on the UI thread while user input is held back. For each entry
 * named Quarvex whose Update stamp sorts after the running build's stamp, it asks whether to
 * upgrade and opens the entry's web address on Yes. The menu item stays off for the whole run and
 * is turned back on by a guard object, also when fetching or parsing throws.
 */
#include "online/VerCHKThd.h"

#include "online/HttpGet.h"
#include "online/OnlineHosts.h"
#include "online/VersionFile.h"
#include "online/VersionRules.h"
#include "platform/MessageBox.h"

namespace {

constexpr unsigned kTaskModal = 0x2000;

} // namespace

TVerCHKThd::TVerCHKThd(VersionCheckHooks hooks) : hooks_(std::move(hooks)) {
    start();
}

void TVerCHKThd::RunVerCHK() {
    hooks_.setMenuEnabled(false);
    // However the body ends, the menu item comes back.
    struct Restore {
        const VersionCheckHooks& hooks;
        // The destructor runs both on a normal return and while an exception unwinds, so a throw
        // from getText, VersionFile or entry() still turns the item back on.
        ~Restore() { hooks.setMenuEnabled(true); }
    } restore{hooks_};

    // The check holds the window: it repaints while the file comes, but user
    // input waits until the check is over.
    HttpRequestOptions options;
    options.timeouts = versionCheckTimeouts();
    options.waitFlags = QEventLoop::ExcludeUserInputEvents;
    HttpClient http(options);
    const VersionFile file(
        http.getText(hostAddress(verHost(), QStringLiteral("/projects/VerCHK.xml"))));

    const QString running = QString::fromUtf16(kRunningStamp);
    const int n = file.itemCount();
    for (int i = 0; i < n; ++i) {
        const QDomElement entry = file.entry(i);
        if (VersionFile::field(entry, QStringLiteral("Name")) != QLatin1String("Quarvex"))
            continue;
        const QString address = VersionFile::field(entry, QStringLiteral("URL"));
        // Equal stamps do not ask; for example, Update "2009070801" against the running
        // "2009070701" differs first at '8' > '7' and goes on to the question.
        if (!stampSortsAfter(VersionFile::field(entry, QStringLiteral("Update")), running))
            continue;
        const QString question = upgradeQuestion(VersionFile::field(entry, QStringLiteral("Ver")));
        if (showMessageBox(question, QStringLiteral("更新提示"),
                           MB::YESNO | MB::ICONQUESTION | MB::SYSTEMMODAL | kTaskModal) != IDYES)
            continue;
        // Surrounding whitespace is cut off. An address that is not http or https is quietly not
        // opened.
        const QString target = address.trimmed();
        if (isWebAddress(target))
            hooks_.openAddress(target);
    }
}
