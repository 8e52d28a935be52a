/*
 * Two QCustomPlot legend classes for the strip headers. CStripLegendItem caches its name as a
 * QStaticText elided to a width limit. Text() redoes that layout only when the name, font or limit
 * differs from the cached copy, and both sizing (minimumOuterSizeHint) and drawing (draw) read the
 * result. CStripHeader is a legend without frame or selection whose entries fill one row, and
 * ItemAt finds the entry under a point.
 */
#include "views/StripLegendItem.h"

#include <QFontMetrics>
#include <QtMath>

#include <algorithm>

namespace {

// Room between the entries of one header.
constexpr int HEADER_ENTRY_SPACING_PX = 16;

}  // namespace

CStripLegendItem::CStripLegendItem(QCPLegend* pLegend, QCPAbstractPlottable* pPlottable)
    : QCPPlottableLegendItem(pLegend, pPlottable)
{
    m_text.setTextFormat(Qt::PlainText);
    m_text.setPerformanceHint(QStaticText::AggressiveCaching);
}

bool CStripLegendItem::SetMaxTextWidth(int pixels)
{
    // Text() notices the new limit on its next call by comparing it with m_laidOutWidth.
    if (pixels == m_maxTextWidth)
        return false;
    m_maxTextWidth = pixels;
    return true;
}

QString CStripLegendItem::FullText() const
{
    return mPlottable ? mPlottable->name() : QString();
}

const QStaticText& CStripLegendItem::Text() const
{
    const QFont font = getFont();
    // m_laidOutWidth starts at -1, which no limit equals, so the first call always lays out.
    if (m_name != FullText() || m_font != font || m_laidOutWidth != m_maxTextWidth || m_text.text().isEmpty()) {
        m_name = FullText();
        m_font = font;
        m_laidOutWidth = m_maxTextWidth;
        // A limit of 0 keeps the whole name; otherwise the middle is cut, keeping both ends.
        m_text.setText(m_maxTextWidth > 0 ? QFontMetrics(font).elidedText(m_name, Qt::ElideMiddle, m_maxTextWidth)
                                          : m_name);
        // Preparing with the entry's font lets drawStaticText reuse the glyph layout on every
        // redraw.
        m_text.prepare(QTransform(), m_font);
    }
    return m_text;
}

void CStripLegendItem::DrawIcon(QCPPainter* painter, const QRect& rect) const
{
    // As a graph draws its own icon (which only the stock entry may ask for):
    // its line across the middle, its dot in the centre.
    const auto* pGraph = qobject_cast<const QCPGraph*>(mPlottable);
    if (!pGraph)
        return;
    // Kept as a double: a rect 11 px high at top 0 gives a middle of 5.5, not 5.
    const double middle = rect.top() + rect.height() / 2.0;
    if (pGraph->lineStyle() != QCPGraph::lsNone) {
        painter->setAntialiasing(pGraph->antialiased());
        painter->setPen(pGraph->pen());
        // Past the right edge, or the last dash of a dashed pen would be missing.
        painter->drawLine(QLineF(rect.left(), middle, rect.right() + 5, middle));
    }
    if (!pGraph->scatterStyle().isNone()) {
        painter->setAntialiasing(pGraph->antialiasedScatters());
        pGraph->scatterStyle().applyTo(painter, pGraph->pen());
        pGraph->scatterStyle().drawShape(painter, QRectF(rect).center());
    }
}

void CStripLegendItem::draw(QCPPainter* painter)
{
    if (!mPlottable)
        return;
    // Laid out as the stock entry: the icon at the top left, the name beside it.
    const QSize iconSize = mParentLegend->iconSize();
    const QRect iconRect(mRect.topLeft(), iconSize);
    painter->setFont(getFont());
    painter->setPen(QPen(getTextColor()));
    // The name starts after the icon and its padding, level with the entry's top edge.
    painter->drawStaticText(QPointF(mRect.x() + iconSize.width() + mParentLegend->iconTextPadding(), mRect.y()), Text());
    painter->save();
    // The clip trims the lengthened line and the dot to the icon's box; save and restore drop it
    // again before the border.
    painter->setClipRect(iconRect, Qt::IntersectClip);
    DrawIcon(painter, iconRect);
    painter->restore();
    if (getIconBorderPen().style() != Qt::NoPen) {
        painter->setPen(getIconBorderPen());
        painter->setBrush(Qt::NoBrush);
        // Widens the clip by half the pen width, rounded up, plus one pixel, so a border on the
        // entry's edge is not cut off.
        const int halfPen = qCeil(painter->pen().widthF() * 0.5) + 1;
        painter->setClipRect(mOuterRect.adjusted(-halfPen, -halfPen, halfPen, halfPen));
        painter->drawRect(iconRect);
    }
}

QSize CStripLegendItem::minimumOuterSizeHint() const
{
    if (!mPlottable)
        return QSize();
    const QSizeF textSize = Text().size();
    const QSize iconSize = mParentLegend->iconSize();
    // Icon, padding, text and side margins in a row; the height is the taller of text and icon
    // plus top and bottom margins.
    return QSize(iconSize.width() + mParentLegend->iconTextPadding() + qCeil(textSize.width()) + mMargins.left() +
                     mMargins.right(),
                 std::max(qCeil(textSize.height()), iconSize.height()) + mMargins.top() + mMargins.bottom());
}

CStripHeader::CStripHeader()
{
    setFillOrder(QCPLayoutGrid::foColumnsFirst);
    setWrap(0);  // one line, however many entries
    setColumnSpacing(HEADER_ENTRY_SPACING_PX);
    setBrush(Qt::NoBrush);
    setBorderPen(Qt::NoPen);
    setMargins(QMargins(0, 2, 0, 0));
    // Only the sides are automatic, and calculateAutoMargin returning 0 leaves them to the margin
    // group; the top keeps the fixed 2 px.
    setAutoMargins(QCP::msLeft | QCP::msRight);
    setSelectableParts(QCPLegend::spNone);
}

CStripLegendItem* CStripHeader::ItemAt(const QPointF& pos) const
{
    // Entries of other types are skipped, and the first entry whose outer rect, margins included,
    // holds the point wins.
    for (int i = 0; i < itemCount(); ++i)
        if (auto* pItem = dynamic_cast<CStripLegendItem*>(item(i)); pItem && pItem->outerRect().contains(pos.toPoint()))
            return pItem;
    return nullptr;
}

int CStripHeader::calculateAutoMargin(QCP::MarginSide)
{
    return 0;
}
