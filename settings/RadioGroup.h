#pragma once
// A group of exclusive choices whose item index is 0, 1, 2, ..., or -1 when
// none is selected.
#include <QGroupBox>
#include <QList>

class QRadioButton;

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index); // clamped to -1..count-1
    QRadioButton* item(int index) const;

private:
    QList<QRadioButton*> items_;
};
