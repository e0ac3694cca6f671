// File names as bytes: the escape that carries bytes which are not UTF-8
// through text and back, file URLs, links and the open dialog's lossy names.
#include "NativeProcess.h"

#include "platform/NativePath.h"
#include "shell/untDrag.h"

#include <QFile>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString escaped(std::initializer_list<char16_t> units) {
    QString s;
    for (char16_t u : units)
        s.append(QChar(u));
    return s;
}

TEST(NativePathTest, DecodesValidUtf8AsTextAndEscapesEveryOtherByte) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"plain/ascii", QStringLiteral("plain/ascii")},
        {"\xE4\xB8\xAD\xE6\x96\x87", QStringLiteral("中文")},
        {"\xF0\x9F\x98\x80", QStringLiteral("😀")}, // outside the BMP: a surrogate pair
        // GBK "测试": lead bytes that happen to form no UTF-8.
        {"\xB2\xE2\xCA\xD4", escaped({0xDCB2, 0xDCE2, 0xDCCA, 0xDCD4})},
        // A cut sequence, then a valid one right after it.
        {"\xE4\xB8"
         "a\xC3\xA9",
         escaped({0xDCE4, 0xDCB8, 'a', 0xE9})},
        // Overlong forms, an encoded surrogate and a code point past U+10FFFF.
        {"\xC0\xAF", escaped({0xDCC0, 0xDCAF})},
        {"\xE0\x80\xAF", escaped({0xDCE0, 0xDC80, 0xDCAF})},
        {"\xED\xB2\xB2", escaped({0xDCED, 0xDCB2, 0xDCB2})},
        {"\xF4\x90\x80\x80", escaped({0xDCF4, 0xDC90, 0xDC80, 0xDC80})},
        {"\xFF\xFE", escaped({0xDCFF, 0xDCFE})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(pathFromNative(c.bytes), c.text);
        EXPECT_EQ(pathToNative(c.text), c.bytes);
    }
    // Lone surrogates the decoder never makes still encode to something.
    EXPECT_EQ(pathToNative(escaped({'a', 0xD800, 'b', 0xDC10})), QByteArray("a\xEF\xBF\xBD"
                                                                            "b\xEF\xBF\xBD"));
}

TEST(NativePathTest, EveryByteStringComesBackUnchanged) {
    QRandomGenerator random(20261217);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes(int(random.bounded(1, 24)), '\0');
        for (char& b : bytes) {
            // Mostly high bytes, where UTF-8's rules live; never NUL.
            const quint32 r = random.bounded(10);
            b = char(r < 7 ? random.bounded(0x80, 0x100) : random.bounded(1, 0x80));
        }
        const QString text = pathFromNative(bytes);
        ASSERT_EQ(pathToNative(text), bytes) << bytes.toHex().toStdString();
        // Valid UTF-8 decodes exactly as Qt decodes it.
        if (QString::fromUtf8(bytes).toUtf8() == bytes) {
            ASSERT_EQ(text, QString::fromUtf8(bytes)) << bytes.toHex().toStdString();
        }
    }
}

TEST(NativePathTest, FileUrlsKeepEveryByte) {
    const QByteArray raw = "/tmp/\xB2\xE2 100% #1?.txt";
    const QString path = pathFromNative(raw);
    const QUrl url = fileUrlFromPath(path);
    EXPECT_EQ(url.scheme(), QStringLiteral("file"));
    EXPECT_EQ(pathToNative(pathFromFileUrl(url)), raw);
    // As file managers write them into a drop or a command line.
    EXPECT_EQ(pathToNative(
                  pathFromFileUrl(QUrl::fromEncoded("file:///tmp/%B2%E2%20100%25%20%231%3F.txt"))),
              raw);
    EXPECT_EQ(pathToNative(pathFromFileUrl(
                  QUrl::fromEncoded("file://localhost/tmp/%B2%E2%20100%25%20%231%3F.txt"))),
              raw);
    // Other hosts and schemes name no local file.
    EXPECT_EQ(pathFromFileUrl(QUrl::fromEncoded("file://elsewhere/tmp/x")), QString());
    EXPECT_EQ(pathFromFileUrl(QUrl::fromEncoded("http://example.org/x")), QString());

    // The command line takes a URL as the file it names, any other text as a path.
    EXPECT_EQ(pathToNative(pathFromArgument("file:///tmp/%B2%E2%20100%25%20%231%3F.txt")), raw);
    EXPECT_EQ(pathToNative(pathFromArgument(raw)), raw);
    EXPECT_EQ(pathFromArgument("relative/file:x"), QStringLiteral("relative/file:x"));
    EXPECT_EQ(pathFromArgument("file:"), QStringLiteral("file:"));
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = QFile::encodeName(dir.path());
    }
    void TearDown() override { removeTree(base); }
    QByteArray touch(const QByteArray& name) {
        const QByteArray path = base + '/' + name;
        FILE* f = std::fopen(path.constData(), "wb");
        EXPECT_NE(f, nullptr);
        if (f)
            std::fclose(f);
        return path;
    }
    QTemporaryDir dir;
    QByteArray base;
};

TEST_F(LinkTest, ResolvesOneLevelWhateverTheTargetsLength) {
    const QByteArray target = touch("\xB2\xE2 target");
    // An absolute target, a relative one, a link to a link, and a target far
    // longer than 255 bytes.
    ASSERT_EQ(::symlink(target.constData(), (base + "/abs").constData()), 0);
    ASSERT_EQ(::symlink("./\xB2\xE2 target", (base + "/rel").constData()), 0);
    ASSERT_EQ(::symlink((base + "/abs").constData(), (base + "/twice").constData()), 0);
    const QByteArray longTarget = "/no/such/" + QByteArray(600, 'x');
    ASSERT_EQ(::symlink(longTarget.constData(), (base + "/long").constData()), 0);

    EXPECT_EQ(pathToNative(ResolveShortcut(pathFromNative(base + "/abs"))), target);
    EXPECT_EQ(pathToNative(ResolveShortcut(pathFromNative(base + "/rel"))), target);
    EXPECT_EQ(pathToNative(ResolveShortcut(pathFromNative(base + "/twice"))), base + "/abs");
    EXPECT_EQ(pathToNative(ResolveShortcut(pathFromNative(base + "/long"))), longTarget);
    EXPECT_EQ(ResolveShortcut(pathFromNative(target)), QString()); // no link
    EXPECT_EQ(ResolveShortcut(pathFromNative(base + "/missing")), QString());

    EXPECT_TRUE(nativeExists(pathFromNative(target)));
    EXPECT_TRUE(nativeIsSymLink(pathFromNative(base + "/abs")));
    EXPECT_FALSE(nativeIsSymLink(pathFromNative(target)));
    EXPECT_FALSE(nativeExists(pathFromNative(base + "/long")));
    EXPECT_TRUE(nativeIsDirectory(pathFromNative(base)));
}

TEST_F(LinkTest, DropNamesComeFromTheUrlsBytes) {
    const QByteArray file = touch("\xB2\xE2 dropped.bin");
    ASSERT_EQ(::symlink(file.constData(), (base + "/link").constData()), 0);
    QMimeData drop;
    // As a file manager sends them: percent-encoded bytes in text/uri-list.
    drop.setData(QStringLiteral("text/uri-list"), "file://" + file.toPercentEncoding("/") +
                                                      "\r\nfile://" + base.toPercentEncoding("/") +
                                                      "/link\r\n");
    EXPECT_EQ(DropFileCount(&drop), 2);
    EXPECT_TRUE(DropHoldsOnlyLocalFiles(&drop));
    EXPECT_EQ(pathToNative(DropFileName(&drop, 1)), file);
    EXPECT_EQ(pathToNative(DropFileName(&drop, 2)), file); // the link's target
    EXPECT_EQ(DropFileName(&drop, 0), QString());
    EXPECT_EQ(DropFileName(&drop, 3), QString());

    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.png"))});
    EXPECT_EQ(DropFileCount(&web), 1);
    EXPECT_FALSE(DropHoldsOnlyLocalFiles(&web));
    QMimeData text;
    text.setText(QStringLiteral("/etc/passwd"));
    EXPECT_EQ(DropFileCount(&text), 0);
    EXPECT_FALSE(DropHoldsOnlyLocalFiles(&text));
}

TEST_F(LinkTest, RecoversTheFileBehindALossyName) {
    ASSERT_EQ(::mkdir((base + "/\xB2\xE2 folder").constData(), 0700), 0);
    const QByteArray file = touch("\xB2\xE2 folder/\xCA\xD4.txt");
    // What a dialog that decodes with U+FFFD returns for it.
    const QString lossy = QString::fromUtf8(file);
    ASSERT_NE(pathToNative(lossy), file);
    EXPECT_EQ(pathToNative(recoverNativePath(lossy)), file);

    // Two names that decode alike: nothing is guessed.
    touch("\xB2\xE2 folder/\xCB\xD5.txt");
    EXPECT_EQ(recoverNativePath(lossy), lossy);
    // Paths that exist, or that name nothing, come back as they are.
    const QString plain = QString::fromUtf8(touch("plain.txt"));
    EXPECT_EQ(recoverNativePath(plain), plain);
    EXPECT_EQ(recoverNativePath(QStringLiteral("/no/such/file")), QStringLiteral("/no/such/file"));
}

} // namespace
