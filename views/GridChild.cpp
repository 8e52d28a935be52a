// The grid's list of cells: the frozen headers, the mouse selection and the
// gestures that start a cell edit.
#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include "views/GridCtrl.h"

namespace {

// Draws every cell as the grid styles it (CGridCtrl::StyleCell), then what
// the grid draws over it.
class CGridCellDelegate : public QStyledItemDelegate {
public:
    CGridCellDelegate(const CGridCtrl& grid, QObject* pParent)
        : QStyledItemDelegate(pParent), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base draws background and text from the option that initStyleOption passed through
        // StyleCell; save and restore keep the overlay's pen, brush or transform from reaching the
        // next cell drawn.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        m_grid.PaintCellOverlay(*painter, option.rect, index.row(), index.column());
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base fills the option from the item first, so StyleCell must come after it or its
        // alignment and colour would be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        m_grid.StyleCell(index.row(), index.column(), *option);
    }

private:
    const CGridCtrl& m_grid;
};

// True only for one typed digit, minus or point: "7" starts an edit, while "a" or an arrow key's
// empty text does not.
bool StartsCellEdit(const QString& typed)
{
    if (typed.size() != 1)
        return false;
    const char16_t ch = typed.front().unicode();
    return ch == u'-' || ch == u'.' || (ch >= u'0' && ch <= u'9');
}

}  // namespace

CGridCtrl::CGridChild::CGridChild(CGridCtrl& grid) : QTableWidget(&grid), m_grid(grid)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Fitting a column looks at every row, as the headers are cells too.
    horizontalHeader()->setResizeContentsPrecision(-1);
    verticalHeader()->setResizeContentsPrecision(-1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setShowGrid(true);
    // The selection is the grid's anchor-to-end rectangle and edits go through BeginAnchorEdit, so
    // the list's own selection and edit triggers are off.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setItemDelegate(new CGridCellDelegate(grid, this));
    // A click makes no cell current, so nothing scrolls under the pointer:
    // the cell clicked stays where it was, its editor with it.
    setAutoScroll(false);
    // By pixels, so that the frozen copies scroll exactly as the cells.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    m_pFrozenColumn = MakeFrozen();
    m_pFrozenRow = MakeFrozen();
    m_pFrozenCorner = MakeFrozen();
    // The frozen row follows only horizontal scrolling and the frozen column only vertical; the
    // corner follows neither and keeps showing cell (0, 0).
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_pFrozenRow->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_pFrozenColumn->verticalScrollBar(),
            &QScrollBar::setValue);
    // Sizes are copied to all three views and the strips placed again, as the strips' sizes come
    // from row 0's height and column 0's width.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        for (QTableView* pFrozen : {m_pFrozenRow, m_pFrozenColumn, m_pFrozenCorner})
            pFrozen->setColumnWidth(col, size);
        PlaceFrozen();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int size) {
        for (QTableView* pFrozen : {m_pFrozenRow, m_pFrozenColumn, m_pFrozenCorner})
            pFrozen->setRowHeight(row, size);
        PlaceFrozen();
    });
}

QTableView* CGridCtrl::CGridChild::MakeFrozen()
{
    auto* pFrozen = new QTableView(this);
    // Sharing the model, the copies show an item's text as soon as it is set; the same delegate
    // class styles them as the list, blue selection included.
    pFrozen->setModel(model());
    pFrozen->setItemDelegate(new CGridCellDelegate(m_grid, pFrozen));
    pFrozen->horizontalHeader()->hide();
    pFrozen->verticalHeader()->hide();
    // The same default row height keeps the copies' rows in line with the list's before any resize
    // is copied over.
    pFrozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    pFrozen->setFrameShape(QFrame::NoFrame);
    pFrozen->setFocusPolicy(Qt::NoFocus);
    pFrozen->setSelectionMode(QAbstractItemView::NoSelection);
    pFrozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pFrozen->setWordWrap(false);
    pFrozen->setShowGrid(true);
    pFrozen->setAutoScroll(false);
    pFrozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pFrozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pFrozen->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    pFrozen->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The list under it takes the mouse and finds the header by CellAt.
    pFrozen->setAttribute(Qt::WA_TransparentForMouseEvents);
    pFrozen->show();
    return pFrozen;
}

void CGridCtrl::CGridChild::PlaceFrozen()
{
    // Not while the copies are being made.
    if (!m_pFrozenCorner)
        return;
    const QRect area = viewport()->geometry();
    const bool bCells = rowCount() > 0 && columnCount() > 0;
    // The header strip is row 0's height capped to the viewport: a 20 px row in a 15 px high
    // viewport gives a 15 px strip. Column 0 sizes the other strip the same way.
    const int headerHeight = bCells ? std::min(rowHeight(0), area.height()) : 0;
    const int headerWidth = bCells ? std::min(columnWidth(0), area.width()) : 0;
    m_pFrozenRow->setGeometry(area.x(), area.y(), area.width(), headerHeight);
    m_pFrozenColumn->setGeometry(area.x(), area.y(), headerWidth, area.height());
    m_pFrozenCorner->setGeometry(area.x(), area.y(), headerWidth, headerHeight);
    for (QTableView* pFrozen : {m_pFrozenRow, m_pFrozenColumn, m_pFrozenCorner})
        pFrozen->setVisible(bCells);
    // Offsets are copied after the geometry changes, so a resized or reshown copy starts where the
    // list is.
    m_pFrozenRow->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    m_pFrozenColumn->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void CGridCtrl::CGridChild::updateGeometries()
{
    // The base lays out viewport and scroll bars first, so PlaceFrozen reads the new viewport
    // geometry.
    QTableWidget::updateGeometries();
    PlaceFrozen();
}

QModelIndex CGridCtrl::CGridChild::CellAt(const QPoint& pos) const
{
    // pos is in viewport coordinates. With the list scrolled 100 px down and row 0 20 px tall, y =
    // 5 hits row 0, where rowAt(5) would give a scrolled data row.
    if (rowCount() == 0 || columnCount() == 0)
        return QModelIndex();
    // Over the frozen headers the header is hit, whatever scrolled under it.
    const int row = pos.y() >= 0 && pos.y() < rowHeight(0) ? 0 : rowAt(pos.y());
    const int col = pos.x() >= 0 && pos.x() < columnWidth(0) ? 0 : columnAt(pos.x());
    // Past the last row or column rowAt or columnAt gives -1, and the index is invalid.
    return row < 0 || col < 0 ? QModelIndex() : model()->index(row, col);
}

void CGridCtrl::CGridChild::paintEvent(QPaintEvent* event)
{
    QTableWidget::paintEvent(event);
    // Opened on the viewport once the base has drawn every cell, so PaintOverCells draws over them
    // in viewport coordinates.
    QPainter painter(viewport());
    m_grid.PaintOverCells(painter);
}

void CGridCtrl::CGridChild::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    if (!StartsCellEdit(typed)) {
        QTableWidget::keyPressEvent(event);
        return;
    }
    // BeginAnchorEdit selects the cell's text and setText replaces it with the key, cursor after
    // it: typing 7 over 12 leaves 7. A refused edit still consumes the key.
    m_grid.BeginAnchorEdit();
    CGridEdit& edit = m_grid.m_edit;
    if (edit.IsAttached()) {
        edit.setText(typed);
        edit.setCursorPosition(1);
    }
}

void CGridCtrl::CGridChild::mousePressEvent(QMouseEvent* event)
{
    // Only a plain left press moves the selection, collapsing it to the hit cell, header cells
    // included; a press over no cell sets all four to -1, which IsCellSelected reads as none.
    if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton &&
        event->modifiers() == Qt::NoModifier) {
        const QModelIndex hit = CellAt(event->position().toPoint());
        if (hit.isValid()) {
            m_nAnchorCol = m_nEndCol = hit.column();
            m_nAnchorRow = m_nEndRow = hit.row();
        } else {
            m_nAnchorCol = m_nAnchorRow = m_nEndCol = m_nEndRow = -1;
        }
        viewport()->update();
    }
    QTableWidget::mousePressEvent(event);
}

void CGridCtrl::CGridChild::mouseMoveEvent(QMouseEvent* event)
{
    // With the left button held the base is skipped and only the end cell moves; over no cell it
    // stays where it was.
    if (!(event->buttons() & Qt::LeftButton)) {
        QTableWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QModelIndex hit = CellAt(pos);
    if (hit.isValid()) {
        m_nEndCol = hit.column();
        m_nEndRow = hit.row();
    }
    // Dragging past the table's lower right corner reaches the last cell.
    const QModelIndex last = model()->index(m_grid.m_nRows, m_grid.m_nCols);
    if (last.isValid()) {
        const QRect rcLast = visualRect(last);
        if (pos.x() > rcLast.right())
            m_nEndCol = m_grid.m_nCols;
        if (pos.y() > rcLast.bottom())
            m_nEndRow = m_grid.m_nRows;
    }
    viewport()->update();
}

void CGridCtrl::CGridChild::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press before it has already made this cell the anchor; the base handling is skipped.
    if (event->button() == Qt::LeftButton)
        m_grid.BeginAnchorEdit();
}
