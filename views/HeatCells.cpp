/*
 * Colours a grid's data cells by value. StyleHeatCell gives a cell's style option its heat colour,
 * mixed 30% towards the selection blue when the cell is selected, and takes the text colour from
 * that mixed colour. PaintHeatSelection then draws the outer edges of the selected block over the
 * painted cell.
 */
#include "views/HeatCells.h"

#include <cmath>

#include "views/GridCtrl.h"
#include "views/HeatScale.h"

namespace {

// The grid's own selection colour.
const QColor SELECTION_COLOUR(0, 0, 255);
constexpr double SELECTION_TINT = 0.3;
constexpr int SELECTION_LINE_PX = 2;

}  // namespace

QColor BlendColours(const QColor& base, const QColor& over, double amount)
{
    // Each channel moves linearly and rounds, e.g. red 255 towards 0 by 0.3 gives 255 - 76.5 =
    // 178.5, rounded to 179; alpha is not mixed, so the result is opaque.
    auto mix = [amount](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * amount)); };
    return QColor(mix(base.red(), over.red()), mix(base.green(), over.green()), mix(base.blue(), over.blue()));
}

void StyleHeatCell(QStyleOptionViewItem& option, const QColor& background, bool bSelected)
{
    const QColor shown = bSelected ? BlendColours(background, SELECTION_COLOUR, SELECTION_TINT) : background;
    option.backgroundBrush = shown;
    // The text colour is judged on the tinted colour actually painted, so text stays readable
    // while the cell is selected.
    option.palette.setColor(QPalette::Text, CHeatScale::TextColour(shown));
}

void PaintHeatSelection(QPainter& painter, const QRect& rect, const CGridCtrl& grid, int row, int col)
{
    if (!grid.IsCellSelected(row, col))
        return;
    painter.setPen(QPen(SELECTION_COLOUR, SELECTION_LINE_PX));
    // Inset by a pixel so the 2-pixel pen stays inside this cell rather than being painted over by
    // a neighbour.
    const QRect inside = rect.adjusted(1, 1, -1, -1);
    // An edge is drawn only where the neighbour on that side is unselected, so a block of selected
    // cells gets one outline around it with no lines between its cells.
    if (!grid.IsCellSelected(row - 1, col))
        painter.drawLine(inside.topLeft(), inside.topRight());
    if (!grid.IsCellSelected(row + 1, col))
        painter.drawLine(inside.bottomLeft(), inside.bottomRight());
    if (!grid.IsCellSelected(row, col - 1))
        painter.drawLine(inside.topLeft(), inside.bottomLeft());
    if (!grid.IsCellSelected(row, col + 1))
        painter.drawLine(inside.topRight(), inside.bottomRight());
}
