// Single instance and hand-off between real processes of the built program.
// Each test runs a copy of the program from a folder of its own, so it meets
// neither a real running instance nor the other tests.
#include "AppFixture.h"

#include "platform/InstanceChannel.h"
#include "tests/support/TestImages.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <memory>
#include <vector>

namespace {

class HandOffTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QStringLiteral("/prog/");
        ASSERT_NO_FATAL_FAILURE(makeProgramCopy(folder));
        names = instanceNames(folder);
    }

    void TearDown() override {
        for (auto& p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
        QFile::remove(names.lockPath);
        QFile::remove(names.serverName);
    }

    QProcess* start(const QStringList& args, const QString& workDir = QString(),
                    bool keepErrors = false) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(workDir.isEmpty() ? dir.path() : workDir);
        p->setProcessChannelMode(keepErrors ? QProcess::SeparateChannels
                                            : QProcess::ForwardedErrorChannel);
        p->start(folder + QStringLiteral("quarvex"), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        processes.push_back(std::move(p));
        return processes.back().get();
    }

    // The first instance listens once its windows exist.
    bool listening() const {
        QLocalSocket probe;
        probe.connectToServer(names.serverName);
        const bool ok = probe.waitForConnected(200);
        probe.abort();
        return ok;
    }

    QString log() const { return QString::fromUtf8(readFile(folder + QStringLiteral("log.txt"))); }

    QTemporaryDir dir;
    QString folder;
    InstanceNames names;
    std::vector<std::unique_ptr<QProcess>> processes;
};

} // namespace

TEST_F(HandOffTest, LaterStartHandsItsRelativePathOverAndEnds) {
    QProcess* first = start({});
    ASSERT_TRUE(waitFor([&] { return listening(); })) << "first instance never listened";

    // A relative path means the later start's own working folder.
    const QString work = dir.path() + QStringLiteral("/work/");
    ASSERT_TRUE(QDir().mkpath(work));
    // Long enough to pass 255 bytes, with Chinese characters taking three each.
    QString name = QStringLiteral("长文件名");
    while (name.toUtf8().size() < 240)
        name += QStringLiteral("名");
    name += QStringLiteral(".zip");
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("sub")));
    writeFile(work + QStringLiteral("sub/") + name,
              QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    const QString relative = QStringLiteral("sub/") + name;

    QProcess* second = start({relative}, work);
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    const QString absolute = QDir(work).absoluteFilePath(relative);
    ASSERT_TRUE(waitFor([&] { return log().contains(QStringLiteral("分析完成！")); }))
        << log().toStdString();
    EXPECT_TRUE(
        log().contains(QStringLiteral("正在加载目标文件“") + absolute + QStringLiteral("”...")))
        << log().toStdString();
}

TEST_F(HandOffTest, LaterStartWithoutFileChangesNothing) {
    QProcess* first = start({});
    ASSERT_TRUE(waitFor([&] { return listening(); }));
    QProcess* second = start({});
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0);
    // A blank argument is handed over and ignored there.
    QProcess* third = start({QStringLiteral("   ")});
    ASSERT_TRUE(third->waitForFinished(30000));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("log.txt")));
}

TEST_F(HandOffTest, StartAfterKilledFirstInstanceBecomesFirst) {
    QProcess* first = start({});
    ASSERT_TRUE(waitFor([&] { return listening(); }));
    first->kill(); // SIGKILL: no clean-up at all
    ASSERT_TRUE(first->waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(names.lockPath)); // left behind by the dead process

    QProcess* next = start({});
    ASSERT_TRUE(waitFor([&] { return listening(); })) << "the next start did not take over";
    EXPECT_EQ(next->state(), QProcess::Running);

    const QString file = dir.path() + QStringLiteral("/empty.zip");
    writeFile(file, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    QProcess* later = start({file});
    ASSERT_TRUE(later->waitForFinished(30000));
    EXPECT_EQ(later->exitCode(), 0);
    ASSERT_TRUE(waitFor([&] { return log().contains(QStringLiteral("分析完成！")); }));
    EXPECT_TRUE(log().contains(file));
}

TEST_F(HandOffTest, TwoSimultaneousStartsLeaveOneInstance) {
    QProcess* a = start({});
    QProcess* b = start({});
    // One of them is a later start without a file: it ends by itself.
    ASSERT_TRUE(waitFor(
        [&] { return a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning; }));
    ASSERT_TRUE(waitFor([&] { return listening(); }));
    QProcess* ended = a->state() == QProcess::NotRunning ? a : b;
    QProcess* stays = ended == a ? b : a;
    EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended->exitCode(), 0);
    EXPECT_EQ(stays->state(), QProcess::Running);
}

TEST_F(HandOffTest, SimultaneousStartsWithFilesHaveBothAnalysedByTheOneInstance) {
    // The later of the two may find the first still starting up: it waits
    // until the first listens rather than dropping its file.
    // Should the hand-off land between the first show's Analyze command and
    // its job, both jobs' loading lines show the path field as it is then,
    // and the second record repeats the first job's lines, since neither job
    // has cleared the panel: the result lines tell which files were analysed.
    const QString one = dir.path() + QStringLiteral("/one.png");
    const QString two = dir.path() + QStringLiteral("/two.zip");
    writeFile(one, pngBytes());
    writeFile(two, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    QProcess* a = start({one});
    QProcess* b = start({two});
    ASSERT_TRUE(waitFor(
        [&] { return a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning; }));
    QProcess* ended = a->state() == QProcess::NotRunning ? a : b;
    EXPECT_EQ(ended->exitCode(), 0);
    EXPECT_TRUE(waitFor([&] {
        return log().contains(QStringLiteral("(.PNG) Portable Network Graphics")) &&
               log().contains(QStringLiteral("(.ZIP) ZIP archive"));
    })) << log().toStdString();
}

TEST_F(HandOffTest, FirstStartAnalysesItsCommandLineFile) {
    const QString file = dir.path() + QStringLiteral("/given.zip");
    writeFile(file, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    start({file});
    ASSERT_TRUE(waitFor([&] { return log().contains(QStringLiteral("分析完成！")); }))
        << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("正在加载目标文件“") + file));
}

TEST_F(HandOffTest, WhenTheFirstInstanceCannotListenBothStartsSaySo) {
    // Something else holds the socket's name: the first start cannot listen.
    ASSERT_TRUE(QDir().mkpath(names.serverName));
    QProcess* first = start({}, {}, true);
    QByteArray firstErrors;
    EXPECT_TRUE(waitFor([&] {
        firstErrors += first->readAllStandardError();
        return firstErrors.contains("cannot listen");
    })) << firstErrors.toStdString();
    EXPECT_TRUE(firstErrors.contains(QFile::encodeName(names.serverName)));
    EXPECT_EQ(first->state(), QProcess::Running);

    // A later start cannot hand its file over: it names the file and fails.
    const QString file = dir.path() + QStringLiteral("/lost.zip");
    writeFile(file, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    QProcess* later = start({file}, {}, true);
    ASSERT_TRUE(later->waitForFinished(60000));
    EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
    EXPECT_NE(later->exitCode(), 0);
    EXPECT_TRUE(later->readAllStandardError().contains(QFile::encodeName(file)));
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("log.txt")));
    QDir().rmdir(names.serverName);
}
