// Program entry: the first start of a user's program folder runs the program;
// a later start hands its file to the first one and ends.
#include "app/Main.h"
#include "platform/DialogLanguage.h"
#include "platform/InstanceChannel.h"
#include "platform/NativePath.h"
#include "platform/ProgramFolder.h"
#include "platform/WidgetMessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>

#include <cstdio>

namespace {

// Only the first argument counts; an empty one counts as none. Its bytes are
// kept whatever they are, so a name that is not UTF-8 still names its file.
QString firstArgument(int argc, char** argv) {
    return argc > 1 ? pathFromArgument(QByteArray(argv[1])) : QString();
}

// A relative path means the sender's working folder, not the receiver's.
QString pathToHandOver(const QString& argument) {
    if (argument.trimmed().isEmpty() || argument.startsWith(QLatin1Char('/')))
        return argument;
    return QDir::cleanPath(nativeCurrentFolder() + QLatin1Char('/') + argument);
}

} // namespace

int main(int argc, char** argv) {
    const QString folder = executableFolder();
    const QString argument = firstArgument(argc, argv);

    InstanceChannel channel(folder);
    if (!channel.claim()) {
        // A later start: without a file there is nothing to do.
        if (!argument.isEmpty()) {
            QCoreApplication app(argc, argv);
            const QString path = pathToHandOver(argument);
            if (!sendPathToFirstInstance(folder, path)) {
                std::fprintf(stderr,
                             "quarvex: the running instance did not take %s; it is not "
                             "analysed\n",
                             QFile::encodeName(path).constData());
                return 1;
            }
        }
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvex"));
    installChineseDialogTexts();

    installWidgetMessageBox();
    createProgramWindows();
    MainFrm->CommandLinePath = argument;

    const bool listening = channel.listen([](const QString& path) {
        if (MainFrm)
            MainFrm->AnalyzeFileMessage(path);
    });
    if (!listening)
        std::fprintf(stderr,
                     "quarvex: cannot listen on %s (%s); files given to later starts will not "
                     "reach this window\n",
                     QFile::encodeName(channel.serverName()).constData(),
                     channel.errorString().toLocal8Bit().constData());

    // Centred on the screen when first shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        MainFrm->move(screen->availableGeometry().center() - MainFrm->rect().center());
    MainFrm->show();
    const int rc = app.exec();
    Q_UNUSED(rc);
    MainFrm->CancelDigestJob();
    delete MainFrm;
    return 0;
}
