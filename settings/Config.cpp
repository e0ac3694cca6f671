/*
 * Builds the settings dialog in code, fills its controls from config.ini and registers it as the
 * live settings source, so readers ask the controls themselves. OK writes all eight keys back to
 * the same file, emits saved() and closes; Cancel only closes. The destructor withdraws the source
 * again. Enter and Esc are swallowed, so only the buttons or the title bar close the dialog.
 */
#include "settings/Config.h"

#include "platform/ErrorBox.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramFont.h"
#include "settings/DigitKeyFilter.h"
#include "settings/RadioGroup.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

TConfigFrm* ConfigFrm = nullptr;

namespace {
const QString kGeneral = QStringLiteral("General");
const QString kLog = QStringLiteral("Log");

// With a width the widget gets exactly that geometry; without one it is sized to its content and
// only moved, as the labels are.
template <typename W> W* place(W* widget, int left, int top, int width = 0, int height = 0) {
    if (width > 0)
        widget->setGeometry(left, top, width, height);
    else {
        widget->adjustSize();
        widget->move(left, top);
    }
    return widget;
}
} // namespace

// The controls must exist before they are loaded, and they are loaded before the dialog becomes
// the source, so readers never see the initial states.
TConfigFrm::TConfigFrm(QWidget* parent) : QDialog(parent) {
    buildControls();
    loadLiveSettings();
    setLiveSettingsSource(this);
}

// Readers stop reaching the controls before they are destroyed.
TConfigFrm::~TConfigFrm() {
    withdrawLiveSettingsSource(this);
}

bool TConfigFrm::autoAnalyze() const {
    return CheckBox1->isChecked();
}
QString TConfigFrm::outMax() const {
    return Edit1->text();
}
bool TConfigFrm::analyzeMd5() const {
    return CheckBox4->isChecked();
}
bool TConfigFrm::showPts() const {
    return CheckBox5->isChecked();
}
bool TConfigFrm::verChk() const {
    return CheckBox3->isChecked();
}
bool TConfigFrm::autoSave() const {
    return CheckBox2->isChecked();
}
QString TConfigFrm::maxSize() const {
    return Edit2->text();
}
int TConfigFrm::overSizeMethod() const {
    return RadioGroup1->itemIndex();
}

void TConfigFrm::buildControls() {
    setWindowTitle(QStringLiteral("设置"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(programFont());
    // The controls are placed at fixed coordinates, so the dialog cannot be resized.
    setFixedSize(354, 286);

    PageControl1 = place(new QTabWidget(this), 8, 8, 337, 225);
    // The pages are created without a parent; addTab makes them children of the tab widget, which
    // then owns them.
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    PageControl1->addTab(TabSheet1, QStringLiteral("常规"));
    PageControl1->addTab(TabSheet2, QStringLiteral("日志"));

    CheckBox1 =
        place(new QCheckBox(QStringLiteral("打开文件后自动开始分析"), TabSheet1), 16, 16, 161, 17);
    Label1 = place(new QLabel(QStringLiteral("最多显示"), TabSheet1), 16, 48);
    Edit1 = place(new QLineEdit(QStringLiteral("5"), TabSheet1), 72, 43, 25, 20);
    Label2 = place(new QLabel(QStringLiteral("条结果"), TabSheet1), 104, 48);
    CheckBox4 = place(new QCheckBox(QStringLiteral("分析时计算目标文件的MD5码"), TabSheet1), 16, 72,
                      209, 17);
    CheckBox5 = place(new QCheckBox(QStringLiteral("显示“匹配数”项"), TabSheet1), 16, 96, 169, 17);
    CheckBox3 =
        place(new QCheckBox(QStringLiteral("启动时进行版本检测（每天最多一次）"), TabSheet1), 16,
              155, 241, 17);

    CheckBox2 =
        place(new QCheckBox(QStringLiteral("自动保存日志文件"), TabSheet2), 16, 16, 201, 17);
    Label4 = place(new QLabel(QStringLiteral("日志文件大小上限："), TabSheet2), 16, 48);
    Edit2 = place(new QLineEdit(QStringLiteral("32"), TabSheet2), 128, 44, 33, 20);
    Label5 = place(new QLabel(QStringLiteral("K"), TabSheet2), 168, 48);
    RadioGroup1 = place(new RadioGroup(QStringLiteral("当日志文件大小超过上限时"),
                                       {QStringLiteral("弹出提示"), QStringLiteral("清空日志"),
                                        QStringLiteral("不清空日志")},
                                       TabSheet2),
                        16, 80, 297, 105);

    Button2 = place(new QPushButton(QStringLiteral("确定"), this), 64, 248, 75, 25);
    Button3 = place(new QPushButton(QStringLiteral("取消"), this), 208, 248, 75, 25);
    // No button may act as the default one, so Enter presses nothing; keyPressEvent does the rest.
    for (QPushButton* button : {Button2, Button3}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // The initial states, replaced by the values loaded from config.ini.
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4})
        box->setChecked(true);
    // CheckBox5 is left unchecked, which also matches its load default of false.
    RadioGroup1->setItemIndex(0);

    // One filter serves both edits; as a child of the dialog it is deleted with it.
    auto* digits = new DigitKeyFilter(this);
    for (QLineEdit* edit : {Edit1, Edit2}) {
        edit->installEventFilter(digits);
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
    }

    // Tab moves through this list in order: the buttons, the tab widget, then the controls of both
    // pages. For example, i = 1 links Button2 to Button3.
    QWidget* order[] = {Button2,
                        Button3,
                        PageControl1,
                        CheckBox1,
                        Edit1,
                        CheckBox3,
                        CheckBox4,
                        CheckBox5,
                        CheckBox2,
                        Edit2,
                        RadioGroup1->item(0),
                        RadioGroup1->item(1),
                        RadioGroup1->item(2)};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The dialog opens on the general page.
    PageControl1->setCurrentIndex(0);

    // A refused write ends OK at that key in the general error box; the
    // dialog stays open.
    connect(Button2, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button3Click(); }); });
}

void TConfigFrm::loadLiveSettings() {
    // The path is kept so that saving writes to the very file these values came from.
    configPath_ = configFilePath();
    const QString& ini = configPath_;
    CheckBox1->setChecked(readProfileFlag(kGeneral, QStringLiteral("AutoAnalyze"), true, ini));
    Edit1->setText(getProfileString(kGeneral, QStringLiteral("OutMax"), QStringLiteral("5"), ini));
    CheckBox4->setChecked(readProfileFlag(kGeneral, QStringLiteral("AnalyzeMD5"), true, ini));
    CheckBox5->setChecked(readProfileFlag(kGeneral, QStringLiteral("ShowPts"), false, ini));
    CheckBox2->setChecked(readProfileFlag(kLog, QStringLiteral("AutoSave"), true, ini));
    Edit2->setText(getProfileString(kLog, QStringLiteral("MaxSize"), QStringLiteral("32"), ini));
    RadioGroup1->setItemIndex(readProfileInt(kLog, QStringLiteral("OverSizeMethod"), 0, ini));
    CheckBox3->setChecked(
        readProfileFlag(QStringLiteral("ver"), QStringLiteral("VerCHK"), true, ini));
}

// Each key is written in turn; when one write is refused, the keys before it stay written and the
// rest keep their old values.
void TConfigFrm::saveLiveSettings() {
    const QString& ini = configPath_;
    writeProfileFlag(kGeneral, QStringLiteral("AutoAnalyze"), CheckBox1->isChecked(), ini);
    writeProfileString(kGeneral, QStringLiteral("OutMax"), Edit1->text(), ini);
    writeProfileFlag(kGeneral, QStringLiteral("AnalyzeMD5"), CheckBox4->isChecked(), ini);
    writeProfileFlag(kGeneral, QStringLiteral("ShowPts"), CheckBox5->isChecked(), ini);
    writeProfileFlag(kLog, QStringLiteral("AutoSave"), CheckBox2->isChecked(), ini);
    writeProfileString(kLog, QStringLiteral("MaxSize"), Edit2->text(), ini);
    writeProfileInt(kLog, QStringLiteral("OverSizeMethod"), RadioGroup1->itemIndex(), ini);
    writeProfileFlag(QStringLiteral("Ver"), QStringLiteral("VerCHK"), CheckBox3->isChecked(), ini);
}

// Saving comes first, so the main window reads stored values when saved() arrives. When the save
// fails, neither the signal nor accept() is reached and the dialog stays open.
void TConfigFrm::Button2Click() {
    saveLiveSettings();
    emit saved();
    accept();
}

void TConfigFrm::Button3Click() {
    reject();
}

void TConfigFrm::keyPressEvent(QKeyEvent* event) {
    // Neither button is the default or the cancel button.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // The event is accepted rather than passed to QDialog, which would otherwise reject on Esc or
    // look for a default button on Enter.
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// The dialog is centred only over a visible owner. For example, if the owner's frame centre is
// (500, 400) and the dialog's frame is 360 by 310, it moves to (320, 245).
void TConfigFrm::showEvent(QShowEvent* event) {
    QWidget* owner = parentWidget();
    if (owner && owner->isVisible())
        move(owner->frameGeometry().center() -
             QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    QDialog::showEvent(event);
}
