#pragma once
// A program folder of its own for each test, holding a copy of the built
// definitions package, with the three windows created in their start order.
#include "app/About.h"
#include "app/Main.h"
#include "app/ResultTable.h"
#include "identify/AnalyzeThd.h"
#include "platform/Opener.h"
#include "platform/ProgramFolder.h"
#include "settings/Config.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestFiles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

inline QString builtFile(const char* name) {
    return QStringLiteral(QUARVEX_BIN_DIR "/") + QString::fromLatin1(name);
}

// A copy of the built program in folder, made here, for tests that start
// real processes. AutoSave on and the daily check off, so every analysis
// lands in log.txt; AutoAnalyze off, since the command line and a hand-off
// analyse anyway.
inline void makeProgramCopy(const QString& folder) {
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"quarvex", "libtridlib.so", "defs.qpk"})
        ASSERT_TRUE(QFile::copy(builtFile(name), folder + QString::fromLatin1(name))) << name;
    QFile::setPermissions(folder + QStringLiteral("quarvex"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFile(folder + QStringLiteral("config.ini"),
              "[General]\r\nAutoAnalyze=0\r\n[Log]\r\nAutoSave=1\r\nMaxSize=1024\r\n[Ver]"
              "\r\nVerCHK=0\r\n");
}

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        ASSERT_TRUE(QFile::copy(builtFile("defs.qpk"), folder + QStringLiteral("defs.qpk")));
        setProgramFolder(folder);
        setOpener([this](const QString& target) { opened.append(target); });
    }

    void TearDown() override {
        waitFor([] { return TAnalyzeThd::activeCount() == 0; });
        destroyWindows();
        setOpener({});
        setProgramFolder(QString());
    }

    // config.ini lines, written before the windows are created.
    void writeConfig(const QByteArray& text) {
        writeFile(folder + QStringLiteral("config.ini"), text);
    }

    void createWindows() { createProgramWindows(); }

    void destroyWindows() {
        delete MainFrm; // owns the two dialogs
        MainFrm = nullptr;
        ConfigFrm = nullptr;
        AboutFrm = nullptr;
    }

    // Runs the Analyze command on path and waits until its job has ended.
    void analyze(const QString& path) {
        MainFrm->Edit1->setText(path);
        MainFrm->Button2Click();
        ASSERT_TRUE(waitFor([] { return TAnalyzeThd::activeCount() == 0; }));
    }

    QStringList memoLines() const { return MainFrm->Memo1->toPlainText().split(QLatin1Char('\n')); }

    QTemporaryDir dir;
    QString folder;
    QStringList opened;
    MessageBoxRecorder boxes;
};
