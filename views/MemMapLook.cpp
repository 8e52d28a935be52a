// How the memory map view shows its cells: the bytes of the last read and the
// one before it, the change since then on each cell that changed, the heat
// colours with their legend, and the engine's cell drawn over them.
#include <QDateTime>
#include <QHeaderView>
#include <QScrollBar>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "definitions/Definitions.h"
#include "definitions/MapText.h"
#include "views/HeatCells.h"
#include "views/HeatLegend.h"
#include "views/MapInfoBar.h"
#include "views/MemMapView.h"

namespace {

// The trail: cells just left are shaded this dark, fading to nothing.
constexpr int TRAIL_MAX_ALPHA = 110;
constexpr int LEGEND_WIDTH_PX = 76;
constexpr int LEGEND_GAP_PX = 8;

}  // namespace

std::optional<int> CMemMapView::CellIndexOfAddress(LPARAM address) const
{
    if (!m_pMap || m_nCols <= 0)
        return std::nullopt;
    // Bytes of an earlier, larger map or of other requests never land here.
    const long long offset = static_cast<long long>(address) - m_pMap->baseAddress;
    if (offset < 0 || offset >= static_cast<long long>(m_nRows) * m_nCols)
        return std::nullopt;
    return static_cast<int>(offset);
}

void CMemMapView::ResetCellBytes()
{
    const std::size_t cells = static_cast<std::size_t>(std::max(0, m_nRows * m_nCols));
    m_bytes.assign(cells, std::nullopt);
    m_previousBytes.assign(cells, std::nullopt);
    m_readAtSeconds = 0;
    UpdateHeatScale();
    LayOut();
}

void CMemMapView::KeepPreviousRead()
{
    // A read that brought nothing (the link went at once) leaves the one
    // before it as the base of the change marks.
    if (std::any_of(m_bytes.begin(), m_bytes.end(), [](const auto& byte) { return byte.has_value(); }))
        m_previousBytes = m_bytes;
    m_bytes.assign(m_bytes.size(), std::nullopt);
    for (int row = 0; row < m_nRows; ++row)
        for (int col = 0; col < m_nCols; ++col) {
            SetCellData(row, col, Qt::FontRole, QVariant());
            SetCellData(row, col, Qt::ToolTipRole, QVariant());
        }
    UpdateHeatScale();
}

QString CMemMapView::CellText(float value) const
{
    if (!m_pMap || !m_pMap->cell)
        return QString();
    return QString::fromStdString(FormatMapCellValue(*m_pMap->cell, value, m_links.bImperialUnits));
}

int CMemMapView::CellDecimals() const
{
    return m_pMap && m_pMap->cell ? m_pMap->cell->decimals : 0;
}

std::optional<double> CMemMapView::CellValue(int index) const
{
    if (!m_pMap || !m_pMap->cell || index < 0 || static_cast<std::size_t>(index) >= m_bytes.size() ||
        !m_bytes[static_cast<std::size_t>(index)])
        return std::nullopt;
    return m_pMap->cell->RawToValue(*m_bytes[static_cast<std::size_t>(index)], m_links.bImperialUnits);
}

void CMemMapView::ShowCellByte(int index, std::uint8_t byte, bool bRead)
{
    if (static_cast<std::size_t>(index) >= m_bytes.size())
        return;
    m_bytes[static_cast<std::size_t>(index)] = byte;
    if (bRead)
        m_readAtSeconds = QDateTime::currentSecsSinceEpoch();
    if (!m_pMap->cell)
        return;
    const ParameterDef& cell = *m_pMap->cell;
    const int row = index / m_nCols;
    const int col = index % m_nCols;
    const float value = cell.RawToValue(byte, m_links.bImperialUnits);
    const QString strValue = CellText(value);
    const std::optional<std::uint8_t> previous = m_previousBytes[static_cast<std::size_t>(index)];
    if (bRead && previous && *previous != byte) {
        // What the control unit learned since the last read: the change,
        // in bold, and the value before it in the tip.
        const float before = cell.RawToValue(*previous, m_links.bImperialUnits);
        const float change = static_cast<float>(double(value) - double(before));
        QString strChange = CellText(change);
        if (change > 0.0f)
            strChange.prepend(QLatin1Char('+'));
        SetCellText(row, col, strChange, true);
        QFont bold = m_list.font();
        bold.setBold(true);
        SetCellData(row, col, Qt::FontRole, bold);
        SetCellData(row, col, Qt::ToolTipRole, tr("was %1").arg(CellText(before)));
    } else {
        SetCellText(row, col, strValue, true);
        SetCellData(row, col, Qt::FontRole, QVariant());
        // The whole value, with its unit, where a narrow column hides it.
        const QString strUnit =
            cell.unit ? QString::fromStdU16String(cell.unit->Label(m_links.bImperialUnits)).trimmed() : QString();
        SetCellData(row, col, Qt::ToolTipRole, strUnit.isEmpty() ? strValue : strValue + QLatin1Char(' ') + strUnit);
    }
    UpdateHeatScale();
    // Fitting the column may have widened it.
    PlaceLegend();
}

void CMemMapView::UpdateHeatScale()
{
    std::vector<std::optional<double>> values(m_bytes.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = CellValue(static_cast<int>(i));
    const bool bSigned = m_pMap && m_pMap->cell && (m_pMap->cell->flags & PARAM_SIGNED);
    // A few cells far off the rest (a value just written) must not wash the
    // others out: the ends are the 2nd and 98th percentiles.
    const CHeatScale scale = CHeatScale::ForValues(values, bSigned, true);
    const bool bChanged = scale.IsEmpty() != m_heatScale.IsEmpty() || scale.Low() != m_heatScale.Low() ||
                          scale.High() != m_heatScale.High() || scale.IsDiverging() != m_heatScale.IsDiverging() ||
                          scale.CountBelow() != m_heatScale.CountBelow() ||
                          scale.CountAbove() != m_heatScale.CountAbove();
    m_heatScale = scale;
    if (!bChanged)
        return;
    m_pLegend->SetScale(m_heatScale, CellDecimals());
    // Every cell's colour depends on the scale's ends.
    if (m_bHeatColours)
        m_list.viewport()->update();
}

void CMemMapView::SetHeatColours(bool bOn)
{
    if (bOn == m_bHeatColours)
        return;
    m_bHeatColours = bOn;
    LayOut();
    m_list.viewport()->update();
}

QColor CMemMapView::CellBackground(int row, int col) const
{
    if (!m_bHeatColours || row < 1 || col < 1 || row > m_nRows || col > m_nCols)
        return QColor();
    const std::optional<double> value = CellValue((row - 1) * m_nCols + (col - 1));
    return value ? m_heatScale.Colour(*value) : QColor();
}

void CMemMapView::StyleCell(int row, int col, QStyleOptionViewItem& option) const
{
    CGridCtrl::StyleCell(row, col, option);
    const QColor background = CellBackground(row, col);
    if (background.isValid())
        StyleHeatCell(option, background, IsCellSelected(row, col));
}

void CMemMapView::PaintCellOverlay(QPainter& painter, const QRect& rect, int row, int col) const
{
    if (row < 1 || col < 1)
        return;
    const MapCell cell{row - 1, col - 1};
    const std::int64_t nowMs = NowMs();
    if (const double trail = m_engineCell.TrailStrength(cell, nowMs); trail > 0.0)
        painter.fillRect(rect, QColor(0, 0, 0, static_cast<int>(TRAIL_MAX_ALPHA * trail)));

    if (CellBackground(row, col).isValid())
        PaintHeatSelection(painter, rect, *this, row, col);
}

void CMemMapView::PaintOverCells(QPainter& painter) const
{
    // The engine's cell: a dark frame on its grid lines with a light one
    // around it, seen on light and dark colours alike; its number stays clear.
    const std::optional<MapCell> cell = m_engineCell.Cell(NowMs());
    const QModelIndex index = cell ? m_list.model()->index(cell->row + 1, cell->column + 1) : QModelIndex();
    if (!index.isValid())
        return;
    const QRectF rect = m_list.visualRect(index);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, ENGINE_OUTLINE_PX, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(rect.adjusted(-0.5, -0.5, -0.5, -0.5));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(rect.adjusted(-ENGINE_OUTLINE_PX, -ENGINE_OUTLINE_PX, ENGINE_OUTLINE_PX - 1, ENGINE_OUTLINE_PX - 1));
}

void CMemMapView::resizeEvent(QResizeEvent* event)
{
    CGridCtrl::resizeEvent(event);
    LayOut();
}

void CMemMapView::LayOut()
{
    m_pInfoBar->layout()->invalidate();
    const int top = m_pInfoBar->isVisibleTo(this) ? m_pInfoBar->sizeHint().height() : 0;
    const bool bLegend = m_bHeatColours && m_pMap && m_pMap->cell;
    m_pInfoBar->setGeometry(0, 0, width(), top);
    m_pLegend->setVisible(bLegend);
    SetOuterMargins(QMargins(0, top, bLegend ? LEGEND_WIDTH_PX : 0, 0));
    PlaceLegend();
}

int CMemMapView::PreferredHeight(int nRows) const
{
    const int infoBar = m_pInfoBar->HasText() ? m_pInfoBar->sizeHint().height() : 0;
    return infoBar + TITLE_BAND_PX + 2 * m_list.frameWidth() +
           (nRows + 1) * m_list.verticalHeader()->defaultSectionSize() +
           m_list.horizontalScrollBar()->sizeHint().height();
}

void CMemMapView::PlaceLegend()
{
    if (!m_pLegend->isVisibleTo(this))
        return;
    // Right of the last column while the cells leave room in the list,
    // else in the band kept free at the right; level with the cells.
    int cellsRight = m_list.x() + m_list.frameWidth();
    for (int col = 0; col < m_list.columnCount(); ++col)
        cellsRight += m_list.columnWidth(col);
    const int x = std::min(cellsRight + LEGEND_GAP_PX, width() - LEGEND_WIDTH_PX);
    const int y = m_list.y() + m_list.frameWidth();
    const int cellsHeight = m_list.rowHeight(0) * (m_nRows + 1);
    m_pLegend->setGeometry(x, y, LEGEND_WIDTH_PX, std::max(0, std::min(height() - y, cellsHeight)));
    m_pLegend->raise();
}
