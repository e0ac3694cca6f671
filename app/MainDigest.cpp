// The digest steps of the main window: starting and cancelling the digest job,
// applying its reports, and copying the digest.
#include "app/Main.h"

#include "app/ResultTable.h"
#include "digest/Md5Thd.h"
#include "settings/GlobalPara.h"
#include "settings/LiveSettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QProgressBar>

namespace {
const QString kMd5CaptionPrefix = QStringLiteral("文件的MD5值：");

QString failureCaption(TMd5Thd::Failure why) {
    return kMd5CaptionPrefix + (why == TMd5Thd::Failure::NotAFile
                                    ? QStringLiteral("无法计算（不是普通文件）")
                                    : QStringLiteral("无法计算（读取文件失败）"));
}
} // namespace

void TMainFrm::DigestStep(const QString& shortPath) {
    CancelDigestJob();
    if (!live::analyzeMd5())
        return;

    // A hand-over counts only while its job is still the current one and has
    // not been asked to cancel; late reports of a replaced job are dropped.
    auto isCurrent = [this](quint64 serial) {
        return CurMd5Thd && CurMd5Thd->serial() == serial && !CurMd5Thd->isCancelled();
    };
    CurMd5Thd = new TMd5Thd(
        shortPath, this,
        [this, isCurrent](quint64 serial, int percent) {
            if (isCurrent(serial))
                ShowMd5Progress(percent);
        },
        [this, isCurrent](quint64 serial, const QString& hex) {
            if (!isCurrent(serial))
                return;
            FileMD5 = hex;
            cxTreeList1->setBandCaption(kMd5CaptionPrefix + hex);
            MD5M1->setEnabled(true);
        },
        [this, isCurrent](quint64 serial, TMd5Thd::Failure why) {
            // No digest to offer: MD5M1 stays disabled and FileMD5 keeps the last one.
            if (isCurrent(serial))
                cxTreeList1->setBandCaption(failureCaption(why));
        });
}

void TMainFrm::CancelDigestJob() {
    if (!CurMd5Thd)
        return;
    TMd5Thd* job = CurMd5Thd;
    job->cancel();
    job->wait();
    CurMd5Thd = nullptr;
    delete job;
}

void TMainFrm::ShowMd5Progress(int percent) {
    if (percent != 0)
        ProgressBar1->setValue(percent);
}

void TMainFrm::MD5M1Click() {
    QApplication::clipboard()->setText(FileMD5);
}
