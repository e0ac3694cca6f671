/*
 * Builds and runs the main window: menus, a client panel with path field, Open and Analyze
 * buttons, banner, result table and a log panel, and a status bar with the definition count, a
 * progress bar and two small buttons. Construction reads the stored settings and loads the
 * identification definitions. The first show then queues the start-up steps: the daily version
 * check, view options and the command-line file. Analyze checks the path, resets the views and
 * starts a TAnalyzeThd job, then the digest step. createProgramWindows must run before any command
 * that uses ConfigFrm, AboutFrm or DBUpdateFrm.
 */
#include "app/Main.h"

#include "app/About.h"
#include "app/ResultTable.h"
#include "identify/AnalyzeThd.h"
#include "identify/LogFile.h"
#include "identify/TrIDLib.h"
#include "online/DBUpdate.h"
#include "online/VersionCheckStart.h"
#include "online/VersionRules.h"
#include "platform/ErrorBox.h"
#include "platform/MessageBox.h"
#include "platform/NativePath.h"
#include "platform/OpenFileDialog.h"
#include "platform/Opener.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramFont.h"
#include "platform/Today.h"
#include "settings/Config.h"
#include "settings/GlobalPara.h"
#include "settings/LiveSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

TMainFrm* MainFrm = nullptr;

// MainFrm is created first because each dialog takes it as parent. The update dialog's callback
// reloads definitions through the global pointer, and the destructor can clear that pointer, so
// the callback checks it for null.
void createProgramWindows() {
    MainFrm = new TMainFrm;
    ConfigFrm = new TConfigFrm(MainFrm);
    AboutFrm = new TAboutFrm(MainFrm);
    DBUpdateFrm = new TDBUpdateFrm(MainFrm, [] {
        if (MainFrm)
            MainFrm->LoadDefs();
    });
    // Saving settings re-applies the MD5 display and the points column at once.
    QObject::connect(ConfigFrm, &TConfigFrm::saved, MainFrm, &TMainFrm::ApplyViewOptions);
}

namespace {

constexpr int kClientWidth = 454;
// The latest the first show's steps wait for the window to be reported on screen.
constexpr int kFormShowFallbackMs = 1000;
constexpr int kClientHeight = 252;
constexpr int kStatusHeight = 20;
// SpeedButton1Click compares the current height with this exact value to decide which way to
// toggle.
constexpr int kExpandedHeight = 485;
// The log panel's place in the collapsed window; expanded, it reaches down to
// this margin above the panel's bottom edge.
const QRect kMemoRect(15, 232, 425, 177);
// With a 21-pixel menu bar, the expanded Panel1 is 485 - 21 - 20 = 444 high. The log panel then
// gets 444 - 232 - 6 = 206, not 177.
constexpr int kMemoBottomMargin = 6;

const char* const kBannerUrl = "http://quarvex.example.org/";

// Leading and trailing blanks and control characters, as the path checks see them.
QString trimBlanks(const QString& s) {
    // Any code unit at or below space, and any Unicode space, counts as blank. For example, a tab,
    // a space, then a.bin, then CR LF becomes a.bin. A string of blanks only becomes empty, which
    // callers treat as no path.
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] <= QLatin1Char(' ') || s[b].isSpace()))
        ++b;
    while (e > b && (s[e - 1] <= QLatin1Char(' ') || s[e - 1].isSpace()))
        --e;
    return s.mid(b, e - b);
}

// A panel of the status bar: a fixed-width box that hosts one control.
QWidget* statusPanel(QWidget* parent, int width) {
    auto* panel = new QWidget(parent);
    // Two pixels shorter than the status bar, so the panel fits inside it.
    panel->setFixedSize(width, kStatusHeight - 2);
    return panel;
}

} // namespace

QString GetShortName(const QString& path) {
    return path;
}

// The pictures live in the program's resources, built into this library.
static void initResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped in this file-level
    // function.
    Q_INIT_RESOURCE(resources);
}

TMainFrm::TMainFrm(QWidget* parent) : QMainWindow(parent) {
    if (!MainFrm)
        MainFrm = this;
    setObjectName(QStringLiteral("MainFrm"));
    initResources();
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(programFont());
    setWindowIcon(QIcon(QStringLiteral(":/quarvex/icon.png")));
    buildMenus();
    buildClientArea();
    buildStatusBar();
    // Panel1 gets 252 - 20 = 232 pixels, exactly where the log panel starts. The window therefore
    // opens collapsed with the log hidden below its edge.
    setFixedSize(kClientWidth, menuBar()->sizeHint().height() + kClientHeight);

    // Creation steps.
    const QString ini = configFilePath();
    // Defaults to 0 when no date is stored.
    LastCHKDate = readProfileDate(QStringLiteral("Ver"), QStringLiteral("CHKDate"), 0, ini);
    N6->setChecked(readProfileFlag(QStringLiteral("General"), QStringLiteral("OnTop"), false, ini));
    // Runs before the window is visible, so applyOnTop only sets the flag and does not re-show the
    // window.
    applyOnTop(N6->isChecked());
    setWindowTitle(QStringLiteral("Quarvex v2.1"));
    // Taken after setFixedSize, so this is the collapsed height that SpeedButton1Click restores.
    NormalHeight = height();
    // Writes into StatusPanel0, so buildStatusBar must have run first.
    LoadDefs();
    // Files dropped anywhere on the window come to the window itself.
    setAcceptDrops(true);
    // Otherwise the editors would take drops over them themselves, and those drops would not reach
    // the window's drop handlers.
    Edit1->setAcceptDrops(false);
    Memo1->setAcceptDrops(false);
}

TMainFrm::~TMainFrm() {
    // Clears the global only if it still points to this window.
    if (MainFrm == this)
        MainFrm = nullptr;
}

void TMainFrm::buildMenus() {
    // Binds an action to a member handler; each command runs inside runGuarded.
    auto command = [this](QAction* action, void (TMainFrm::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { runGuarded([&] { (this->*handler)(); }); });
    };
    QMenuBar* bar = menuBar();
    F1 = bar->addMenu(QStringLiteral("文件(&F)"));
    O1 = F1->addAction(QStringLiteral("打开(&O)"));
    S1 = F1->addAction(QStringLiteral("日志(&L)"));
    C1 = F1->addAction(QStringLiteral("清空日志(&C)"));
    F1->addSeparator();
    N2 = F1->addAction(QStringLiteral("退出(&X)"));
    O2 = bar->addMenu(QStringLiteral("选项(&O)"));
    N4 = O2->addAction(QStringLiteral("注册文件右键关联(&R)"));
    C2 = O2->addAction(QStringLiteral("取消文件右键关联(&C)"));
    O2->addSeparator();
    S2 = O2->addAction(QStringLiteral("设置(&S)"));
    N10 = bar->addMenu(QStringLiteral("更新(&U)"));
    N3 = N10->addAction(QStringLiteral("更新数据库(&U)"));
    N9 = N10->addAction(QStringLiteral("版本验证与检测(&C)"));
    A1 = bar->addMenu(QStringLiteral("关于(&A)"));
    R1 = A1->addAction(QStringLiteral("简介与说明(&R)"));
    N5 = A1->addAction(QStringLiteral("开发日志(&N)"));
    A1->addSeparator();
    A2 = A1->addAction(QStringLiteral("关于(&A)"));

    command(O1, &TMainFrm::O1Click);
    command(S1, &TMainFrm::S1Click);
    command(C1, &TMainFrm::C1Click);
    command(N2, &TMainFrm::N2Click);
    command(S2, &TMainFrm::S2Click);
    command(N4, &TMainFrm::N4Click);
    command(C2, &TMainFrm::C2Click);
    command(N3, &TMainFrm::N3Click);
    command(N9, &TMainFrm::N9Click);
    command(R1, &TMainFrm::R1Click);
    command(N5, &TMainFrm::N5Click);
    command(A2, &TMainFrm::A2Click);

    PopupMenu1 = new QMenu(this);
    MD5M1 = PopupMenu1->addAction(QStringLiteral("复制MD5码(&M)"));
    // Stays disabled until a digest is reported for the current file.
    MD5M1->setEnabled(false);
    N6 = PopupMenu1->addAction(QStringLiteral("在最前端显示(&T)"));
    N6->setCheckable(true);
    command(MD5M1, &TMainFrm::MD5M1Click);
    // A checkable item flips its own tick before it reports the choice.
    connect(N6, &QAction::triggered, this,
            [this](bool checked) { runGuarded([&] { setOnTopAndStore(checked); }); });
}

void TMainFrm::buildClientArea() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    setCentralWidget(Panel1);

    Edit1 = new QLineEdit(Panel1);
    Edit1->setGeometry(15, 9, 257, 20);
    Button1 = new QPushButton(QStringLiteral("打开文件"), Panel1);
    Button1->setGeometry(279, 4, 75, 25);
    Button2 = new QPushButton(QStringLiteral("分析"), Panel1);
    Button2->setGeometry(365, 4, 75, 25);
    // Neither button is default, so pressing Return in the path field does not click one.
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button2Click(); }); });

    Panel2 = new QWidget(Panel1);
    Panel2->setGeometry(15, 33, 425, 193);
    Image1 = new QLabel(Panel2);
    Image1->setGeometry(0, 0, 425, 32);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(QPixmap(QStringLiteral(":/quarvex/banner.png")));
    Image1->setCursor(Qt::PointingHandCursor);
    // A left-button release on the banner opens its address through the window's event filter.
    Image1->installEventFilter(this);
    cxTreeList1 = new ResultTable(Panel2);
    cxTreeList1->setGeometry(0, 32, 425, 161);

    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setGeometry(kMemoRect);
    // Panel1 resizes are watched so the log panel can grow with the window's height.
    Panel1->installEventFilter(this);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);
    Memo1->setPlainText(
        QStringLiteral("Quarvex 文件类型识别器 V2.0  (C) 2025-2026  http://quarvex.example.org/\n"
                       "********************文件分析实时信息********************"));

    // The tab order starts at Open, then goes to the path field, Analyze, the log and the result
    // table.
    setTabOrder(Button1, Edit1);
    setTabOrder(Edit1, Button2);
    setTabOrder(Button2, Memo1);
    setTabOrder(Memo1, cxTreeList1->table());
}

void TMainFrm::buildStatusBar() {
    dxStatusBar1 = new QStatusBar(this);
    dxStatusBar1->setSizeGripEnabled(false);
    dxStatusBar1->setFixedHeight(kStatusHeight);
    dxStatusBar1->setContentsMargins(0, 0, 0, 0);
    setStatusBar(dxStatusBar1);

    StatusPanel0 = new QLabel(dxStatusBar1);
    StatusPanel0->setAlignment(Qt::AlignCenter);
    StatusPanel0->setFixedSize(160, kStatusHeight - 2);
    dxStatusBar1->addWidget(StatusPanel0);

    QWidget* barPanel = statusPanel(dxStatusBar1, 180);
    ProgressBar1 = new QProgressBar(barPanel);
    ProgressBar1->setGeometry(2, 0, 150, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    dxStatusBar1->addWidget(barPanel);

    QWidget* fnPanel = statusPanel(dxStatusBar1, 50);
    SpeedButton2 = new QToolButton(fnPanel);
    SpeedButton2->setText(QStringLiteral("Fn"));
    SpeedButton2->setAutoRaise(true);
    SpeedButton2->setGeometry(1, 2, 48, 14);
    // There is no clicked connection. The release is caught in the filter so its position can
    // place the popup menu.
    SpeedButton2->installEventFilter(this);
    dxStatusBar1->addWidget(fnPanel);

    QWidget* sizePanel = statusPanel(dxStatusBar1, 50);
    SpeedButton1 = new QToolButton(sizePanel);
    SpeedButton1->setText(QStringLiteral("▽"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setGeometry(1, 2, 48, 14);
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { runGuarded([this] { SpeedButton1Click(); }); });
    dxStatusBar1->addWidget(sizePanel);
}

bool TMainFrm::eventFilter(QObject* watched, QEvent* event) {
    // Collapsed, fill is 232 - 232 - 6 = -6. qMax then keeps the designed 177 height, and the
    // panel stays at its designed place below the edge.
    if (watched == Panel1 && event->type() == QEvent::Resize) {
        // No strip of bare panel below the log panel when the window is expanded.
        const int fill = Panel1->height() - kMemoRect.top() - kMemoBottomMargin;
        Memo1->setGeometry(kMemoRect.adjusted(0, 0, 0, qMax(0, fill - kMemoRect.height())));
    }
    // Acts only while the first show's steps are pending; runFormShowSoon removes this filter once
    // it has queued them.
    if (watched == windowHandle() && event->type() == QEvent::Expose && !formShown_ &&
        windowHandle()->isExposed())
        runFormShowSoon();
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (watched == SpeedButton2) {
            const QPoint p = me->position().toPoint();
            // Passes the release point in button coordinates; SpeedButton2MouseUp uses it to find
            // the button's corner.
            runGuarded([&] { SpeedButton2MouseUp(me->button(), p.x(), p.y()); });
        } else if (watched == Image1 && me->button() == Qt::LeftButton) {
            runGuarded([this] { Image1Click(); });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainFrm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Later shows, such as the re-show in applyOnTop, skip the first-show work.
    if (shown_)
        return;
    shown_ = true;
    Button1->setFocus();
    // The first show's steps may open a message box; it must come after the
    // window is on screen, not from inside the show. They run once the window
    // is first exposed, or soon after the show where no exposure is reported.
    if (QWindow* handle = windowHandle()) {
        handle->installEventFilter(this);
        if (handle->isExposed())
            runFormShowSoon();
    }
    // Exposure events, an immediate exposure or this timer may all call runFormShowSoon. Only the
    // first call acts.
    QTimer::singleShot(kFormShowFallbackMs, this, [this] { runFormShowSoon(); });
}

void TMainFrm::runFormShowSoon() {
    if (formShown_)
        return;
    // Set before queueing, so a later exposure or the fallback timer cannot queue a second run.
    formShown_ = true;
    if (QWindow* handle = windowHandle())
        handle->removeEventFilter(this);
    // Queued, so FormShow runs from the event loop after the show has returned, never inside it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            runGuarded([this] { FormShow(); });
            // This flag is what firstShowStepsDone reports.
            formShowDone_ = true;
        },
        Qt::QueuedConnection);
}

void TMainFrm::FormShow() {
    startDailyVersionCheck();
    ApplyViewOptions();
    // The file named on the command line is analysed whatever AutoAnalyze says.
    if (!trimBlanks(CommandLinePath).isEmpty()) {
        Edit1->setText(CommandLinePath);
        Button2Click();
    }
}

// The day counts as checked once the check has started, whatever its outcome.
void TMainFrm::startDailyVersionCheck() {
    // today() and LastCHKDate are day numbers. dailyCheckDue decides from them and the VerChk
    // setting whether a check is due.
    const int day = today();
    if (!dailyCheckDue(live::verChk(), day, LastCHKDate))
        return;
    startVersionCheck(N9);
    writeProfileDate(QStringLiteral("Ver"), QStringLiteral("CHKDate"), day, configFilePath());
}

void TMainFrm::LoadDefs() {
    TrIDLoadDefs(defsFolder());
    // The count comes back as a number and is kept as text for the status panel.
    DefsNum = QString::number(TrIDGetInfo(TRID_GET_DEFSNUM, 0));
    StatusPanel0->setText(QStringLiteral("数据库：") + DefsNum + QStringLiteral("个文件类型"));
}

void TMainFrm::ApplyViewOptions() {
    // With MD5 off, both the progress bar and the digest band are hidden. The points column
    // follows its own setting.
    const bool md5 = live::analyzeMd5();
    ProgressBar1->setVisible(md5);
    cxTreeList1->setBandVisible(md5);
    cxTreeList1->setColumnVisible(ResultTable::Points, live::showPts());
}

void TMainFrm::Button1Click() {
    // The dialog decodes names that are not UTF-8 with losses; find the file
    // it meant where that can be done unambiguously.
    const QString chosen =
        recoverNativePath(askOpenFileName(this, QStringLiteral("所有文件(*.*)")));
    if (chosen.isEmpty())
        return;
    // A relative answer is joined to the current folder and normalised. For example, sub/../a.bin
    // in /home/u becomes /home/u/a.bin.
    Edit1->setText(chosen.startsWith(QLatin1Char('/'))
                       ? chosen
                       : QDir::cleanPath(nativeCurrentFolder() + QLatin1Char('/') + chosen));
    // A new file clears the old results and log. Analysis starts at once only when AutoAnalyze is
    // on.
    cxTreeList1->clear();
    Memo1->setPlainText(QStringLiteral("文件分析日志。。。"));
    if (live::autoAnalyze())
        Button2Click();
}

void TMainFrm::O1Click() {
    // Goes through the button, so the menu item and the button share one path.
    Button1->click();
}

void TMainFrm::Button2Click() {
    const QString path = Edit1->text();
    if (trimBlanks(path).isEmpty()) {
        showMessageBox(QStringLiteral("请选择要分析的文件！"), QStringLiteral("提示"),
                       MB::SYSTEMMODAL);
        return;
    }
    // Tested exactly as typed, by the bytes that name the file; a folder passes.
    if (!nativeExists(path)) {
        showMessageBox(QStringLiteral("找不到此文件！"), QStringLiteral("提示"), MB::SYSTEMMODAL);
        return;
    }
    // The views are reset before the job starts, so its reports land on empty views. MD5M1 stays
    // off until the new digest arrives.
    cxTreeList1->clear();
    Memo1->clear();
    MD5M1->setEnabled(false);
    cxTreeList1->setBandCaption(QStringLiteral("文件的MD5值：正在计算..."));
    const QString shortPath = GetShortName(path);
    new TAnalyzeThd(shortPath, this, this);
    // Starts the digest job for the same short path. DigestStep cancels any earlier digest first
    // and does nothing more when MD5 is off.
    DigestStep(shortPath);
}

void TMainFrm::setAnalysisBusy(bool busy) {
    // Only Analyze and the path field are locked while busy; Open stays enabled.
    Button2->setEnabled(!busy);
    Edit1->setEnabled(!busy);
}

void TMainFrm::appendLogLine(const QString& line) {
    Memo1->appendPlainText(line);
}

void TMainFrm::addResultRow(const QStringList& cells) {
    cxTreeList1->addRow(cells);
}

int TMainFrm::showMessage(const QString& text, const QString& caption, unsigned flags) {
    return showMessageBox(text, caption, flags);
}

QString TMainFrm::pathFieldText() const {
    return Edit1->text();
}

QString TMainFrm::logPanelText() const {
    return Memo1->toPlainText();
}

void TMainFrm::AnalyzeFileMessage(const QString& path) {
    // A blank path from another start is ignored silently, unlike Analyze with an empty field,
    // which shows a message.
    if (trimBlanks(path).isEmpty())
        return;
    Edit1->setText(path);
    Button2Click();
}

void TMainFrm::N2Click() {
    close();
}

void TMainFrm::S2Click() {
    // exec blocks until the dialog closes. ConfigFrm exists only after createProgramWindows.
    ConfigFrm->exec();
}

void TMainFrm::A2Click() {
    AboutFrm->exec();
}

void TMainFrm::N3Click() {
    DBUpdateFrm->showModally();
}

void TMainFrm::N9Click() {
    startVersionCheck(N9);
}

void TMainFrm::R1Click() {
    // The file name is appended directly, so programFolder() must end with a separator.
    openWithDefaultHandler(programFolder() + QStringLiteral("简介与说明.txt"));
}

void TMainFrm::N5Click() {
    openWithDefaultHandler(programFolder() + QStringLiteral("开发日志.txt"));
}

void TMainFrm::Image1Click() {
    openWithDefaultHandler(QString::fromLatin1(kBannerUrl));
}

void TMainFrm::N6Click() {
    // trigger flips the tick and emits triggered, so this takes the popup's path and stores the
    // setting too.
    N6->trigger();
}

void TMainFrm::setOnTopAndStore(bool on) {
    N6->setChecked(on);
    applyOnTop(on);
    writeProfileFlag(QStringLiteral("General"), QStringLiteral("OnTop"), on, configFilePath());
}

void TMainFrm::applyOnTop(bool on) {
    // Returns early when the flag already matches, which avoids the hide and re-show below.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show(); // changing the flags hides the window
}

void TMainFrm::SpeedButton1Click() {
    // Only a height of exactly 485 collapses to NormalHeight; any other height expands. The arrow
    // then shows which way the next click goes.
    if (height() == kExpandedHeight) {
        setFixedHeight(NormalHeight);
        SpeedButton1->setText(QStringLiteral("▽"));
    } else {
        setFixedHeight(kExpandedHeight);
        SpeedButton1->setText(QStringLiteral("△"));
    }
}

void TMainFrm::SpeedButton2MouseUp(Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton)
        return;
    // The menu opens upward: its bottom edge on the button's top edge, its
    // left edge on the button's left edge.
    const QPoint release = SpeedButton2->mapToGlobal(QPoint(x, y));
    // The release point's global position minus its local position gives the button's top-left on
    // screen. For example, a release at (10,5) mapped to (610,405) gives (600,400), and a menu 60
    // high opens at (600,340).
    const QPoint buttonTopLeft(release.x() - x, release.y() - y);
    PopupMenu1->popup(
        QPoint(buttonTopLeft.x(), buttonTopLeft.y() - PopupMenu1->sizeHint().height()));
}
