// Photographs the real windows on the running X server (take.sh runs it under
// Xvfb): the main window after analysing a PNG, collapsed and expanded, the
// About box, both pages of the settings dialog, Qt's open dialog and two
// message boxes, with Qt's Chinese texts as the program loads them. Runs from
// the program folder of a build, like the program.
//   quarvex_screenshots <out-folder>
#include "app/About.h"
#include "app/Main.h"
#include "identify/AnalyzeThd.h"
#include "platform/DialogLanguage.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/WidgetMessageBox.h"
#include "settings/Config.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <cstdio>

namespace {

template <class Pred> bool settle(Pred pred, int limitMs = 20000) {
    QDeadlineTimer deadline(limitMs);
    while (!pred() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Let the last paint reach the server.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return pred();
}

bool shoot(QWidget* w, const QString& path) {
    const QPixmap shot = w->screen()->grabWindow(0, w->x(), w->y(), w->width(), w->height());
    const bool ok = shot.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// Shows one of the program's message boxes and photographs it while it waits
// for an answer.
bool shootMessageBox(const QString& text, unsigned flags, const QString& path) {
    bool shot = false;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = nullptr;
        settle([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                    box = b;
            return box && box->windowHandle() && box->windowHandle()->isExposed();
        });
        if (!box)
            return;
        box->move(80, 80);
        settle([] { return true; });
        shot = shoot(box, path);
        box->done(0);
    });
    showMessageBox(text, QStringLiteral("提示"), flags);
    return shot;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvex"));
    if (!installChineseDialogTexts())
        std::printf("Qt's Chinese texts are missing: the dialogs show English\n");
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    QTemporaryDir work;
    const QString folder = work.path() + QStringLiteral("/program/");
    QDir().mkpath(folder);
    QFile::copy(QStringLiteral(QUARVEX_BIN_DIR "/defs.qpk"), folder + QStringLiteral("defs.qpk"));
    setProgramFolder(folder);
    // The daily version check at the first show asks a local port where
    // nothing listens, so the shots never wait on the network.
    QFile ini(folder + QStringLiteral("config.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[Online]\r\nVerHost=127.0.0.1:9\r\n");
    ini.close();
    const QString sample = work.path() + QStringLiteral("/风景照片.png");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(70, 140, 90));
    picture.save(sample, "PNG");

    installWidgetMessageBox();
    createProgramWindows();
    MainFrm->move(20, 20);
    MainFrm->show();
    settle([] { return MainFrm->windowHandle() && MainFrm->windowHandle()->isExposed(); });

    MainFrm->Edit1->setText(sample);
    MainFrm->Button2Click();
    bool ok = settle([] { return TAnalyzeThd::activeCount() == 0 && MainFrm->MD5M1->isEnabled(); });
    ok = shoot(MainFrm, out + QStringLiteral("/main-collapsed.png")) && ok;

    MainFrm->SpeedButton1->click();
    settle([] { return MainFrm->height() == 485; });
    ok = shoot(MainFrm, out + QStringLiteral("/main-expanded.png")) && ok;

    AboutFrm->move(60, 60);
    AboutFrm->show();
    settle([] { return AboutFrm->windowHandle() && AboutFrm->windowHandle()->isExposed(); });
    ok = shoot(AboutFrm, out + QStringLiteral("/about.png")) && ok;
    AboutFrm->hide();

    ConfigFrm->move(60, 60);
    ConfigFrm->show();
    settle([] { return ConfigFrm->windowHandle() && ConfigFrm->windowHandle()->isExposed(); });
    const char* pages[] = {"config-general.png", "config-log.png"};
    for (int page = 0; page < 2; ++page) {
        ConfigFrm->PageControl1->setCurrentIndex(page);
        settle([] { return true; });
        ok = shoot(ConfigFrm, out + QLatin1Char('/') + QString::fromLatin1(pages[page])) && ok;
    }

    ConfigFrm->hide();

    // Qt's own open dialog as the program shows it where the desktop offers
    // no native one, over the folder of the sample.
    {
        QFileDialog open(MainFrm, QString(), work.path(), QStringLiteral("所有文件(*.*) (*)"));
        open.setOption(QFileDialog::DontUseNativeDialog);
        open.setFileMode(QFileDialog::ExistingFile);
        open.move(40, 40);
        open.show();
        settle([&] { return open.windowHandle() && open.windowHandle()->isExposed(); });
        ok = shoot(&open, out + QStringLiteral("/open-dialog.png")) && ok;
        open.hide();
    }

    ok = shootMessageBox(QStringLiteral("日志已清空！"), MB::ICONINFORMATION,
                         out + QStringLiteral("/message-box.png")) &&
         ok;
    ok = shootMessageBox(QStringLiteral("日志文件的大小已经超过设定值，是否清空后再追加本次记录？"),
                         MB::SYSTEMMODAL | MB::ICONQUESTION | MB::YESNO,
                         out + QStringLiteral("/message-box-question.png")) &&
         ok;

    delete MainFrm;
    return ok ? 0 : 1;
}
