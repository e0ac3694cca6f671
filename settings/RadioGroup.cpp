/*
 * Builds one radio button per item inside an exclusive button group that the box owns. items_
 * keeps the buttons in construction order, so position i in the list is item i.
 */
#include "settings/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    for (const QString& text : items) {
        auto* button = new QRadioButton(text, this);
        group->addButton(button);
        layout->addWidget(button);
        items_.append(button);
    }
}

int RadioGroup::itemIndex() const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i]->isChecked())
            return i;
    return -1;
}

void RadioGroup::setItemIndex(int index) {
    // With three items, 7 checks item 2 and -5 becomes -1, which clears every button.
    index = std::clamp(index, -1, static_cast<int>(items_.size()) - 1);
    if (index >= 0) {
        items_[index]->setChecked(true);
        return;
    }
    // An exclusive group never lets the last choice go, so step out of it.
    QButtonGroup* group = items_.isEmpty() ? nullptr : items_.front()->group();
    if (group)
        group->setExclusive(false);
    for (QRadioButton* item : items_)
        item->setChecked(false);
    if (group)
        group->setExclusive(true);
}

QRadioButton* RadioGroup::item(int index) const {
    // An out-of-range index gives a null pointer.
    return items_.value(index);
}
