#pragma once
// The definitions update dialog: created at start, kept hidden, shown modally
// by the Update command. Its button runs the update job, which reports here.
#include "online/DBUpdateView.h"

#include <QDialog>
#include <functional>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

class TDBUpdateFrm : public QDialog, public DBUpdateView {
    Q_OBJECT
public:
    // loadDefs reloads the definitions package in the main window (LoadDefs).
    TDBUpdateFrm(QWidget* parent, std::function<void()> loadDefs);
    ~TDBUpdateFrm() override;

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr; // the current definition count
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label2 = nullptr;       // status line
    QPushButton* Button1 = nullptr; // "检测并更新"
    QPushButton* Button2 = nullptr; // "返回"

    // Shows the dialog modally; returns when it is closed. While a closed
    // dialog's job is still running, the dialog comes back without a second
    // modal loop.
    void showModally();

    void FormShow();
    void Button1Click();
    void Button2Click();
    void FormClose();

    // What the update job reports.
    void setCheckButtonEnabled(bool enabled) override;
    void setStatusText(const QString& text) override;
    void IdHTTP1WorkBegin(qint64 workCountMax) override;
    void IdHTTP1Work(qint64 workCount) override;
    void reloadDefinitions() override;
    void showDefsNum() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> loadDefs_;
    bool inModalLoop_ = false;
};

extern TDBUpdateFrm* DBUpdateFrm;
