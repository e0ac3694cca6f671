#pragma once
// The settings dialog. Its controls hold the eight live settings for the whole
// run: every reader looks at the control at the moment it needs the value.
#include "settings/LiveSettings.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class RadioGroup;

class TConfigFrm : public QDialog, public LiveSettingsSource {
    Q_OBJECT
public:
    // Loads the live settings (FormCreate) and serves them until destroyed.
    explicit TConfigFrm(QWidget* parent = nullptr);
    ~TConfigFrm() override;

    bool autoAnalyze() const override;
    QString outMax() const override;
    bool analyzeMd5() const override;
    bool showPts() const override;
    bool verChk() const override;
    bool autoSave() const override;
    QString maxSize() const override;
    int overSizeMethod() const override;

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

    void Button2Click(); // OK: save all eight keys, tell saved(), close
    void Button3Click(); // Cancel: close

signals:
    // The settings were stored; the main window brings its view up to date.
    void saved();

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
