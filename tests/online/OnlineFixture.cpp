/*
 * Builds the inputs the online tests serve and the per-test program folder they run in.
 * Definitions packages come from the QUARVEX_DEFS tool's `build` command, cached per definition
 * count, and `publish` turns a package into the page and archive a download site would hold. ZIP
 * archives are written with libzip. SetUp points the program folder, the address opener and the
 * online time-outs at the fixture. TearDown waits for the update, version-check and analysis
 * threads to finish before it destroys the windows and resets those settings.
 */
#include "OnlineFixture.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <zip.h>

QByteArray generatedPackage(int count) {
    // Kept for the whole test process, so each count runs the tool once and later calls return the
    // stored bytes.
    static QHash<int, QByteArray> built;
    if (built.contains(count))
        return built.value(count);
    QTemporaryDir work;
    QDir().mkpath(work.path() + QStringLiteral("/src"));
    QByteArray source;
    // For count 2 this writes definitions 0 and 1, each a block such as `type = Generated type 0`
    // ending with `at 0 = "QG0;"`.
    for (int i = 0; i < count; ++i)
        source += "type = Generated type " + QByteArray::number(i) +
                  "\next = G\nmime = application/x-generated\nat 0 = \"QG" + QByteArray::number(i) +
                  ";\"\n";
    writeFile(work.path() + QStringLiteral("/src/generated.qdef"), source);
    QProcess p;
    p.start(QStringLiteral(QUARVEX_DEFS),
            {QStringLiteral("build"), QStringLiteral("--src"), work.path() + QStringLiteral("/src"),
             QStringLiteral("--out"), work.path() + QStringLiteral("/defs.qpk")});
    // Waits up to 60 s. These are EXPECT checks, so a failed build is reported and the bytes read
    // so far are still returned.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    const QByteArray bytes = readFile(work.path() + QStringLiteral("/defs.qpk"));
    EXPECT_FALSE(bytes.isEmpty());
    built.insert(count, bytes);
    return bytes;
}

// The temporary folder is removed on return, so both outputs are read into memory before that.
PublishedSite publishPackage(const QByteArray& package) {
    QTemporaryDir work;
    const QString qpk = work.path() + QStringLiteral("/defs.qpk");
    writeFile(qpk, package);
    QProcess p;
    p.start(QStringLiteral(QUARVEX_DEFS),
            {QStringLiteral("publish"), work.path() + QStringLiteral("/site"),
             QStringLiteral("--package"), qpk});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return {readFile(work.path() + QStringLiteral("/site/soft-trid-e.html")),
            readFile(work.path() + QStringLiteral("/site/download/triddefs.zip"))};
}

QByteArray zipArchive(const QList<ZipEntry>& entries, bool stored) {
    QTemporaryDir work;
    const QByteArray path = QFile::encodeName(work.path() + QStringLiteral("/a.zip"));
    int error = 0;
    zip_t* zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    if (!zip)
        return {};
    for (const ZipEntry& e : entries) {
        // With freep 0, libzip does not take the buffers over and reads them only at zip_close, so
        // the entries must outlive that call, which the caller's list does.
        zip_source_t* src = zip_source_buffer(zip, e.content.constData(), e.content.size(), 0);
        const zip_int64_t index = zip_file_add(zip, e.name.constData(), src, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0) << e.name.constData();
        if (stored)
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
        // The Unix mode goes in the upper 16 bits of the external attributes, so the default
        // 0100644 is written as 0100644 << 16.
        zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(e.mode) << 16);
    }
    EXPECT_EQ(zip_close(zip), 0);
    return readFile(QString::fromLocal8Bit(path));
}

void OnlineFixture::SetUp() {
    ASSERT_TRUE(dir.isValid());
    // The trailing slash lets path() join a bare file name onto the folder.
    folder = dir.path() + QLatin1Char('/');
    setProgramFolder(folder);
    // Addresses are only recorded in `opened`, so tests can check what would have been launched.
    setOpener([this](const QString& target) { opened.append(target); });
    // Long enough for a loaded machine, short enough to wait out in a test.
    setOnlineTimeouts(HttpTimeouts{5000, 2000});
}

void OnlineFixture::TearDown() {
    // Background jobs are allowed to finish first, while the windows and settings they may use
    // still exist.
    waitFor(noOnlineJobs);
    destroyWindows();
    setOnlineTimeouts({});
    setToday(0);
    setOpener({});
    setProgramFolder(QString());
}

// With Serve::Definitions, DefsHost points at this server and VerHost at a closed port;
// Serve::Versions swaps them. `extra` is appended as given and must carry its own line endings.
void OnlineFixture::writeConfig(Serve serve, const QByteArray& extra) {
    const QByteArray served = server.hostSetting().toLatin1();
    const QByteArray nowhere = "127.0.0.1:" + QByteArray::number(TestHttpServer::closedPort());
    const bool defs = serve == Serve::Definitions;
    writeFile(path("config.ini"), "[Online]\r\nDefsHost=" + (defs ? served : nowhere) +
                                      "\r\nVerHost=" + (defs ? nowhere : served) + "\r\n" + extra);
}

void OnlineFixture::usePackage(int definitions) {
    writeFile(path("defs.qpk"), generatedPackage(definitions));
}

void OnlineFixture::destroyWindows() {
    delete MainFrm; // owns the dialogs
    MainFrm = nullptr;
    // Cleared after the delete, so nothing later reaches dialogs that went with MainFrm.
    ConfigFrm = nullptr;
    AboutFrm = nullptr;
}
