// A strip's legend entry: the channel's line and its name. The name is laid
// out once and kept; the stock entry shapes its text twice on every redraw
// (to size and to draw it), which costs a live chart that redraws ten times
// a second more than the lines themselves.
#pragma once

#include <QFont>
#include <QStaticText>
#include <QString>

#include <qcustomplot.h>

class CStripLegendItem : public QCPPlottableLegendItem {
public:
    CStripLegendItem(QCPLegend* pLegend, QCPAbstractPlottable* pPlottable);

protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;

private:
    void DrawIcon(QCPPainter* painter, const QRect& rect) const;
    // The name laid out in the entry's font; laid out again when either changes.
    const QStaticText& Text() const;

    mutable QStaticText m_text;
    mutable QString m_name;
    mutable QFont m_font;
};
