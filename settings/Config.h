#pragma once
// The settings dialog. Its controls hold the eight live settings for the whole
// run: every reader looks at the control at the moment it needs the value.
#include <QDialog>
#include <QGroupBox>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

// A group of three exclusive choices whose item index is 0, 1, 2, or -1 when
// none is selected.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index); // clamped to -1..2
    QRadioButton* item(int index) const;

private:
    QList<QRadioButton*> items_;
};

class TConfigFrm : public QDialog {
    Q_OBJECT
public:
    explicit TConfigFrm(QWidget* parent = nullptr); // loads the live settings (FormCreate)

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;    // AutoAnalyze
    QLineEdit* Edit1 = nullptr;        // OutMax
    QCheckBox* CheckBox4 = nullptr;    // AnalyzeMD5
    QCheckBox* CheckBox5 = nullptr;    // ShowPts
    QCheckBox* CheckBox3 = nullptr;    // VerCHK
    QCheckBox* CheckBox2 = nullptr;    // AutoSave
    QLineEdit* Edit2 = nullptr;        // MaxSize
    RadioGroup* RadioGroup1 = nullptr; // OverSizeMethod
    QPushButton* Button2 = nullptr;    // OK
    QPushButton* Button3 = nullptr;    // Cancel
    QLabel* Label1 = nullptr;          // "最多显示"
    QLabel* Label2 = nullptr;          // "条结果"
    QLabel* Label4 = nullptr;          // "日志文件大小上限："
    QLabel* Label5 = nullptr;          // "K"

    QString configPath() const { return configPath_; }

    void Button2Click(); // OK: save all eight keys, ApplyViewOptions, close
    void Button3Click(); // Cancel: close

protected:
    void keyPressEvent(QKeyEvent* event) override; // Enter and Esc press nothing
    void showEvent(QShowEvent* event) override;    // centred over the main window

private:
    void buildControls();
    void loadLiveSettings();
    void saveLiveSettings();
    QString configPath_;
};

extern TConfigFrm* ConfigFrm;
