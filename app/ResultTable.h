#pragma once
// The result table: a flat, read-only list of candidates under one band (a
// caption row above the column headers). Cells are addressed by value index,
// the order the columns were created in; the user sees them in another order.
#include <QFrame>
#include <QStringList>

class QLabel;
class QTableWidget;

class ResultTable : public QFrame {
    Q_OBJECT
public:
    enum Column { Likelihood = 0, Extension = 1, FileType = 2, Points = 3, ColumnCount = 4 };

    explicit ResultTable(QWidget* parent = nullptr);

    // The band above the column headers.
    QString bandCaption() const;
    void setBandCaption(const QString& caption);
    void setBandVisible(bool visible);
    bool isBandVisible() const;

    // Rows, cells by value index.
    void clear();
    int rowCount() const;
    void addRow(const QStringList& cellsByValueIndex);
    QString cell(int row, int valueIndex) const;

    // Columns by value index.
    QString columnCaption(int valueIndex) const;
    int visualPosition(int valueIndex) const;
    void setColumnVisible(int valueIndex, bool visible);
    bool isColumnVisible(int valueIndex) const;
    int columnWidth(int valueIndex) const;

    QTableWidget* table() const { return table_; }
    QLabel* band() const { return band_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stretchColumns();

    QLabel* band_;
    QTableWidget* table_;
};
