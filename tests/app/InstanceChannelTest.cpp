// The single-instance channel inside one process: the lock, the framing of a
// handed-over path, and a hand-off served while a modal dialog is open.
#include "AppFixture.h"

#include "platform/InstanceChannel.h"

#include <QDataStream>
#include <QEventLoop>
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

// A later start that ends while the first instance is still serving its path
// (the Analyze command's message box is open): its socket goes away inside
// the box's event loop, and the first instance goes on running and serving.
TEST_F(InstanceChannelTest, SenderThatEndsWhileItsPathIsServedLeavesTheReceiverRunning) {
    InstanceChannel channel(folder);
    ASSERT_TRUE(channel.claim());
    auto sender = std::make_unique<QLocalSocket>();
    bool socketGone = false;
    QStringList received;
    ASSERT_TRUE(channel.listen([&](const QString& path) {
        received << path;
        if (received.size() > 1)
            return;
        // What a message box does: an event loop of its own, here until the
        // sender has gone and the socket it used with it.
        QEventLoop box;
        for (QLocalSocket* s : channel.findChildren<QLocalSocket*>())
            QObject::connect(s, &QObject::destroyed, &box, [&] {
                socketGone = true;
                box.quit();
            });
        QTimer::singleShot(0, &box, [&] { sender->abort(); });
        QTimer::singleShot(10000, &box, &QEventLoop::quit);
        box.exec();
    }));

    const QByteArray path = QByteArray("/no/such/typo.png");
    sender->connectToServer(instanceNames(folder).serverName);
    ASSERT_TRUE(sender->waitForConnected(2000));
    // The path arrives on a connection already taken, as from a real later start.
    ASSERT_TRUE(waitFor([&] { return !channel.findChildren<QLocalSocket*>().isEmpty(); }));
    sender->write(header(quint32(path.size())) + path);
    sender->flush();
    ASSERT_TRUE(waitFor([&] { return !received.isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return socketGone; }));
    // Let everything that was under way finish, then serve the next start.
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(sendFromThread(QStringLiteral("/next.png")));
    EXPECT_EQ(received, (QStringList{QString::fromUtf8(path), QStringLiteral("/next.png")}));
}

// The handler may open a message box; it runs once the socket's signal that
// brought the path has returned, never inside it, so nothing the box's event
// loop does to the socket can pull the socket out from under that signal.
TEST_F(InstanceChannelTest, HandedOverPathIsServedAfterTheSocketSignalHasReturned) {
    InstanceChannel channel(folder);
    ASSERT_TRUE(channel.claim());
    QStringList received;
    ASSERT_TRUE(channel.listen([&](const QString& path) { received << path; }));
    QLocalSocket sender;
    sender.connectToServer(instanceNames(folder).serverName);
    ASSERT_TRUE(sender.waitForConnected(2000));
    ASSERT_TRUE(waitFor([&] { return !channel.findChildren<QLocalSocket*>().isEmpty(); }));
    QLocalSocket* served = channel.findChildren<QLocalSocket*>().constFirst();
    // Connected after the channel's own slot, so it runs at the end of the
    // same signal.
    int servedInsideSignal = -1;
    QObject probe;
    QObject::connect(served, &QLocalSocket::readyRead, &probe,
                     [&] { servedInsideSignal = int(received.size()); });

    const QByteArray path = "/tmp/x.png";
    sender.write(header(quint32(path.size())) + path);
    sender.flush();
    ASSERT_TRUE(waitFor([&] { return !received.isEmpty(); }));
    EXPECT_EQ(servedInsideSignal, 0);
    ASSERT_TRUE(
        waitFor([&] { return sender.bytesAvailable() > 0 || sender.waitForReadyRead(10); }));
    EXPECT_EQ(sender.read(1), QByteArray("1"));
}
