/*
 * Builds the fixed-size update dialog, registers the first instance in the DBUpdateFrm global, and
 * passes the update job's reports on to its widgets. The check button creates a TDBUpdateThd with
 * this dialog as both view and owner, so the job stops reporting once the dialog is destroyed.
 * showModally enters exec only once; a second call while that loop is still open only raises the
 * dialog. Every show refreshes the count label from DefsNum.
 */
#include "online/DBUpdate.h"

#include "online/DBUpdateThd.h"
#include "platform/ErrorBox.h"
#include "platform/ProgramFont.h"
#include "settings/GlobalPara.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <climits>

TDBUpdateFrm* DBUpdateFrm = nullptr;

TDBUpdateFrm::TDBUpdateFrm(QWidget* parent, std::function<void()> loadDefs)
    : QDialog(parent), loadDefs_(std::move(loadDefs)) {
    // Only the first dialog becomes the global; the destructor clears it only while it still
    // points here.
    if (!DBUpdateFrm)
        DBUpdateFrm = this;
    setObjectName(QStringLiteral("DBUpdateFrm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("数据库在线更新"));
    setFont(programFont());
    setFixedSize(382, 209);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(8, 8, 369, 193);
    // Labels grow with their text.
    Label1 = new QLabel(QStringLiteral("当前数据库索引数："), GroupBox1);
    Label1->setGeometry(24, 24, 108, 12);
    Label1->adjustSize();
    ProgressBar1 = new QProgressBar(GroupBox1);
    ProgressBar1->setGeometry(24, 64, 313, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Label2 = new QLabel(GroupBox1);
    Label2->move(24, 96);
    Label2->adjustSize();
    Button1 = new QPushButton(QStringLiteral("检测并更新"), GroupBox1);
    Button1->setGeometry(40, 136, 75, 25);
    Button2 = new QPushButton(QStringLiteral("返回"), GroupBox1);
    Button2->setGeometry(240, 136, 75, 25);
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button2Click(); }); });
}

TDBUpdateFrm::~TDBUpdateFrm() {
    if (DBUpdateFrm == this)
        DBUpdateFrm = nullptr;
}

void TDBUpdateFrm::showModally() {
    if (inModalLoop_) {
        // A job still holds the modal loop of an earlier show further down.
        show();
        raise();
        activateWindow();
        return;
    }
    inModalLoop_ = true;
    // Clearing the flag in a destructor resets it however exec is left, an exception included.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inModalLoop_};
    exec();
}

void TDBUpdateFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    runGuarded([this] { FormShow(); });
}

void TDBUpdateFrm::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    FormClose();
}

void TDBUpdateFrm::FormShow() {
    showDefsNum();
}

void TDBUpdateFrm::Button1Click() {
    // The new job is not stored here; it disables Button1 at once and watches this dialog as its
    // owner.
    new TDBUpdateThd(this, this);
}

void TDBUpdateFrm::Button2Click() {
    close();
}

// Closing only hides the dialog; a running job goes on.
void TDBUpdateFrm::FormClose() {}

void TDBUpdateFrm::setCheckButtonEnabled(bool enabled) {
    Button1->setEnabled(enabled);
}

void TDBUpdateFrm::setStatusText(const QString& text) {
    Label2->setText(text);
    Label2->adjustSize();
}

void TDBUpdateFrm::IdHTTP1WorkBegin(qint64 workCountMax) {
    // The range is clamped to INT_MAX because QProgressBar takes int; a declared length of 0 gives
    // the range 0 to 0, which Qt draws as a busy bar.
    ProgressBar1->setRange(0, int(qMin<qint64>(workCountMax, INT_MAX)));
    ProgressBar1->setValue(0);
}

void TDBUpdateFrm::IdHTTP1Work(qint64 workCount) {
    // The bar never goes beyond its maximum; its own position is reported.
    const qint64 position =
        qBound(qint64(ProgressBar1->minimum()), workCount, qint64(ProgressBar1->maximum()));
    ProgressBar1->setValue(int(position));
    setStatusText(QStringLiteral("正在下载...") + QString::number(ProgressBar1->value()) +
                  QLatin1Char('/') + QString::number(ProgressBar1->maximum()));
}

void TDBUpdateFrm::reloadDefinitions() {
    if (loadDefs_)
        loadDefs_();
}

void TDBUpdateFrm::showDefsNum() {
    Label1->setText(QStringLiteral("当前数据库的索引数：") + DefsNum);
    Label1->adjustSize();
}
