/*
 * Shows a log table binned on two axes as a read-only grid of heat-coloured cells. SetTable writes
 * the headers, cell texts and tooltips, and keeps each cell's figure and sample count in two
 * row-major vectors. StyleCell and PaintCellOverlay then use DataIndex to find a painted cell's
 * figure and colour it from the heat scale. Cells with some samples, but fewer than the least
 * number shown, are blended toward white and their text greyed.
 */
#include "views/LogTableGrid.h"

#include "logfile/LogText.h"
#include "logfile/TableCsv.h"
#include "views/HeatCells.h"

namespace {

// A faded cell keeps a trace of its colour and greys its text.
constexpr double FADE_TO_WHITE = 0.7;
// Used only on faded cells that are not selected, so a selection keeps its own text colour.
const QColor FADED_TEXT(120, 120, 120);

QString Fixed(double value, int decimals)
{
    return QString::fromStdString(FormatFixed(value, decimals));
}

}  // namespace

CLogTableGrid::CLogTableGrid(QWidget* pParent) : CGridCtrl(pParent)
{
    setObjectName(QStringLiteral("logTableGrid"));
    Clear();
}

// With the vectors empty, DataIndex finds no figure, so StyleCell leaves every cell in the plain
// grid style.
void CLogTableGrid::Clear()
{
    m_figures.clear();
    m_counts.clear();
    m_scale = CHeatScale();
    m_strTitleX.clear();
    m_strTitleY.clear();
    SetSize(0, 0);
    update();
}

void CLogTableGrid::SetTable(const LogTable& table, const LogTableShown& shown)
{
    m_strTitleX = shown.columnTitle;
    m_strTitleY = shown.rowTitle;
    m_minSamples = shown.minSamples;
    m_nDecimals = ::StatisticDecimals(shown.statistic, shown.valueDecimals);
    m_figures.clear();
    m_counts.clear();
    SetSize(table.rows, table.columns);
    // Labels beyond the table's size are ignored, and missing labels leave those headers blank.
    for (int c = 0; c < table.columns && c < static_cast<int>(shown.columnLabels.size()); ++c)
        SetHeaderText(0, c, QString::fromStdString(shown.columnLabels[static_cast<std::size_t>(c)]), true);
    for (int r = 0; r < table.rows && r < static_cast<int>(shown.rowLabels.size()); ++r)
        SetHeaderText(1, r, QString::fromStdString(shown.rowLabels[static_cast<std::size_t>(r)]), true);

    // One entry per cell, indexed r * columns + c: with 3 columns, cell row 1, column 2 is entry
    // 5.
    m_figures.assign(table.cells.size(), std::nullopt);
    m_counts.assign(table.cells.size(), 0);
    bool bNegative = false;
    const int meanDecimals = ::StatisticDecimals(TableStatistic::Mean, shown.valueDecimals);
    for (int r = 0; r < table.rows; ++r) {
        for (int c = 0; c < table.columns; ++c) {
            const std::size_t i = static_cast<std::size_t>(r * table.columns + c);
            const TableCellFigures& cell = table.cells[i];
            // A cell without a figure gets empty text and no heat colour.
            m_figures[i] = cell.Statistic(shown.statistic);
            m_counts[i] = cell.count;
            bNegative = bNegative || (m_figures[i] && *m_figures[i] < 0.0);
            SetCellText(r, c, m_figures[i] ? Fixed(*m_figures[i], m_nDecimals) : QString(), false);
            // The mean is worked out from sum / count here, so a cell with no samples is caught
            // first and never divides by zero.
            SetCellData(r, c, Qt::ToolTipRole,
                        cell.count == 0
                            ? QVariant(tr("No samples"))
                            : QVariant(tr("%1 samples\nminimum %2\nmaximum %3\nmean %4")
                                           .arg(cell.count)
                                           .arg(Fixed(cell.minimum, shown.valueDecimals),
                                                Fixed(cell.maximum, shown.valueDecimals),
                                                Fixed(cell.sum / static_cast<double>(cell.count), meanDecimals))));
        }
    }
    for (int c = 0; c <= table.columns; ++c)
        m_list.resizeColumnToContents(c);
    // Figures on both sides of 0 (a correction, a trim) diverge from it;
    // counts and figures of one sign run from low to high.
    m_scale = CHeatScale::ForValues(m_figures, bNegative && shown.statistic != TableStatistic::Count);
    update();
    m_list.viewport()->update();
}

std::optional<int> CLogTableGrid::DataIndex(int row, int col) const
{
    // Row 0 and column 0 of the grid are headers, so data cell (1, 1) is entry 0. With 4 columns,
    // row 2, column 3 is (2 - 1) * 4 + (3 - 1) = 6.
    if (row < 1 || col < 1 || row > m_nRows || col > m_nCols)
        return std::nullopt;
    // While the grid is resized its size and the figures may disagree.
    const int index = (row - 1) * m_nCols + (col - 1);
    if (static_cast<std::size_t>(index) >= m_figures.size())
        return std::nullopt;
    return index;
}

bool CLogTableGrid::IsFaded(int row, int col) const
{
    // Takes data coordinates, which start at 0, so one is added for the header row and column.
    // With a least number of 5, a count of 3 is faded, while counts of 0 and 5 are not.
    const std::optional<int> index = DataIndex(row + 1, col + 1);
    return index && m_counts[static_cast<std::size_t>(*index)] > 0 &&
           m_counts[static_cast<std::size_t>(*index)] < m_minSamples;
}

void CLogTableGrid::StyleCell(int row, int col, QStyleOptionViewItem& option) const
{
    // The base style comes first; only a cell with a figure is recoloured after it.
    CGridCtrl::StyleCell(row, col, option);
    const std::optional<int> index = DataIndex(row, col);
    if (!index || !m_figures[static_cast<std::size_t>(*index)])
        return;
    QColor background = m_scale.Colour(*m_figures[static_cast<std::size_t>(*index)]);
    const bool bFaded = IsFaded(row - 1, col - 1);
    if (bFaded)
        background = BlendColours(background, Qt::white, FADE_TO_WHITE);
    const bool bSelected = IsCellSelected(row, col);
    StyleHeatCell(option, background, bSelected);
    if (bFaded && !bSelected)
        option.palette.setColor(QPalette::Text, FADED_TEXT);
}

void CLogTableGrid::PaintCellOverlay(QPainter& painter, const QRect& rect, int row, int col) const
{
    const std::optional<int> index = DataIndex(row, col);
    // The selection mark is drawn only over cells that have a figure.
    if (index && m_figures[static_cast<std::size_t>(*index)])
        PaintHeatSelection(painter, rect, *this, row, col);
}

bool CLogTableGrid::OnBeginCellEdit(const GridEditInfo&)
{
    return true;  // figures of a log are not edited
}
