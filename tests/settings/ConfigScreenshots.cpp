// Renders both pages of the settings dialog, with its default values, into
// config-general.png and config-log.png in the folder given as argument.
#include "platform/ProgramFolder.h"
#include "settings/Config.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir folder; // no config.ini: the defaults
    setProgramFolder(folder.path());
    TConfigFrm dialog;
    ConfigFrm = &dialog;
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    const char* names[] = {"config-general.png", "config-log.png"};
    for (int page = 0; page < 2; ++page) {
        dialog.PageControl1->setCurrentIndex(page);
        QTest::qWait(200);
        if (!dialog.grab().save(QDir(out).filePath(QString::fromLatin1(names[page]))))
            return 1;
    }
    ConfigFrm = nullptr;
    return 0;
}
