/*
 * Lays out, fills and edits the grid: the cell list, whose row 0 and column 0 hold the headers,
 * sits inside the outer margins past the TITLE_BAND_PX band where paintEvent draws the axis
 * titles. SetHeaderText, SetCellText and SetCellData write items through SetListText, which
 * ignores cells outside the list. An edit runs from BeginAnchorEdit, where OnBeginCellEdit records
 * the anchor cell in m_nEditRow and m_nEditCol and attaches the editor over it, to EndEdit, which
 * detaches it and hands the text to OnEndCellEdit. The base OnEndCellEdit asks the parent, through
 * IGridEditQuery, what the cell shows.
 */
#include "views/GridCtrl.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include "views/UiText.h"

namespace {

constexpr int GRID_TITLE_BAND_PX = CGridCtrl::TITLE_BAND_PX;
// The editor sits 2 px above and 1 px below the cell, over its grid lines.
constexpr int GRID_EDIT_RAISE_PX = 2;
constexpr int GRID_EDIT_LOWER_PX = 1;

}  // namespace

// Members are built in declaration order: m_list must come before m_edit, whose parent is the
// list's viewport, and m_fontTitle before m_fontTitleV, which copies it.
CGridCtrl::CGridCtrl(QWidget* pParent)
    : QWidget(pParent),
      m_list(*this),
      m_fontTitle(QApplication::font()),
      // Qt fonts carry no escapement: the side title is drawn with this font
      // on a painter turned 90 degrees counter-clockwise.
      m_fontTitleV(m_fontTitle),
      m_edit(*this, m_list.viewport())
{
    m_list.setGeometry(GRID_TITLE_BAND_PX, GRID_TITLE_BAND_PX, 0, 0);
    m_list.show();
    m_strTitleX = QString::fromLatin1(UiText::GRID_TITLE_X);
    m_strTitleY = QString::fromLatin1(UiText::GRID_TITLE_Y);
    // The editor moves with its cell when the cells scroll.
    for (QScrollBar* pBar : {m_list.horizontalScrollBar(), m_list.verticalScrollBar()})
        connect(pBar, &QScrollBar::valueChanged, this, &CGridCtrl::FollowEditedCell);
}

CGridCtrl::~CGridCtrl() = default;

void CGridCtrl::SetSize(int rows, int cols)
{
    // Negative sizes count as 0. clear() removes the items but keeps the counts, so the counts are
    // reset to rebuild from nothing.
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    m_list.clear();
    m_list.setRowCount(0);
    m_list.setColumnCount(1);
    m_list.setRowCount(rows + 1);
    // SetSize(2, 3) gives 3 list rows and 4 columns: "0", "1" down column 0 and "0" to "2" along
    // row 0, each column fitted once its number is in.
    for (int r = 1; r <= rows; ++r)
        SetListText(r, 0, QString::number(r - 1));
    FitColumn(0);
    for (int j = 0; j < cols; ++j) {
        m_list.setColumnCount(j + 2);
        SetListText(0, j + 1, QString::number(j));
        FitColumn(j + 1);
    }
    m_nCols = cols;
    m_nRows = rows;
}

void CGridCtrl::SetHeaderText(int axis, int index, const QString& strText, bool bFit)
{
    // axis 0 is the header row, axis 1 the header column; other values do nothing. The header
    // column is refitted whatever bFit says.
    if (axis == 0) {
        SetListText(0, index + 1, strText);
        if (bFit)
            FitColumn(index + 1);
    } else if (axis == 1) {
        SetListText(index + 1, 0, strText);
        FitColumn(0);
    }
}

void CGridCtrl::SetCellText(int row, int col, const QString& strText, bool bFit)
{
    SetListText(row + 1, col + 1, strText);
    if (bFit)
        FitColumn(col + 1);
}

bool CGridCtrl::IsCellSelected(int row, int col) const
{
    // In list coordinates, with the corners ordered so a drag up or left also counts: anchor (3,
    // 4) and end (1, 2) select rows 1 to 3, columns 2 to 4.
    const int top = std::min(m_list.m_nAnchorRow, m_list.m_nEndRow);
    const int bottom = std::max(m_list.m_nAnchorRow, m_list.m_nEndRow);
    const int left = std::min(m_list.m_nAnchorCol, m_list.m_nEndCol);
    const int right = std::max(m_list.m_nAnchorCol, m_list.m_nEndCol);
    if (top < 0 || left < 0)
        return false;
    return row >= top && row <= bottom && col >= left && col <= right;
}

QString CGridCtrl::GetListText(int row, int col) const
{
    const QTableWidgetItem* pItem = m_list.item(row, col);
    return pItem ? pItem->text() : QString();
}

void CGridCtrl::SetCellData(int row, int col, int role, const QVariant& value)
{
    QTableWidgetItem* pItem = m_list.item(row + 1, col + 1);
    if (!pItem) {
        // With no item an invalid value has nothing to take away; otherwise an empty item is made
        // to carry the data, unless the cell lies outside the list.
        if (!value.isValid())
            return;
        SetListText(row + 1, col + 1, QString());
        pItem = m_list.item(row + 1, col + 1);
        if (!pItem)
            return;
    }
    pItem->setData(role, value);
}

void CGridCtrl::SetOuterMargins(const QMargins& margins)
{
    if (margins == m_outerMargins)
        return;
    m_outerMargins = margins;
    PlaceList();
    update();
}

void CGridCtrl::StyleCell(int row, int col, QStyleOptionViewItem& option) const
{
    option.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    // The list's own highlight states are cleared, so the selection shows only by the blue text.
    option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    option.palette.setColor(QPalette::Text, IsCellSelected(row, col) ? QColor(0, 0, 255) : QColor(0, 0, 0));
}

void CGridCtrl::PaintCellOverlay(QPainter&, const QRect&, int, int) const {}

void CGridCtrl::PaintOverCells(QPainter&) const {}

void CGridCtrl::ScrollToCell(int row, int col)
{
    const QModelIndex index = m_list.model()->index(row, col);
    if (!index.isValid())
        return;
    const QRect cell = m_list.visualRect(index);
    const QRect area = m_list.viewport()->rect();
    // Row 0 and column 0 cover the cells under them.
    const int top = row > 0 ? m_list.rowHeight(0) : 0;
    const int left = col > 0 ? m_list.columnWidth(0) : 0;
    QScrollBar* pVertical = m_list.verticalScrollBar();
    // With row 0 20 px tall, a cell top at 10 scrolls back by 10. A cell below scrolls by its
    // overflow but never past putting its top at the band: top 30, bottom 200, viewport bottom 150
    // scroll by min(50, 10) = 10.
    if (cell.top() < top)
        pVertical->setValue(pVertical->value() - (top - cell.top()));
    else if (cell.bottom() > area.bottom())
        pVertical->setValue(pVertical->value() + std::min(cell.bottom() - area.bottom(), cell.top() - top));
    QScrollBar* pHorizontal = m_list.horizontalScrollBar();
    if (cell.left() < left)
        pHorizontal->setValue(pHorizontal->value() - (left - cell.left()));
    else if (cell.right() > area.right())
        pHorizontal->setValue(pHorizontal->value() + std::min(cell.right() - area.right(), cell.left() - left));
}

void CGridCtrl::SetListText(int row, int col, const QString& strText)
{
    // Out-of-range cells are ignored. New items are only enabled, so the list can neither select
    // nor edit them.
    if (row < 0 || col < 0 || row >= m_list.rowCount() || col >= m_list.columnCount())
        return;
    if (QTableWidgetItem* pItem = m_list.item(row, col)) {
        pItem->setText(strText);
        return;
    }
    auto* pItem = new QTableWidgetItem(strText);
    pItem->setFlags(Qt::ItemIsEnabled);
    m_list.setItem(row, col, pItem);
}

void CGridCtrl::FitColumn(int col)
{
    if (col >= 0 && col < m_list.columnCount())
        m_list.resizeColumnToContents(col);
}

void CGridCtrl::BeginAnchorEdit()
{
    if (m_edit.IsAttached() || m_list.m_nAnchorRow < 0 || m_list.m_nAnchorCol < 0)
        return;
    GridEditInfo info;
    info.nRow = m_list.m_nAnchorRow;
    info.nCol = m_list.m_nAnchorCol;
    const bool bRefused = OnBeginCellEdit(info);
    // A refusing override may already have attached the editor, so it is detached.
    if (bRefused) {
        m_edit.Detach();
        return;
    }
    if (m_edit.IsAttached()) {
        m_edit.show();
        m_edit.setFocus(Qt::OtherFocusReason);
        m_edit.selectAll();
    }
}

void CGridCtrl::EndEdit(bool bWithText)
{
    if (!m_edit.IsAttached())
        return;
    GridEditInfo info;
    info.nRow = m_nEditRow;
    info.nCol = m_nEditCol;
    info.bHasText = bWithText && m_edit.HoldsNewNumber();
    if (info.bHasText)
        info.strText = m_edit.text();
    // Detaching hides the editor; its focus loss then finds nothing to end.
    const bool bHadFocus = m_edit.hasFocus();
    m_edit.Detach();
    // Focus returns to the list only if the editor had it, so focus held elsewhere is not taken.
    if (bHadFocus)
        m_list.setFocus(Qt::OtherFocusReason);
    // A true answer stores the text as the label in column 0 of the edited row; the base
    // OnEndCellEdit never answers true.
    if (OnEndCellEdit(info))
        SetListText(info.nRow, 0, info.strText);
}

void CGridCtrl::CommitEdit()
{
    // Only a new number can be vetoed by AcceptsCellText, which leaves the editor open; anything
    // else ends the edit at once.
    if (m_edit.IsAttached() && m_edit.HoldsNewNumber() && !AcceptsCellText(m_edit.text()))
        return;
    EndEdit(true);
}

bool CGridCtrl::AcceptsCellText(const QString&)
{
    return true;
}

bool CGridCtrl::OnBeginCellEdit(const GridEditInfo&)
{
    // Reads the anchor itself rather than info; an anchor in the header row or column refuses the
    // edit.
    const int col = m_list.m_nAnchorCol;
    const int row = m_list.m_nAnchorRow;
    if (col == 0 || row == 0)
        return true;
    m_nEditCol = col;
    m_nEditRow = row;
    m_rcEdit = EditRectOfCell();
    m_edit.Attach(m_rcEdit, GetListText(row, col).left(CGridEdit::MAX_TEXT));
    return false;
}

QRect CGridCtrl::EditRectOfCell() const
{
    const QRect rcCell = m_list.visualRect(m_list.model()->index(m_nEditRow, m_nEditCol));
    // In the viewport's coordinates: a cell at y 40 and 20 px tall gives an editor at y 38, 23 px
    // tall, as wide as the column.
    return QRect(rcCell.left(), rcCell.top() - GRID_EDIT_RAISE_PX, m_list.columnWidth(m_nEditCol),
                 rcCell.height() + GRID_EDIT_RAISE_PX + GRID_EDIT_LOWER_PX);
}

void CGridCtrl::FollowEditedCell()
{
    if (!m_edit.IsAttached())
        return;
    m_rcEdit = EditRectOfCell();
    m_edit.setGeometry(m_rcEdit);
}

bool CGridCtrl::OnEndCellEdit(const GridEditInfo& info)
{
    // The editor was detached before this was called (EndEdit).
    if (!info.bHasText)
        return false;
    auto* pQuery = dynamic_cast<IGridEditQuery*>(parentWidget());
    if (!pQuery)
        return false;
    const std::optional<QString> answer = pQuery->OnGridEditQuery({m_nEditCol, m_nEditRow}, info.strText);
    if (!answer)
        return false;
    // The answer becomes the cell's text; returning false keeps EndEdit from also writing it as
    // the row's label.
    SetListText(m_nEditRow, m_nEditCol, *answer);
    return false;
}

QRect CGridCtrl::InnerRect() const
{
    return rect().marginsRemoved(m_outerMargins);
}

void CGridCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect inner = InnerRect();
    painter.translate(inner.topLeft());

    // The titles keep to the grid's own room: one longer than that is
    // elided rather than drawn over the lines above the grid.
    painter.setClipRect(QRect(QPoint(0, 0), inner.size()));
    painter.setFont(m_fontTitle);
    const QFontMetrics fm(m_fontTitle);
    // The top title is centred: 100 px of text in a 300 px room starts at x 100, its top half a
    // line below the edge.
    const QString strTitleX = fm.elidedText(m_strTitleX, Qt::ElideRight, inner.width());
    const int w = fm.horizontalAdvance(strTitleX);
    const int h = fm.height();
    // Text is placed by its top-left corner, as the titles' layout expects.
    painter.drawText((inner.width() - w) / 2, h / 2 + fm.ascent(), strTitleX);

    painter.setFont(m_fontTitleV);
    const QFontMetrics fmV(m_fontTitleV);
    const QString strTitleY = fmV.elidedText(m_strTitleY, Qt::ElideRight, inner.height());
    const int w2 = fmV.horizontalAdvance(strTitleY);
    // The origin moves to the side title's baseline start and the painter turns, so the text reads
    // upwards, centred on the height, its top half a line from the left edge.
    painter.translate(h / 2, (inner.height() + w2) / 2);
    painter.rotate(-90.0);
    painter.drawText(0, fmV.ascent(), strTitleY);
}

void CGridCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A minimized window gets no resize here, so every size is a real one.
    PlaceList();
}

void CGridCtrl::PlaceList()
{
    const QRect inner = InnerRect();
    // A room smaller than the band leaves the list 0 wide or high.
    m_list.setGeometry(inner.left() + GRID_TITLE_BAND_PX, inner.top() + GRID_TITLE_BAND_PX,
                       std::max(0, inner.width() - GRID_TITLE_BAND_PX),
                       std::max(0, inner.height() - GRID_TITLE_BAND_PX));
}
