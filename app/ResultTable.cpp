/*
 * A framed widget that stacks a caption band over a four-column, read-only table allowing one
 * selected row at a time, used for identification results. Columns are addressed by value index
 * everywhere, while construction moves them into a different visual order. stretchColumns keeps
 * the visible columns filling the viewport in proportion to their design widths. It runs when the
 * frame, the viewport or the scroll range changes and when a column is shown or hidden. Callers
 * set the band's text and visibility.
 */
#include "app/ResultTable.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// caption is the header text, visual is the target visual position, and width is the design width,
// whose share of the total sets the stretched width.
struct ColumnSpec {
    const char* caption;
    int visual;
    int width;
};
// By value index.
const ColumnSpec kColumns[ResultTable::ColumnCount] = {
    {"可能性", 0, 66},
    {"扩展名", 2, 66},
    {"文件类型", 1, 222},
    {"匹配数", 3, 69},
};
} // namespace

ResultTable::ResultTable(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    band_ = new QLabel(QStringLiteral("文件的MD5值："), this);
    band_->setObjectName(QStringLiteral("band"));
    band_->setAlignment(Qt::AlignCenter);
    band_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    band_->setAutoFillBackground(true);
    band_->setBackgroundRole(QPalette::Button);
    band_->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(band_);

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setFrameStyle(QFrame::NoFrame);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setShowGrid(true);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(18);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumSectionSize(8);
    // Captions and widths are set by value index. The nested loop below then moves each column to
    // its visual slot. For example, file type (index 2) moves to visual 1, which pushes extension
    // to visual 2.
    for (int i = 0; i < ColumnCount; ++i) {
        table_->setHorizontalHeaderItem(
            i, new QTableWidgetItem(QString::fromUtf8(kColumns[i].caption)));
        table_->setColumnWidth(i, kColumns[i].width);
    }
    // Visual order: likelihood, file type, extension, points.
    for (int visual = 0; visual < ColumnCount; ++visual)
        for (int i = 0; i < ColumnCount; ++i)
            if (kColumns[i].visual == visual)
                header->moveSection(header->visualIndex(i), visual);
    // Viewport resizes and scroll-range changes, such as the vertical bar appearing as rows fill
    // the table, change the width to share.
    table_->viewport()->installEventFilter(this);
    connect(table_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { stretchColumns(); });
    layout->addWidget(table_);
    // The band matches the header's height so it reads as an extra header row.
    band_->setFixedHeight(header->sizeHint().height());
}

QString ResultTable::bandCaption() const {
    return band_->text();
}
void ResultTable::setBandCaption(const QString& caption) {
    band_->setText(caption);
}
void ResultTable::setBandVisible(bool visible) {
    band_->setVisible(visible);
}
bool ResultTable::isBandVisible() const {
    // isHidden, not isVisible, so the answer does not depend on whether the window is on screen.
    return !band_->isHidden();
}

void ResultTable::clear() {
    // Removes the rows only; headers, widths and hidden columns stay.
    table_->setRowCount(0);
}
int ResultTable::rowCount() const {
    return table_->rowCount();
}

void ResultTable::addRow(const QStringList& cells) {
    const int row = table_->rowCount();
    table_->insertRow(row);
    for (int i = 0; i < ColumnCount; ++i) {
        // Missing cells become empty; cells past the fourth are dropped.
        auto* item = new QTableWidgetItem(i < cells.size() ? cells[i] : QString());
        // A long type name is cut off at the column's edge; the tip shows it whole.
        item->setToolTip(item->text());
        table_->setItem(row, i, item);
    }
}

QString ResultTable::cell(int row, int valueIndex) const {
    const QTableWidgetItem* item = table_->item(row, valueIndex);
    return item ? item->text() : QString();
}

QString ResultTable::columnCaption(int valueIndex) const {
    // valueIndex must be 0 to 3; the constructor gives each column a header item.
    return table_->horizontalHeaderItem(valueIndex)->text();
}

int ResultTable::visualPosition(int valueIndex) const {
    return table_->horizontalHeader()->visualIndex(valueIndex);
}

void ResultTable::setColumnVisible(int valueIndex, bool visible) {
    table_->setColumnHidden(valueIndex, !visible);
    // Hiding or showing a column changes the total the widths are shared from.
    stretchColumns();
}

bool ResultTable::isColumnVisible(int valueIndex) const {
    return !table_->isColumnHidden(valueIndex);
}
int ResultTable::columnWidth(int valueIndex) const {
    return table_->columnWidth(valueIndex);
}

void ResultTable::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    stretchColumns();
}

bool ResultTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::Resize)
        stretchColumns();
    return QFrame::eventFilter(watched, event);
}

// The visible columns share the viewport's width in proportion to their
// design widths; the last one takes what rounding leaves.
void ResultTable::stretchColumns() {
    const int available = table_->viewport()->width();
    // Zero or less before the widget is laid out.
    if (available <= 0)
        return;
    int total = 0;
    int last = -1;
    for (int visual = 0; visual < ColumnCount; ++visual) {
        const int i = table_->horizontalHeader()->logicalIndex(visual);
        if (!table_->isColumnHidden(i)) {
            total += kColumns[i].width;
            last = i;
        }
    }
    // Returns when every column is hidden.
    if (total == 0)
        return;
    int used = 0;
    for (int visual = 0; visual < ColumnCount; ++visual) {
        const int i = table_->horizontalHeader()->logicalIndex(visual);
        if (table_->isColumnHidden(i))
            continue;
        // With all four visible, total = 423. At 400 pixels, likelihood gets 400*66/423 = 62, file
        // type 209 and extension 62. Points, last in visual order, gets 400 - 333 = 67.
        const int w = i == last ? available - used : available * kColumns[i].width / total;
        table_->setColumnWidth(i, w);
        used += w;
    }
}
