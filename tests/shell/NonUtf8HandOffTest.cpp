// Real processes of the built program with file names that are not UTF-8:
// the first start analyses the file named on its command line, and a later
// start hands its file over, by a path relative to a folder whose name is not
// UTF-8 either. The arguments are passed as bytes, as a shell passes them.
#include "NativeProcess.h"

#include "platform/InstanceChannel.h"
#include "tests/app/AppFixture.h"
#include "tests/support/TestImages.h"

#include <QDir>
#include <QLocalSocket>

#include <cstdio>
#include <sys/stat.h>

namespace {

class NonUtf8HandOffTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QStringLiteral("/prog/");
        ASSERT_NO_FATAL_FAILURE(makeProgramCopy(folder));
        names = instanceNames(folder);
        // "测试" in GBK: a folder and files as old disks and Windows archives have them.
        work = QFile::encodeName(dir.path()) + "/\xB2\xE2\xCA\xD4";
        ASSERT_EQ(::mkdir(work.constData(), 0700), 0);
    }

    void TearDown() override {
        for (const int pid : pids)
            stopNative(pid);
        removeTree(work);
        QFile::remove(names.lockPath);
        QFile::remove(names.serverName);
    }

    int start(const QList<QByteArray>& args, const QByteArray& workDir) {
        QList<QByteArray> argv{QFile::encodeName(folder + QStringLiteral("quarvex"))};
        argv += args;
        const int pid = startNative(argv, workDir, {{"QT_QPA_PLATFORM", "offscreen"}});
        pids.append(pid);
        return pid;
    }

    QByteArray writePng(const QByteArray& name) {
        const QByteArray bytes = pngBytes();
        const QByteArray path = work + '/' + name;
        FILE* f = std::fopen(path.constData(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
            std::fclose(f);
        }
        return path;
    }

    bool listening() const {
        QLocalSocket probe;
        probe.connectToServer(names.serverName);
        const bool ok = probe.waitForConnected(200);
        probe.abort();
        return ok;
    }

    QString log() const { return QString::fromUtf8(readFile(folder + QStringLiteral("log.txt"))); }

    // The record of an analysis that found the file and named it a PNG image.
    bool analysedPng(const QString& nameEnd, int records) const {
        const QString text = log();
        if (text.count(QStringLiteral("分析完成！")) < records)
            return false;
        const qsizetype at = text.indexOf(nameEnd + QStringLiteral("”..."));
        return at >= 0 && text.indexOf(QStringLiteral("PNG"), at, Qt::CaseInsensitive) > at;
    }

    QTemporaryDir dir;
    QString folder;
    QByteArray work;
    InstanceNames names;
    QList<int> pids;
};

TEST_F(NonUtf8HandOffTest, FirstStartAndHandOffBothAnalyseTheNamedFile) {
    const QByteArray first = writePng("\xCD\xBC\xC6\xAC first.png");
    start({first}, QFile::encodeName(dir.path()));
    ASSERT_TRUE(waitFor([&] { return analysedPng(QStringLiteral(" first.png"), 1); }))
        << log().toStdString();
    ASSERT_TRUE(waitFor([&] { return listening(); }));

    // A later start in the folder, naming the file relative to it.
    writePng("\xB5\xDA\xB6\xFE handed.png");
    const int later = start({"\xB5\xDA\xB6\xFE handed.png"}, work);
    EXPECT_EQ(waitNative(later), 0);
    ASSERT_TRUE(waitFor([&] { return analysedPng(QStringLiteral(" handed.png"), 2); }))
        << log().toStdString();
}

} // namespace
