#pragma once
// The main window: path field, Open and Analyze buttons, banner, result table,
// status bar and the log panel below the normal bottom edge.
#include "identify/AnalysisView.h"

#include <QMainWindow>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QStatusBar;
class ResultTable;
class TMd5Thd;

class TMainFrm : public QMainWindow, public AnalysisView {
    Q_OBJECT
public:
    explicit TMainFrm(QWidget* parent = nullptr); // the creation steps (FormCreate)
    ~TMainFrm() override;

    // Controls, under the names the rest of the program uses.
    QFrame* Panel1 = nullptr;
    QLineEdit* Edit1 = nullptr;     // path field
    QPushButton* Button1 = nullptr; // "打开文件"
    QPushButton* Button2 = nullptr; // "分析"
    QWidget* Panel2 = nullptr;
    QLabel* Image1 = nullptr; // banner
    ResultTable* cxTreeList1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr; // log panel
    QStatusBar* dxStatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr; // definition count
    QProgressBar* ProgressBar1 = nullptr;
    QToolButton* SpeedButton2 = nullptr; // "Fn"
    QToolButton* SpeedButton1 = nullptr; // "▽" / "△"

    QMenu* F1 = nullptr;
    QAction *O1 = nullptr, *S1 = nullptr, *C1 = nullptr, *N2 = nullptr;
    QMenu* O2 = nullptr;
    QAction *N4 = nullptr, *C2 = nullptr, *S2 = nullptr;
    QMenu* N10 = nullptr;
    QAction *N3 = nullptr, *N9 = nullptr;
    QMenu* A1 = nullptr;
    QAction *R1 = nullptr, *N5 = nullptr, *A2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MD5M1 = nullptr; // "复制MD5码(&M)"
    QAction* N6 = nullptr;    // "在最前端显示(&T)"

    int NormalHeight = 0;         // outer height as created (collapsed)
    TMd5Thd* CurMd5Thd = nullptr; // the running or last digest job

    // Operations other parts call.
    void LoadDefs();
    void ApplyViewOptions();

    // Commands and handlers.
    void Button1Click(); // Open
    void O1Click();
    void Button2Click(); // Analyze
    void N2Click();
    void S2Click();
    void A2Click();
    void N3Click();
    void N9Click();
    void N4Click(); // register the file-manager entry
    void C2Click(); // remove it
    void R1Click();
    void N5Click();
    void N6Click();
    void S1Click(); // open log.txt
    void C1Click(); // clear log.txt
    void Image1Click();
    void SpeedButton1Click();
    void SpeedButton2MouseUp(Qt::MouseButton button, int x, int y);

    // What the analysis job reports.
    void setAnalysisBusy(bool busy) override;
    void appendLogLine(const QString& line) override;
    void addResultRow(const QStringList& cells) override;
    int showMessage(const QString& text, const QString& caption, unsigned flags) override;
    QString pathFieldText() const override;
    QString logPanelText() const override;

    // A path handed over by a later start.
    void AnalyzeFileMessage(const QString& path);

    // Files dropped on the window: one file is analysed, anything else ignored.
    void WMDropFiles(const QMimeData* drop);

    // The first show's steps have run (they run queued, once on screen).
    bool firstShowStepsDone() const { return formShowDone_; }

    // The first command-line argument, analysed at the first show.
    QString CommandLinePath;

    // Digest wiring (digest step of the Analyze command, progress, result, copy).
    void DigestStep(const QString& shortPath);
    void CancelDigestJob();
    void ShowMd5Progress(int percent);
    void MD5M1Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    void buildClientArea();
    void buildStatusBar();
    void FormShow();
    void runFormShowSoon();
    // The daily version check, first step of the first show.
    void startDailyVersionCheck();
    void applyOnTop(bool on);
    void setOnTopAndStore(bool on);
    bool shown_ = false;
    bool formShown_ = false;
    bool formShowDone_ = false;
};

extern TMainFrm* MainFrm;

// Creates the main window, the settings dialog, the About box and the update
// dialog in their start order and wires the settings dialog's saved settings
// to the main window's view.
void createProgramWindows();

// The short form of a path; Linux keeps no short names, so this is the path.
QString GetShortName(const QString& path);
