#pragma once
// A program folder of its own for each test with a generated definitions
// package, the program's windows, a test HTTP server named in config.ini as
// both hosts, recorded message boxes and opened addresses, short time-outs.
#include "TestHttpServer.h"
#include "app/About.h"
#include "app/Main.h"
#include "identify/AnalyzeThd.h"
#include "online/DBUpdate.h"
#include "online/DBUpdateThd.h"
#include "online/HttpGet.h"
#include "online/VerCHKThd.h"
#include "platform/Opener.h"
#include "platform/ProgramFolder.h"
#include "platform/Today.h"
#include "settings/Config.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestFiles.h"
#include <QLineEdit>

#include <QTemporaryDir>
#include <gtest/gtest.h>

// The bytes of a package of count generated definitions; definition i is
// "Generated type i" and matches files that start with "QG<i>;".
QByteArray generatedPackage(int count);

// Runs `quarvex-defs publish` on package bytes; the page and the archive.
struct PublishedSite {
    QByteArray page;
    QByteArray archive;
};
PublishedSite publishPackage(const QByteArray& package);

// A ZIP archive holding the given entries, each with its Unix mode, deflated
// or stored as they are.
struct ZipEntry {
    QByteArray name;
    QByteArray content;
    unsigned mode = 0100644;
};
QByteArray zipArchive(const QList<ZipEntry>& entries, bool stored = false);

inline bool noOnlineJobs() {
    return TDBUpdateThd::activeCount() == 0 && TVerCHKThd::activeCount() == 0 &&
           TAnalyzeThd::activeCount() == 0;
}

class OnlineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // config.ini: the host under test on the test server, the other one on a
    // port where nothing listens, then extra lines.
    enum class Serve { Definitions, Versions };
    void writeConfig(Serve serve, const QByteArray& extra);
    void usePackage(int definitions);
    void createWindows() { createProgramWindows(); }
    void destroyWindows();
    void waitForJobs() { ASSERT_TRUE(waitFor(noOnlineJobs)); }

    QString path(const char* name) const { return folder + QString::fromUtf8(name); }

    QTemporaryDir dir;
    QString folder;
    QStringList opened;
    MessageBoxRecorder boxes;
    TestHttpServer server;
};
