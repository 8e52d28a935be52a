// A strip's header: the line above its data that names its channels, each
// with its line colour, name and unit, so that no legend box ever covers the
// data. The names are laid out once and kept; the stock entry shapes its text
// twice on every redraw (to size and to draw it), which costs a live chart
// that redraws ten times a second more than the lines themselves. A name too
// long for its share of the line is cut in the middle; the whole name is the
// entry's tooltip.
#pragma once

#include <QFont>
#include <QStaticText>
#include <QString>

#include <qcustomplot.h>

class CStripLegendItem : public QCPPlottableLegendItem {
public:
    CStripLegendItem(QCPLegend* pLegend, QCPAbstractPlottable* pPlottable);

    // The widest the name may be drawn, in pixels; 0 for no limit. False
    // when it was that already.
    bool SetMaxTextWidth(int pixels);
    QString FullText() const;
    QString ShownText() const { return Text().text(); }

protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;

private:
    void DrawIcon(QCPPainter* painter, const QRect& rect) const;
    // The name laid out in the entry's font and width; laid out again when
    // any of them changes.
    const QStaticText& Text() const;

    int m_maxTextWidth = 0;
    mutable QStaticText m_text;
    mutable QString m_name;
    mutable QFont m_font;
    mutable int m_laidOutWidth = -1;
};

// The header line itself: a legend laid out in the plot above its strip,
// its entries side by side, lined up with the strip's data area.
class CStripHeader : public QCPLegend {
public:
    CStripHeader();

    // The entry under a point of the plot widget; nullptr where there is none.
    CStripLegendItem* ItemAt(const QPointF& pos) const;

protected:
    // It takes the strips' left and right margins and asks for none of its own.
    int calculateAutoMargin(QCP::MarginSide side) override;
};
