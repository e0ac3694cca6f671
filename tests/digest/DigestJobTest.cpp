// The digest job as the main window runs it: started by the Analyze command,
// its progress and result applied on the UI thread, cancelled by the next
// analysis and at the end of the program, and the copy command.
#include "app/About.h"
#include "app/Main.h"
#include "app/ResultTable.h"
#include "digest/Md5Thd.h"
#include "identify/AnalyzeThd.h"
#include "platform/ProgramFolder.h"
#include "settings/Config.h"
#include "settings/GlobalPara.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

namespace {

const QString kComputing = QStringLiteral("文件的MD5值：正在计算...");
const QString kPrefix = QStringLiteral("文件的MD5值：");

// A digest of a large file may take a while on a loaded machine.
constexpr int kLimitMs = 60000;

// Serves the queue for a while, so that anything already posted is applied.
void drainEvents() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// The reference digest comes from Qt's MD5, not from a child process: under
// ThreadSanitizer, starting a process while a job thread is still ending
// leaves the sanitizer believing this process forked, and it stops the test
// at the next thread it starts.
QString referenceMd5Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// Where this process is reading path: the offset of its open descriptor, or
// nothing when the process does not hold the file open.
std::optional<qint64> readOffset(const QString& path) {
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        if (QFile::symLinkTarget(fds.filePath(fd)) != path)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = info.readAll();
        const auto m =
            QRegularExpression(QStringLiteral("pos:\\s*(\\d+)")).match(QString::fromLatin1(text));
        if (m.hasMatch())
            return m.captured(1).toLongLong();
    }
    return std::nullopt;
}

class DigestJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = QDir(dir.path()).canonicalPath() + QLatin1Char('/');
        // No definitions package: the analysis finds nothing and its box is
        // answered by the recorder; the digest does not depend on it.
        setProgramFolder(folder);
        createProgramWindows();
        ConfigFrm->CheckBox4->setChecked(true);
        FileMD5.clear();
    }

    void TearDown() override {
        waitFor([] { return TAnalyzeThd::activeCount() == 0; }, kLimitMs);
        if (MainFrm)
            MainFrm->CancelDigestJob();
        delete MainFrm;
        MainFrm = nullptr;
        ConfigFrm = nullptr;
        AboutFrm = nullptr;
        setProgramFolder(QString());
    }

    QString makeFile(const QString& name, const QByteArray& bytes) {
        const QString path = folder + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }

    // A sparse file: only its first bytes are written.
    QString makeSparse(const QString& name, qint64 size) {
        const QString path = makeFile(name, QByteArrayLiteral("sparse head"));
        EXPECT_TRUE(QFile::resize(path, size));
        return path;
    }

    // The Analyze command as the user gives it.
    void analyze(const QString& path) {
        MainFrm->Edit1->setText(path);
        MainFrm->Button2Click();
    }

    QString caption() const { return MainFrm->cxTreeList1->bandCaption(); }
    bool published() const { return MainFrm->MD5M1->isEnabled(); }

    QTemporaryDir dir;
    QString folder;
    MessageBoxRecorder boxes;
};

} // namespace

// The result reaches the caption, FileMD5 and the copy item; copying puts
// exactly the 32 lowercase digits on the clipboard. An empty file reports only
// zeros, so the bar keeps what it showed.
TEST_F(DigestJobTest, PublishesTheDigestAndCopiesExactly32HexDigits) {
    const struct {
        QString name;
        QByteArray bytes;
        int barAfter; // -1: keeps its earlier value
    } cases[] = {
        {QStringLiteral("abc.bin"), QByteArrayLiteral("abc"), 100},
        {QStringLiteral("empty"), QByteArray(), -1},
        {QStringLiteral("three-blocks"), QByteArray(3 * 16384 + 5, 'q'), 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = makeFile(c.name, c.bytes);
        MainFrm->ProgressBar1->setValue(37);
        analyze(path);
        EXPECT_EQ(caption(), kComputing);
        EXPECT_FALSE(published());
        ASSERT_TRUE(waitFor([&] { return published(); }, kLimitMs));

        const QString expected = referenceMd5Of(path);
        ASSERT_EQ(expected.size(), 32);
        EXPECT_EQ(FileMD5, expected);
        EXPECT_EQ(caption(), kPrefix + expected);
        EXPECT_EQ(MainFrm->ProgressBar1->value(), c.barAfter < 0 ? 37 : c.barAfter);

        QApplication::clipboard()->setText(QStringLiteral("something else"));
        MainFrm->MD5M1->trigger();
        const QString copied = QApplication::clipboard()->text();
        EXPECT_EQ(copied, expected);
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("\\A[0-9a-f]{32}\\z")).match(copied).hasMatch())
            << copied.toStdString();
        ASSERT_TRUE(waitFor([] { return TAnalyzeThd::activeCount() == 0; }, kLimitMs));
    }
}

// A second analysis stops the running digest before it returns, and nothing
// the first job queued (progress or result) reaches the window afterwards.
TEST_F(DigestJobTest, SecondAnalysisCancelsTheFirstDigestAndDropsItsLateReports) {
    // Large enough that the digest outlasts the test's steps, small enough
    // that a percent of it is read quickly.
    const qint64 size = qint64(4) << 30;
    const QString big = makeSparse(QStringLiteral("big"), size);
    const QString empty = makeFile(QStringLiteral("empty"), {});
    const QString earlier =
        makeFile(QStringLiteral("earlier"), QByteArrayLiteral("earlier digest"));

    analyze(earlier);
    ASSERT_TRUE(waitFor([&] { return published(); }, kLimitMs));
    const QString earlierMd5 = FileMD5;

    MainFrm->ProgressBar1->setValue(0);
    analyze(big);
    ASSERT_NE(MainFrm->CurMd5Thd, nullptr);
    const quint64 first = MainFrm->CurMd5Thd->serial();
    // Let the first job's progress reach the bar once.
    ASSERT_TRUE(waitFor([&] { return MainFrm->ProgressBar1->value() > 0; }, kLimitMs));
    const int barBefore = MainFrm->ProgressBar1->value();

    // Without serving the queue, let the worker read on until it has queued
    // several more percentages the window has not applied yet.
    const qint64 target = size / 100 * (barBefore + 3);
    QDeadlineTimer limit(120000);
    std::optional<qint64> offset;
    while ((offset = readOffset(big)) && *offset < target && !limit.hasExpired())
        QThread::msleep(5);
    ASSERT_TRUE(offset.has_value()) << "the first digest ended on its own";
    ASSERT_GE(*offset, target);

    // An empty file reports only zeros, so any later movement of the bar can
    // only come from the first job.
    analyze(empty);
    ASSERT_NE(MainFrm->CurMd5Thd, nullptr);
    // The new job may sit at the freed job's address; serials tell them apart.
    EXPECT_NE(MainFrm->CurMd5Thd->serial(), first);
    EXPECT_FALSE(readOffset(big).has_value()) << "the first job still reads its file";
    EXPECT_EQ(caption(), kComputing);
    EXPECT_EQ(FileMD5, earlierMd5);

    ASSERT_TRUE(waitFor([&] { return published(); }, kLimitMs));
    drainEvents();
    EXPECT_EQ(caption(), kPrefix + QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(MainFrm->ProgressBar1->value(), barBefore);
}

// With AnalyzeMD5 off no job starts: the copy item stays disabled, the caption
// keeps the computing text and FileMD5 keeps the last digest.
TEST_F(DigestJobTest, AnalyzeMd5OffStartsNoJob) {
    const QString first = makeFile(QStringLiteral("first"), QByteArrayLiteral("first file"));
    const QString second = makeFile(QStringLiteral("second"), QByteArrayLiteral("second file"));
    analyze(first);
    ASSERT_TRUE(waitFor([&] { return published(); }, kLimitMs));
    const QString firstMd5 = FileMD5;
    ASSERT_EQ(firstMd5, referenceMd5Of(first));

    ConfigFrm->CheckBox4->setChecked(false);
    analyze(second);
    EXPECT_EQ(MainFrm->CurMd5Thd, nullptr);
    ASSERT_TRUE(waitFor([] { return TAnalyzeThd::activeCount() == 0; }, kLimitMs));
    drainEvents();
    EXPECT_FALSE(published());
    EXPECT_EQ(caption(), kComputing);
    EXPECT_EQ(FileMD5, firstMd5);
}

// A file that cannot be digested (a folder, a FIFO, a device) publishes
// nothing: no all-zero digest shown or offered for copying as if it were the
// file's, and the caption says that no digest is coming instead of promising one.
TEST_F(DigestJobTest, NothingIsPublishedForAFolderAFifoOrADevice) {
    const QString fifo = folder + QStringLiteral("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sub = folder + QStringLiteral("sub");
    ASSERT_TRUE(QDir().mkdir(sub));
    const QString zero = folder + QStringLiteral("zero");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString& path : {sub, fifo, zero, QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(path.toStdString());
        analyze(path);
        ASSERT_NE(MainFrm->CurMd5Thd, nullptr);
        ASSERT_TRUE(MainFrm->CurMd5Thd->wait(60000));
        ASSERT_TRUE(waitFor([] { return TAnalyzeThd::activeCount() == 0; }, kLimitMs));
        drainEvents();
        EXPECT_FALSE(published());
        EXPECT_EQ(caption(), kPrefix + QStringLiteral("无法计算（不是普通文件）"));
        EXPECT_TRUE(FileMD5.isEmpty());
    }
}

// A file that shrinks while it is read: the read comes up short and the
// caption says the file could not be read, with nothing to copy.
TEST_F(DigestJobTest, ReadThatComesUpShortIsReportedNotPublished) {
    const QString good = makeFile(QStringLiteral("good"), "abc");
    analyze(good);
    ASSERT_TRUE(waitFor([&] { return published(); }, kLimitMs));
    const QString before = FileMD5;

    const QString big = makeSparse(QStringLiteral("huge"), qint64(1) << 40);
    analyze(big);
    ASSERT_TRUE(waitFor([&] { return readOffset(big).value_or(0) > 0; }, kLimitMs));
    ASSERT_TRUE(QFile::resize(big, 1 << 20));
    ASSERT_TRUE(MainFrm->CurMd5Thd->wait(60000));
    ASSERT_TRUE(waitFor([] { return TAnalyzeThd::activeCount() == 0; }, kLimitMs));
    drainEvents();
    EXPECT_FALSE(published());
    EXPECT_EQ(caption(), kPrefix + QStringLiteral("无法计算（读取文件失败）"));
    EXPECT_EQ(FileMD5, before); // the last digest stays, but cannot be copied
}

// A failure report of a job that was replaced never reaches the caption.
TEST_F(DigestJobTest, FailureOfAReplacedJobIsDropped) {
    const QString fifo = folder + QStringLiteral("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = makeSparse(QStringLiteral("huge"), qint64(1) << 40);
    analyze(fifo);
    // The first job has ended and its report waits in the queue.
    ASSERT_TRUE(MainFrm->CurMd5Thd->wait(60000));
    analyze(big);
    ASSERT_TRUE(waitFor([] { return TAnalyzeThd::activeCount() == 0; }, kLimitMs));
    drainEvents();
    EXPECT_EQ(caption(), kComputing);
    MainFrm->CancelDigestJob();
}

// Ending the program during a digest of a huge file: the job is cancelled and
// waited for (as the program's end does), the file is closed, and nothing is
// published. A digest that were waited out would not end in any test run.
TEST_F(DigestJobTest, ClosingDuringALongDigestEndsItWithoutPublishing) {
    const QString big = makeSparse(QStringLiteral("huge"), qint64(1) << 40);
    analyze(big);
    ASSERT_TRUE(waitFor(
        [&] { return MainFrm->ProgressBar1->value() > 0 || readOffset(big).value_or(0) > 0; },
        kLimitMs));

    MainFrm->close();
    MainFrm->CancelDigestJob();
    EXPECT_EQ(MainFrm->CurMd5Thd, nullptr);
    EXPECT_FALSE(readOffset(big).has_value());
    drainEvents();
    EXPECT_FALSE(published());
    EXPECT_TRUE(FileMD5.isEmpty());
}

// Destroying the window while its job runs ends the job with it; the job's
// queued reports never reach the freed window (sanitizer builds catch any).
TEST_F(DigestJobTest, DestroyingTheWindowDuringADigestEndsTheJob) {
    const QString big = makeSparse(QStringLiteral("huge"), qint64(1) << 40);
    analyze(big);
    ASSERT_TRUE(waitFor([&] { return readOffset(big).value_or(0) > 0; }, kLimitMs));
    QThread::msleep(50); // reports pile up in the queue meanwhile
    delete MainFrm;
    MainFrm = nullptr;
    EXPECT_FALSE(readOffset(big).has_value());
    drainEvents();
}
