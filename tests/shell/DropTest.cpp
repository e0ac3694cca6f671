// Files, folders and links dropped on the real main window, with the real
// library and package: the drop events go to the window's native window, so
// Qt hands them to whichever widget lies under the drop point.
#include "NativeProcess.h"

#include "digest/md5.h"
#include "platform/NativePath.h"
#include "platform/OpenFileDialog.h"
#include "tests/app/AppFixture.h"
#include "tests/support/TestImages.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTableWidget>
#include <QWindow>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kUntouched = QStringLiteral("untouched");

class DropTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        if (HasFatalFailure())
            return;
        files = QFile::encodeName(dir.path()) + "/files";
        ASSERT_EQ(::mkdir(files.constData(), 0700), 0);
    }

    void TearDown() override {
        AppFixture::TearDown();
        removeTree(files);
    }

    void open(bool autoAnalyze) {
        writeConfig(QByteArray("[General]\r\nAutoAnalyze=") + (autoAnalyze ? "1" : "0") +
                    "\r\nAnalyzeMD5=1\r\nOutMax=5\r\n[Log]\r\nAutoSave=0\r\n");
        createWindows();
        MainFrm->show();
        ASSERT_TRUE(waitFor(
            [] { return MainFrm->windowHandle() && MainFrm->windowHandle()->isExposed(); }));
        MainFrm->Edit1->setText(kUntouched);
        MainFrm->Memo1->setPlainText(kUntouched);
    }

    QByteArray write(const QByteArray& name, const QByteArray& bytes) {
        const QByteArray path = files + '/' + name;
        FILE* f = std::fopen(path.constData(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
            std::fclose(f);
        }
        return path;
    }

    QByteArray link(const QByteArray& target, const QByteArray& name) {
        const QByteArray path = files + '/' + name;
        EXPECT_EQ(::symlink(target.constData(), path.constData()), 0);
        return path;
    }

    // As file managers send them: one percent-encoded file URL a line, and
    // the same as plain text for programs that take only text.
    static QByteArray uriList(const QList<QByteArray>& paths) {
        QByteArray list;
        for (const QByteArray& p : paths)
            list += "file://" + p.toPercentEncoding("/") + "\r\n";
        return list;
    }

    // Enter, move and drop at a point of the given widget; true when the
    // window took the drop.
    bool drop(const QList<QByteArray>& paths, QWidget* over = nullptr) {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), uriList(paths));
        data.setData(QStringLiteral("text/plain"), uriList(paths));
        QWidget* target = over ? over : MainFrm->cxTreeList1->table()->viewport();
        const QPoint pos = target->mapTo(MainFrm, target->rect().center());
        QWindow* window = MainFrm->windowHandle();
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QDropEvent dropped(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &dropped);
        return dropped.isAccepted();
    }

    // The drop is handled once the drag has ended: serve the queue.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(waitFor([] { return TAnalyzeThd::activeCount() == 0; }));
    }

    void expectNothingHappened() {
        EXPECT_EQ(MainFrm->Edit1->text(), kUntouched);
        EXPECT_EQ(MainFrm->Memo1->toPlainText(), kUntouched);
        EXPECT_EQ(MainFrm->cxTreeList1->rowCount(), 0);
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }

    // The file was analysed and digested under this path field text.
    void expectAnalysed(const QByteArray& shown, const QByteArray& content) {
        ASSERT_EQ(pathToNative(MainFrm->Edit1->text()), shown);
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
        EXPECT_TRUE(MainFrm->Memo1->toPlainText().contains(QStringLiteral("分析完成！")))
            << MainFrm->Memo1->toPlainText().toStdString();
        ASSERT_GT(MainFrm->cxTreeList1->rowCount(), 0);
        EXPECT_TRUE(MainFrm->cxTreeList1->cell(0, ResultTable::Extension)
                        .contains(QLatin1String("PNG"), Qt::CaseInsensitive));
        const QString digest =
            QStringLiteral("文件的MD5值：") +
            QString::fromStdString(DigestToHex(MD5Of(content.constData(), size_t(content.size()))));
        EXPECT_TRUE(waitFor([&] { return MainFrm->cxTreeList1->bandCaption() == digest; }))
            << MainFrm->cxTreeList1->bandCaption().toStdString();
    }

    QByteArray files;
};

TEST_F(DropTest, OneFileIsAnalysedWhateverAutoAnalyzeSays) {
    for (const bool autoAnalyze : {true, false}) {
        SCOPED_TRACE(autoAnalyze ? "AutoAnalyze on" : "AutoAnalyze off");
        open(autoAnalyze);
        const QByteArray png = pngBytes();
        const QByteArray file = write("picture one.png", png);
        // Over the path field too: the drop is the window's, not the field's text.
        EXPECT_TRUE(drop({file}, MainFrm->Edit1));
        settle();
        expectAnalysed(file, png);
        destroyWindows();
        boxes.clear();
    }
}

TEST_F(DropTest, LogPanelUnfoldedTakesNoDropOfItsOwn) {
    open(true);
    MainFrm->SpeedButton1Click(); // unfold: the log panel shows
    ASSERT_TRUE(MainFrm->Memo1->isVisible());
    const QByteArray png = pngBytes();
    const QByteArray file = write("over the log.png", png);
    EXPECT_TRUE(drop({file}, MainFrm->Memo1->viewport()));
    settle();
    expectAnalysed(file, png);
}

// Not a drop, but the same names through the Open command: the dialog decodes
// names that are not UTF-8 with losses, and the file it meant is found.
TEST_F(DropTest, OpenDialogsLossyNameFindsTheFile) {
    open(true);
    const QByteArray png = pngBytes();
    const QByteArray file = write("\xB2\xE2\xCA\xD4 opened.png", png);
    setOpenFileAnswerer([&] { return QString::fromUtf8(file); });
    MainFrm->Button1Click();
    setOpenFileAnswerer({});
    settle();
    expectAnalysed(file, png);
}

TEST_F(DropTest, SeveralFilesOrAFolderDoNothing) {
    open(true);
    const QByteArray a = write("a.png", pngBytes());
    const QByteArray b = write("b.png", pngBytes());
    drop({a, b});
    settle();
    expectNothingHappened();

    ASSERT_EQ(::mkdir((files + "/folder").constData(), 0700), 0);
    drop({files + "/folder"});
    settle();
    expectNothingHappened();
    // A folder that cannot be entered or read is a folder all the same.
    ASSERT_EQ(::mkdir((files + "/locked").constData(), 0), 0);
    drop({files + "/locked"});
    settle();
    expectNothingHappened();
    ::chmod((files + "/locked").constData(), 0700);
}

TEST_F(DropTest, LinksAreResolvedOneLevel) {
    open(true);
    const QByteArray png = pngBytes();
    const QByteArray file = write("target.png", png);
    ASSERT_EQ(::mkdir((files + "/folder").constData(), 0700), 0);

    // A link to a folder is ignored as a folder.
    drop({link(files + "/folder", "to folder")});
    settle();
    expectNothingHappened();

    // A link to a file, written relative to its own folder: the path field
    // shows the target, and the target is analysed.
    drop({link("target.png", "to file")});
    settle();
    expectAnalysed(file, png);
}

TEST_F(DropTest, DanglingLinkBringsTheAnalyzeCommandsOwnMessage) {
    open(true);
    const QByteArray gone = files + "/gone.png";
    drop({link(gone, "dangling")});
    settle();
    EXPECT_EQ(pathToNative(MainFrm->Edit1->text()), gone);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("找不到此文件！"));
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(MainFrm->Memo1->toPlainText(), kUntouched);
}

TEST_F(DropTest, FileWhoseNameIsNotUtf8IsAnalysed) {
    open(false);
    const QByteArray png = pngBytes();
    // "测试图片" in GBK, as names from Windows archives arrive.
    const QByteArray file = write("\xB2\xE2\xCA\xD4\xCD\xBC\xC6\xAC.png", png);
    EXPECT_TRUE(drop({file}));
    settle();
    expectAnalysed(file, png);
    // A link whose target's name is not UTF-8 either.
    MainFrm->Edit1->setText(kUntouched);
    drop({link(file, "\xC1\xB4\xBD\xD3")});
    settle();
    expectAnalysed(file, png);
}

TEST_F(DropTest, WindowRefusesWhatIsNoLocalFile) {
    open(true);
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/picture.png"))});
    const QPoint pos = MainFrm->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(MainFrm->windowHandle(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent dropped(pos, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(MainFrm, &dropped);
    EXPECT_FALSE(dropped.isAccepted());
    settle();
    expectNothingHappened();
}

} // namespace
