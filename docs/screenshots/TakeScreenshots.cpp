// Photographs the real windows on the running X server (take.sh runs it under
// Xvfb): the main window after analysing a PNG, collapsed and expanded, the
// About box and both pages of the settings dialog. Runs from the program folder of a build, like the program.
//   quarvex_screenshots <out-folder>
#include "app/About.h"
#include "app/Main.h"
#include "identify/AnalyzeThd.h"
#include "platform/ProgramFolder.h"
#include "platform/WidgetMessageBox.h"
#include "settings/Config.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvex"));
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

    delete MainFrm;
    return ok ? 0 : 1;
}
