/*
 * Checks the publisher's page for a definition count above the loaded DefsNum, downloads the
 * package to db_tmp.zip in the data folder, extracts it after a trial load from a staging folder,
 * and asks the view to reload. Every report to the view first checks viewOwner_, since the dialog
 * can be destroyed while a transfer waits in the event loop. runBody wraps the body so that the
 * check button is enabled again on any exit, a return or an exception.
 */
#include "online/DBUpdateThd.h"

#include "identify/TrIDLib.h"
#include "online/DBUpdateView.h"
#include "online/DefsCount.h"
#include "online/HttpGet.h"
#include "online/OnlineHosts.h"
#include "online/PackageArchive.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "settings/GlobalPara.h"

#include <QFile>

namespace {

constexpr unsigned kTaskModal = 0x2000;

// The publisher's client lives for the run, so the cookies it was given go
// out with every later request.
HttpClient& publisherClient() {
    // Built once on first use and never freed, so its cookie jar carries over between update runs;
    // the time-outs are set again on every call, so a change made through setOnlineTimeouts takes
    // effect.
    static HttpClient* client = [] {
        HttpRequestOptions options;
        options.headers = {
            {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"},
            {"Accept", "text/html, */*"},
            {"Content-Type", "text/html"},
        };
        return new HttpClient(options);
    }();
    client->setTimeouts(updateTimeouts());
    return *client;
}

} // namespace

TDBUpdateThd::TDBUpdateThd(DBUpdateView* view, QObject* viewOwner)
    : view_(view), viewOwner_(viewOwner) {
    view_->setCheckButtonEnabled(false);
    start();
}

void TDBUpdateThd::runBody() {
    struct Restore {
        TDBUpdateThd* job;
        ~Restore() {
            // The owner check guards view_, a raw pointer that is only valid while the owner
            // exists.
            if (job->viewOwner_)
                job->view_->setCheckButtonEnabled(true);
        }
    } restore{this};
    RunDBUpdate();
}

void TDBUpdateThd::RunDBUpdate() {
    if (!viewOwner_)
        return;
    DBUpdateView* view = view_;
    const auto status = [&](const char* text) {
        if (viewOwner_)
            view->setStatusText(QString::fromUtf8(text));
    };
    // Both transfers drive the dialog's progress while the view is there.
    const HttpProgress progress{
        [&](qint64 max) {
            if (viewOwner_)
                view->IdHTTP1WorkBegin(max);
        },
        [&](qint64 count) {
            if (viewOwner_)
                view->IdHTTP1Work(count);
        },
    };
    HttpClient& http = publisherClient();
    const QString host = defsHost();

    status("正在从服务器获取相关信息...");
    const QByteArray page =
        http.getText(hostAddress(host, QStringLiteral("/soft-trid-e.html")), progress);
    status("开始比对本地数据库信息...");
    // A count that cannot be parsed from the page gives false, so the job reports the database as
    // up to date; a DefsNum that is not a number throws instead.
    if (!publishedCountIsNewer(publishedCountText(page), DefsNum)) {
        status("当前使用的数据库已经是最新版本，不需要更新！");
        return;
    }
    status("检测完成，发现数据库可更新，开始进行在线更新...");

    const QString archive = dataFolder() + QStringLiteral("db_tmp.zip");
    {
        QFile download(archive);
        // A file that cannot be opened ends the job without a message; Truncate drops anything
        // left from an earlier run.
        if (!download.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return;
        status("准备下载...");
        try {
            http.getToDevice(hostAddress(host, QStringLiteral("/download/triddefs.zip")), download,
                             progress);
        } catch (const HttpError&) {
            download.close();
            showMessageBox(QStringLiteral("下载失败！"), QStringLiteral("提示"),
                           MB::SYSTEMMODAL | kTaskModal);
            return;
        }
        download.close();
        // A write error found on close also ends the job without a message, and the partly written
        // archive stays where it is.
        if (download.error() != QFileDevice::NoError)
            return;
    }

    status("正在解压...");
    const ExtractOutcome outcome =
        extractPackageArchive(archive, dataFolder(), [](const QString& stagingFolder) {
            return TrIDLoadDefs(stagingFolder) > 0;
        });
    if (outcome.packageRejected) {
        status("更新失败，数据库文件无法加载！");
        showMessageBox(
            QStringLiteral("数据库更新失败：下载的数据库文件无法加载，仍使用原来的数据库。"),
            QStringLiteral("提示"), MB::SYSTEMMODAL | kTaskModal);
        // The library holds the rejected package now; the one in use comes back.
        TrIDLoadDefs(defsFolder());
        return;
    }

    status("删除临时文件...");
    QFile::remove(archive);
    status("更新完成...");
    if (!viewOwner_)
        return;
    view->reloadDefinitions();
    view->showDefsNum();
}
