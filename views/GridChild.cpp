// The grid's list of cells: the mouse selection and the gestures that start
// a cell edit.
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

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
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        m_grid.PaintCellOverlay(*painter, option.rect, index.row(), index.column());
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        m_grid.StyleCell(index.row(), index.column(), *option);
    }

private:
    const CGridCtrl& m_grid;
};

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
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setItemDelegate(new CGridCellDelegate(grid, this));
}

void CGridCtrl::CGridChild::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    if (!StartsCellEdit(typed)) {
        QTableWidget::keyPressEvent(event);
        return;
    }
    m_grid.BeginAnchorEdit();
    CGridEdit& edit = m_grid.m_edit;
    if (edit.IsAttached()) {
        edit.setText(typed);
        edit.setCursorPosition(1);
    }
}

void CGridCtrl::CGridChild::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton &&
        event->modifiers() == Qt::NoModifier) {
        const QModelIndex hit = indexAt(event->position().toPoint());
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
    if (!(event->buttons() & Qt::LeftButton)) {
        QTableWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QModelIndex hit = indexAt(pos);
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
    if (event->button() == Qt::LeftButton)
        m_grid.BeginAnchorEdit();
}
