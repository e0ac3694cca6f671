// The version check: the daily rule at the first show, the menu item, and
// the version file served by a real HTTP server on 127.0.0.1.
#include "OnlineFixture.h"

#include "platform/Profile.h"

#include <QAction>
#include <QTest>
#include <QTimer>

namespace {

// Flag value that every recorded question box must carry; questions() checks it on each box.
constexpr unsigned kQuestionFlags = 0x3024;
// Path on the test server that the check requests; versionRequests() counts hits on exactly this
// path.
const QByteArray kVersionPath = "/projects/VerCHK.xml";

// Builds one Item element with its four text fields in the order Name, URL, Update, Ver; the
// values go in raw, so callers can pass markup or an empty string.
QByteArray item(const QByteArray& name, const QByteArray& update, const QByteArray& ver,
                const QByteArray& url) {
    return "<Item><Name>" + name + "</Name><URL>" + url + "</URL><Update>" + update +
           "</Update><Ver>" + ver + "</Ver></Item>";
}

// Wraps the items in an XML declaration and the Soft/VerCHK elements, the layout the tests treat
// as the normal file.
QByteArray versionFile(const QByteArray& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Soft><VerCHK>" + items +
           "</VerCHK></Soft>\n";
}

class VerCHKTest : public OnlineFixture {
protected:
    // Returns right after the fixture's SetUp if that failed fatally, so the later steps never run
    // on a half-built fixture; day 46000 is today in every test here, and the daily-rule cases
    // place their stored dates around it.
    void SetUp() override {
        OnlineFixture::SetUp();
        if (HasFatalFailure())
            return;
        usePackage(2);
        setToday(46000);
    }

    // Answers the version path with the given body as text/xml; the table-driven tests call it
    // again for each case, so each check reads that case's file.
    void serveVersionFile(const QByteArray& xml) {
        server.route(kVersionPath, TestResponse::ok(xml, true, "Content-Type: text/xml\r\n"));
    }

    // Counts every request to the version path since the server started, so tests compare the
    // difference against a count taken before.
    int versionRequests() const { return int(server.requestedPaths().count(kVersionPath)); }

    // Runs the menu item's check and waits for it; the item is off meanwhile.
    void checkNow() {
        ASSERT_TRUE(MainFrm->N9->isEnabled());
        MainFrm->N9->trigger();
        // Lets the background check finish before the enabled state and the recorded boxes are
        // read.
        waitForJobs();
        EXPECT_TRUE(MainFrm->N9->isEnabled());
    }

    void showMainWindow() {
        MainFrm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainFrm));
        // The daily check starts with the first-show steps, so the test waits for them to report
        // done and then lets the check itself finish.
        ASSERT_TRUE(waitFor([] { return MainFrm->firstShowStepsDone(); }));
        waitForJobs();
    }

    // Reads Ver/CHKDate from the test folder's config.ini and gives -1 when no date is stored, the
    // same -1 the cases use for "none".
    int storedCheckDate() const {
        return readProfileDate(QStringLiteral("Ver"), QStringLiteral("CHKDate"), -1,
                               path("config.ini"));
    }

    // Collects the texts of all recorded boxes, checking on the way that each is an update
    // question with the expected caption and flags.
    QStringList questions() const {
        QStringList out;
        for (const RecordedBox& b : boxes.boxes()) {
            EXPECT_EQ(b.caption, QStringLiteral("更新提示"));
            EXPECT_EQ(b.flags, kQuestionFlags);
            out << b.text;
        }
        return out;
    }
};

// Expected question text for a version string; with an empty version nothing stands between the
// two halves, as OnlyWebAddressesAreOpened expects.
QString ask(const char* ver) {
    return QStringLiteral("发现最新版本：") + QString::fromUtf8(ver) +
           QStringLiteral("，是否要进行升级？");
}

} // namespace

TEST_F(VerCHKTest, DailyRuleAtTheFirstShow) {
    serveVersionFile(versionFile(item("Quarvex", "2009070701", "2.1", "http://example.org/")));
    // A missing VerCHK behaves like VerCHK=1; a check stores today's date, 46000, while with
    // VerCHK=0 no request is made and the stored date stays as it was, -1 when there was none.
    const struct {
        const char* name;
        QByteArray ver; // the section Ver, before CHKDate
        int lastCheck;  // -1: no CHKDate
        bool checks;
        int storedAfter; // -1: still none
    } cases[] = {
        {"never checked", "", -1, true, 46000},
        {"checked yesterday", "", 45999, true, 46000},
        {"checked today", "", 46000, false, 46000},
        {"setting on", "VerCHK=1\r\n", 45000, true, 46000},
        {"setting off, never checked", "VerCHK=0\r\n", -1, false, -1},
        {"setting off, checked long ago", "VerCHK=0\r\n", 45000, false, 45000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's Ver section text is written first; CHKDate is then added to it only when the
        // case has a last check.
        writeConfig(Serve::Versions, "[Ver]\r\n" + c.ver);
        if (c.lastCheck >= 0)
            writeProfileDate(QStringLiteral("Ver"), QStringLiteral("CHKDate"), c.lastCheck,
                             path("config.ini"));
        const int before = versionRequests();
        createWindows();
        EXPECT_EQ(versionRequests(), before); // nothing before the first show
        showMainWindow();
        // For "checked yesterday" 45999 is before 46000, so one request is made; for "checked
        // today" the stored 46000 equals today, so none is.
        EXPECT_EQ(versionRequests() - before, c.checks ? 1 : 0);
        EXPECT_EQ(storedCheckDate(), c.storedAfter);
        EXPECT_TRUE(MainFrm->N9->isEnabled());

        // A second start the same day does not check again.
        destroyWindows();
        createWindows();
        showMainWindow();
        // The count since before is unchanged, because the first start stored today's date or the
        // setting is off, so the second start requests nothing.
        EXPECT_EQ(versionRequests() - before, c.checks ? 1 : 0);
        destroyWindows();
    }
    // The served stamp 2009070701 is one that asks nothing, as PublishedStampDecidesTheQuestion
    // shows, so no case may leave a box.
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// With VerCHK=0 the first show makes no request, yet each trigger of N9 requests the file once and
// no CHKDate gets stored.
TEST_F(VerCHKTest, MenuItemChecksWhateverTheDayAndWritesNoDate) {
    serveVersionFile(versionFile(item("Quarvex", "2009070702", "2.2", "http://example.org/q")));
    writeConfig(Serve::Versions, "[Ver]\r\nVerCHK=0\r\n");
    createWindows();
    showMainWindow();
    EXPECT_EQ(versionRequests(), 0);
    // Both questions are answered no, so no address may be opened.
    boxes.answerWith(IDNO);
    checkNow();
    checkNow();
    EXPECT_EQ(versionRequests(), 2);
    EXPECT_EQ(questions(), QStringList({ask("2.2"), ask("2.2")}));
    EXPECT_TRUE(opened.isEmpty()); // No opens nothing
    EXPECT_EQ(storedCheckDate(), -1);
}

// The Update stamp decides whether an entry asks: 2009070701, anything lower, a shorter string and
// an empty one ask nothing, while later stamps and the longer 20090707010 ask.
TEST_F(VerCHKTest, PublishedStampDecidesTheQuestion) {
    writeConfig(Serve::Versions, "[Ver]\r\nVerCHK=0\r\n");
    createWindows();
    // Every question is answered yes, so each asking case must also open the entry's URL exactly
    // once.
    boxes.answerWith(IDYES);
    const struct {
        QByteArray update;
        bool asks;
    } cases[] = {
        {"2009070702", true}, {"2009070701", false}, {"2009070700", false}, {"200907070", false},
        {"", false},          {"20090707010", true}, {"2010010100", true},  {"1999123199", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.update.constData());
        serveVersionFile(versionFile(item("Quarvex", c.update, "2.2", "http://example.org/get")));
        checkNow();
        if (c.asks) {
            EXPECT_EQ(questions(), QStringList{ask("2.2")});
            EXPECT_EQ(opened, QStringList{QStringLiteral("http://example.org/get")});
        } else {
            EXPECT_TRUE(boxes.boxes().isEmpty());
            EXPECT_TRUE(opened.isEmpty());
        }
        // Boxes and opened addresses are cleared so each case sees only the results of its own
        // check.
        boxes.clear();
        opened.clear();
    }
    // An entry without "Update" asks nothing either.
    serveVersionFile(
        versionFile("<Item><Name>Quarvex</Name><URL>http://example.org/</URL><Ver>9</Ver></Item>"));
    checkNow();
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// The name must match exactly, case included; matching entries ask one by one in file order when
// their stamp is later than 2009070701, so the "same" entry and the nameless one ask nothing.
TEST_F(VerCHKTest, OnlyThisProgramsEntriesAskAndEachNewerOneInDocumentOrder) {
    writeConfig(Serve::Versions, "[Ver]\r\nVerCHK=0\r\n");
    createWindows();
    boxes.answerWith(IDYES);
    serveVersionFile(versionFile(item("quarvex", "2009070799", "lower case", "http://a/") +
                                 item("Other", "2009070799", "other", "http://b/") +
                                 item("Quarvex", "2009070702", "2.2", "http://c/first") +
                                 item("Quarvex", "2009070701", "same", "http://d/") +
                                 item("Quarvex", "2009080101", "2.3", "http://e/second") +
                                 "<Item><Ver>no name</Ver><Update>2019</Update></Item>"));
    checkNow();
    EXPECT_EQ(questions(), QStringList({ask("2.2"), ask("2.3")}));
    EXPECT_EQ(opened,
              QStringList({QStringLiteral("http://c/first"), QStringLiteral("http://e/second")}));
}

// All four entries ask, but only the HTTPS URL is opened, even with its upper-case scheme; the
// file URL, the plain path and the ftp URL stay unopened.
TEST_F(VerCHKTest, OnlyWebAddressesAreOpened) {
    writeConfig(Serve::Versions, "[Ver]\r\nVerCHK=0\r\n");
    createWindows();
    boxes.answerWith(IDYES);
    serveVersionFile(versionFile(item("Quarvex", "2009070702", "", "file:///etc/passwd") +
                                 item("Quarvex", "2009070702", "", "/usr/local/bin/quarvex") +
                                 item("Quarvex", "2009070702", "", "ftp://example.org/q") +
                                 item("Quarvex", "2009070702", "", "HTTPS://example.org/q")));
    checkNow();
    // Each asks, with an empty version text; only the web address opens.
    EXPECT_EQ(questions(), QStringList(4, QStringLiteral("发现最新版本：，是否要进行升级？")));
    EXPECT_EQ(opened, QStringList{QStringLiteral("HTTPS://example.org/q")});
}

// Each case serves one file and checks once; the expected list holds the questions in order, empty
// when reading stops or fails before any entry asks.
TEST_F(VerCHKTest, HowTheFileIsRead) {
    writeConfig(Serve::Versions, "[Ver]\r\nVerCHK=0\r\n");
    createWindows();
    boxes.answerWith(IDYES);
    const struct {
        const char* name;
        QByteArray xml;
        QStringList asked;
    } cases[] = {
        {"pretty-printed, fields in any order, other children",
         "<?xml version=\"1.0\"?>\n<Any>\n  <Notes>x</Notes>\n  <VerCHK>\n    <Item>\n"
         "      <Ver>2.2</Ver>\n      <Extra>1</Extra>\n      <Update>2009070702</Update>\n"
         "      <URL>http://x/</URL>\n      <Name>Quarvex</Name>\n    </Item>\n"
         "  </VerCHK>\n</Any>\n",
         {ask("2.2")}},
        {"CDATA and an entity in the texts",
         versionFile("<Item><Name><![CDATA[Quarvex]]></Name><Update>2009070702</Update>"
                     "<Ver>2.2 &amp; more</Ver><URL>http://x/</URL></Item>"),
         {ask("2.2 & more")}},
        {"the first field of a name counts",
         versionFile("<Item><Name>Quarvex</Name><Name>Other</Name><Update>2009070702</Update>"
                     "<Update>1</Update><Ver>first</Ver><Ver>second</Ver><URL>http://x/</URL>"
                     "</Item>"),
         {ask("first")}},
        {"a comment between items ends the check",
         versionFile(item("Quarvex", "2009070702", "2.2", "http://x/") + "<!-- later -->" +
                     item("Quarvex", "2009070703", "2.3", "http://y/")),
         {ask("2.2")}},
        {"a field holding an element ends the check",
         versionFile(item("Quarvex", "2009070702", "<b>2.2</b>", "http://x/") +
                     item("Quarvex", "2009070703", "2.3", "http://y/")),
         {}},
        {"a field holding a comment ends the check",
         versionFile(item("Quarvex", "2009070702", "2.<!-- c -->2", "http://x/")),
         {}},
        {"items but no VerCHK",
         "<Soft>" + item("Quarvex", "2009070702", "2.2", "http://x/") + "</Soft>",
         {}},
        {"more items than VerCHK's children: those there are handled",
         "<Soft><VerCHK>" + item("Quarvex", "2009070702", "2.2", "http://x/") +
             "</VerCHK><Item/></Soft>",
         {ask("2.2")}},
        {"no item at all", "<Soft><VerCHK/></Soft>", {}},
        {"not well-formed", "<Soft><VerCHK><Item></VerCHK></Soft>", {}},
        {"not XML", "Quarvex 2009070702", {}},
    };
    // In "a field holding an element" the second item would ask on its own, so its empty list
    // shows that reading stops at the first bad field rather than skipping it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveVersionFile(c.xml);
        checkNow();
        EXPECT_EQ(questions(), c.asked);
        boxes.clear();
    }
}

// The version file declares an external entity pointing once at the test server and once at a
// local file; neither content may appear in a box, and the server must never see the entity's
// path.
TEST_F(VerCHKTest, ExternalEntitiesAreNeverFetched) {
    writeConfig(Serve::Versions, "[Ver]\r\nVerCHK=0\r\n");
    createWindows();
    // Answering no keeps addresses from being opened, while the box texts are still recorded and
    // searched.
    boxes.answerWith(IDNO);
    // A local file with a known content, so any expansion of the entity would show up in a box
    // text.
    const QString secret = folder + QStringLiteral("secret.txt");
    writeFile(secret, "TOPSECRET");
    const QByteArray web = "http://" + server.hostSetting().toLatin1() + "/entity";
    const QByteArray local = "file://" + QFile::encodeName(secret);
    server.route("/entity", TestResponse::ok("FETCHED"));
    for (const QByteArray& system : {web, local}) {
        SCOPED_TRACE(system.constData());
        serveVersionFile("<?xml version=\"1.0\"?>\n<!DOCTYPE Soft [\n<!ENTITY ext SYSTEM \"" +
                         system + "\">\n]>\n<Soft><VerCHK>" +
                         item("Quarvex", "2009070702", "&ext;", "http://x/") + "</VerCHK></Soft>");
        checkNow();
        for (const RecordedBox& b : boxes.boxes()) {
            EXPECT_FALSE(b.text.contains(QStringLiteral("TOPSECRET")));
            EXPECT_FALSE(b.text.contains(QStringLiteral("FETCHED")));
        }
        boxes.clear();
    }
    EXPECT_FALSE(server.requestedPaths().contains("/entity"));
    // Two requests, one per round: no window is shown in this test, so no daily check adds one.
    EXPECT_EQ(versionRequests(), 2);
}

// VerHost points at a port where nothing listens, and this config has no Ver section, so the daily
// check runs at the first show, fails without a message and still stores today's date.
TEST_F(VerCHKTest, NoServerGivesNoMessageAndTheDayStillCounts) {
    writeFile(path("config.ini"), "[Online]\r\nVerHost=127.0.0.1:" +
                                      QByteArray::number(TestHttpServer::closedPort()) + "\r\n");
    createWindows();
    showMainWindow(); // the daily check at the first show
    EXPECT_TRUE(MainFrm->N9->isEnabled());
    EXPECT_EQ(storedCheckDate(), 46000);
    // A check from N9 against the closed port shows no box either.
    checkNow();
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// The server takes the request but never answers, so the check can end only through its own
// time-out.
TEST_F(VerCHKTest, ServerThatNeverAnswersEndsTheCheckAtTheTimeOut) {
    writeConfig(Serve::Versions, "[Ver]\r\nVerCHK=0\r\n");
    createWindows();
    showMainWindow();
    TestResponse silent;
    silent.silent = true;
    server.route(kVersionPath, silent);

    // The window's own events go on while the check waits for its answer;
    // the menu item stays off until it has given up.
    int ticksWhileWaiting = 0;
    bool itemOffWhileWaiting = true;
    QTimer ticker;
    // A tick counts only while a check thread is active and its request has reached the server, so
    // the ticks measure the wait itself.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (TVerCHKThd::activeCount() == 0 || versionRequests() == 0)
            return;
        ++ticksWhileWaiting;
        // Stays true only if N9 was disabled at every counted tick.
        itemOffWhileWaiting = itemOffWhileWaiting && !MainFrm->N9->isEnabled();
    });
    ticker.start(20);
    checkNow();
    ticker.stop();
    EXPECT_EQ(versionRequests(), 1);
    // At least one counted tick shows that the event loop kept running during the wait.
    EXPECT_GT(ticksWhileWaiting, 0);
    EXPECT_TRUE(itemOffWhileWaiting);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}
