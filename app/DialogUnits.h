// Dialog layouts are given in dialog units: a quarter of the font's average
// character width across, an eighth of its height down, so that a dialog
// keeps its proportions with any font.
#pragma once

#include <QRect>

class QFont;

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);
    // The pixel rectangle of a template rectangle (x, y, width, height).
    QRect Rect(int x, int y, int cx, int cy) const;
    QSize Size(int cx, int cy) const;

private:
    double m_dBaseX;
    double m_dBaseY;
};
