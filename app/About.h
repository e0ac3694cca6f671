#pragma once
// The About box: created at start, kept hidden, shown modally by the About
// command. Its two web addresses open with the default handler.
#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

class TAboutFrm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutFrm(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr; // "版权信息"
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label7 = nullptr; // author's blog address
    QLabel* Label4 = nullptr;
    QLabel* Label8 = nullptr; // release site address
    QLabel* Label10 = nullptr;
    QPushButton* Button1 = nullptr; // "确定"

    void Button1Click();
    void Label7Click();
    void Label8Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TAboutFrm* AboutFrm;
