// The single-instance channel inside one process: the lock, the framing of a
// handed-over path, and a hand-off served while a modal dialog is open.
#include "AppFixture.h"

#include "platform/InstanceChannel.h"

#include <QDataStream>
#include <QLocalSocket>
#include <QTimer>
#include <atomic>

namespace {

class InstanceChannelTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        if (HasFatalFailure())
            return;
        writeConfig("[General]\r\nAutoAnalyze=0\r\nAnalyzeMD5=0\r\n[Log]\r\nAutoSave=0\r\n");
        createWindows();
    }

    // Sends on a worker thread, since the receiver must keep serving events.
    bool sendFromThread(const QString& path) {
        std::atomic<bool> done{false}, taken{false};
        QThread* sender = QThread::create([&] {
            taken = sendPathToFirstInstance(folder, path, 5000);
            done = true;
        });
        sender->start();
        EXPECT_TRUE(waitFor([&] { return done.load(); }));
        sender->wait();
        delete sender;
        return taken;
    }
};

QByteArray header(quint32 length) {
    QByteArray out;
    QDataStream(&out, QIODevice::WriteOnly) << length;
    return out;
}

} // namespace

TEST_F(InstanceChannelTest, OnlyOneClaimPerFolderUntilReleased) {
    auto first = std::make_unique<InstanceChannel>(folder);
    InstanceChannel second(folder);
    InstanceChannel elsewhere(folder + QStringLiteral("other/"));
    EXPECT_TRUE(first->claim());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(elsewhere.claim()); // another installation is another program
    first.reset();
    EXPECT_TRUE(second.claim());
}

TEST_F(InstanceChannelTest, HandOffIsServedWhileTheSettingsDialogIsOpen) {
    InstanceChannel channel(folder);
    ASSERT_TRUE(channel.claim());
    ASSERT_TRUE(channel.listen([](const QString& path) { MainFrm->AnalyzeFileMessage(path); }));
    const QString file = folder + QStringLiteral("sent.png");
    writeFile(file, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0'));

    bool taken = false;
    QTimer::singleShot(0, ConfigFrm, [&] {
        taken = sendFromThread(file);
        waitFor([] { return TAnalyzeThd::activeCount() == 0; });
        ConfigFrm->reject();
    });
    ConfigFrm->exec();
    EXPECT_TRUE(taken);
    EXPECT_EQ(MainFrm->Edit1->text(), file); // AutoAnalyze off plays no part
    EXPECT_TRUE(MainFrm->Memo1->toPlainText().endsWith(QStringLiteral("分析完成！")));
}

TEST_F(InstanceChannelTest, BlankPathIsTakenButIgnored) {
    InstanceChannel channel(folder);
    ASSERT_TRUE(channel.claim());
    ASSERT_TRUE(channel.listen([](const QString& path) { MainFrm->AnalyzeFileMessage(path); }));
    MainFrm->Edit1->setText(QStringLiteral("kept"));
    EXPECT_TRUE(sendFromThread(QStringLiteral("  \t ")));
    EXPECT_EQ(MainFrm->Edit1->text(), QStringLiteral("kept"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(InstanceChannelTest, FramesInPiecesArriveWholeAndOversizeOnesAreRefused) {
    InstanceChannel channel(folder);
    ASSERT_TRUE(channel.claim());
    QStringList received;
    ASSERT_TRUE(channel.listen([&](const QString& path) { received << path; }));
    const InstanceNames names = instanceNames(folder);

    // A sender claiming far more than any path: dropped, connection closed.
    QLocalSocket greedy;
    greedy.connectToServer(names.serverName);
    ASSERT_TRUE(greedy.waitForConnected(2000));
    greedy.write(header(100u * 1024 * 1024));
    greedy.flush();
    EXPECT_TRUE(waitFor([&] { return greedy.state() == QLocalSocket::UnconnectedState; }));

    // A long path written in two pieces.
    QString path = folder;
    while (path.toUtf8().size() < 3000)
        path += QStringLiteral("目录/");
    const QByteArray bytes = path.toUtf8();
    QLocalSocket slow;
    slow.connectToServer(names.serverName);
    ASSERT_TRUE(slow.waitForConnected(2000));
    slow.write(header(quint32(bytes.size())) + bytes.left(100));
    slow.flush();
    waitFor([] { return false; }, 100);
    EXPECT_TRUE(received.isEmpty());
    slow.write(bytes.mid(100));
    slow.flush();
    ASSERT_TRUE(waitFor([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList{path});
    EXPECT_TRUE(waitFor([&] { return slow.bytesAvailable() > 0 || slow.waitForReadyRead(10); }));
    EXPECT_EQ(slow.read(1), QByteArray("1"));
}
