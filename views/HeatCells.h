// Heat colours on the data cells of a grid: the cell's colour under its text,
// tinted blue while the cell is selected, with text that stays readable; and
// the selected rectangle outlined, as blue text alone does not show on colours.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QStyleOptionViewItem>

class CGridCtrl;

// base moved towards over by amount (0: base, 1: over).
QColor BlendColours(const QColor& base, const QColor& over, double amount);

void StyleHeatCell(QStyleOptionViewItem& option, const QColor& background, bool bSelected);
// The edges of the selected rectangle that run along the list cell (row, col).
void PaintHeatSelection(QPainter& painter, const QRect& rect, const CGridCtrl& grid, int row, int col);
