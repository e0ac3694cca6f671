/*
 * Builds the fixed-size About dialog: a group box of hand-placed labels, an OK button that accepts
 * the dialog, and two labels styled as links. The dialog filters its own link labels' events, and
 * a left-button release on one opens that label's text with the default handler, run under
 * runGuarded. The first instance constructed registers itself in the global AboutFrm pointer.
 */
#include "app/About.h"

#include "platform/ErrorBox.h"
#include "platform/Opener.h"
#include "platform/ProgramFont.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

// Null until a TAboutFrm is constructed; only the first one constructed is stored here.
TAboutFrm* AboutFrm = nullptr;

namespace {
// The label becomes a child of parent, which deletes it, and adjustSize fits it to its text at the
// given position.
QLabel* label(QWidget* parent, const QString& text, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// Only the look of a link: underline, blue text and a hand cursor. It opens nothing by itself, so
// the caller must install an event filter. It is sized again because the font changed.
QLabel* link(QWidget* parent, const QString& address, int x, int y) {
    QLabel* l = label(parent, address, x, y);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(p);
    l->setCursor(Qt::PointingHandCursor);
    l->adjustSize();
    return l;
}
} // namespace

TAboutFrm::TAboutFrm(QWidget* parent) : QDialog(parent) {
    if (!AboutFrm)
        AboutFrm = this;
    setObjectName(QStringLiteral("AboutFrm"));
    // Title bar with a close button only, no minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("关于"));
    setFont(programFont());
    setFixedSize(370, 290);

    GroupBox1 = new QGroupBox(QStringLiteral("版权信息"), this);
    // The box leaves a margin of about 8 pixels on each side of the 370 by 290 dialog: 370 - 8 -
    // 353 = 9.
    GroupBox1->setGeometry(8, 8, 353, 273);
    Label1 = label(GroupBox1, QStringLiteral("Quarvex v2.0"), 24, 24);
    Label2 = new QLabel(QStringLiteral("本软件基于 Quarvex 识别引擎 libtridlib 构建，完全免费。"
                                       "感谢识别库的开发者提供接口函数！"),
                        GroupBox1);
    // Two lines of the CJK faces found here need a little more than 24 pixels.
    Label2->setGeometry(24, 48, 300, 36);
    Label2->setWordWrap(true);
    Label6 = label(GroupBox1, QStringLiteral("作者：Quarvex 开发组"), 24, 96);
    Label3 = label(GroupBox1, QStringLiteral("作者博客："), 24, 128);
    // The label's text is also the address Label7Click opens, so editing the text changes where
    // the click leads.
    Label7 = link(GroupBox1, QStringLiteral("http://blog.quarvex.example.org/"), 88, 128);
    Label4 = label(GroupBox1, QStringLiteral("发布网址："), 24, 144);
    Label8 = link(GroupBox1, QStringLiteral("http://download.quarvex.example.org/"), 88, 144);
    Label10 = label(GroupBox1, QStringLiteral("2025-2026"), 136, 192);
    Button1 = new QPushButton(QStringLiteral("确定"), GroupBox1);
    Button1->setGeometry(136, 224, 75, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Label7->installEventFilter(this);
    Label8->installEventFilter(this);
}

void TAboutFrm::Button1Click() {
    accept();
}
void TAboutFrm::Label7Click() {
    openWithDefaultHandler(Label7->text());
}
void TAboutFrm::Label8Click() {
    openWithDefaultHandler(Label8->text());
}

bool TAboutFrm::eventFilter(QObject* watched, QEvent* event) {
    // Acts on release rather than press, and only for the left button.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label7)
            runGuarded([this] { Label7Click(); });
        else if (watched == Label8)
            runGuarded([this] { Label8Click(); });
    }
    // The event is always passed on, so the labels keep their normal handling.
    return QDialog::eventFilter(watched, event);
}
