/*
 * Paints a CHeatScale as a vertical gradient bar with labelled ends, and shows how many values
 * fall beyond each end. SetScale stores the scale and digits, rebuilds the tooltip and schedules a
 * repaint. paintEvent and the tooltip both read their texts through HighText, LowText, AboveText
 * and BelowText. These format end values through m_format when one is set, or FormatValueText with
 * the stored digits otherwise.
 */
#include "views/HeatLegend.h"

#include <QLinearGradient>
#include <QPainter>

#include "views/ValueText.h"

namespace {

constexpr int BAR_WIDTH_PX = 14;
constexpr int MARGIN_PX = 4;
// Colour stops along the bar: enough that the steps do not show.
constexpr int GRADIENT_STOPS = 24;
constexpr int HINT_WIDTH_PX = 72;
constexpr int HINT_HEIGHT_PX = 160;

}  // namespace

CHeatLegend::CHeatLegend(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("heatLegend"));
}

void CHeatLegend::SetScale(const CHeatScale& scale, int decimals)
{
    m_scale = scale;
    m_nDecimals = decimals;
    QStringList beyond;
    for (const QString& text : {AboveText(), BelowText()})
        if (!text.isEmpty())
            beyond << text;
    // The tooltip is set only when some value lies beyond an end, e.g. "...from -3 to 3; values
    // beyond take the end colours (2 above, 1 below)"; otherwise it is cleared.
    setToolTip(beyond.isEmpty() ? QString()
                                : tr("The colours run from %1 to %2; values beyond take the end colours (%3).")
                                      .arg(LowText(), HighText(), beyond.join(QStringLiteral(", "))));
    update();
}

QString CHeatLegend::ValueText(double value) const
{
    // A custom format replaces the digits entirely; the default path narrows the value to float
    // first.
    return m_format ? m_format(value) : FormatValueText(static_cast<float>(value), m_nDecimals);
}

QString CHeatLegend::HighText() const
{
    return m_scale.IsEmpty() ? QString() : ValueText(m_scale.High());
}

QString CHeatLegend::LowText() const
{
    return m_scale.IsEmpty() ? QString() : ValueText(m_scale.Low());
}

QString CHeatLegend::AboveText() const
{
    return m_scale.CountAbove() > 0 ? tr("%n above", nullptr, m_scale.CountAbove()) : QString();
}

QString CHeatLegend::BelowText() const
{
    return m_scale.CountBelow() > 0 ? tr("%n below", nullptr, m_scale.CountBelow()) : QString();
}

QSize CHeatLegend::sizeHint() const
{
    return QSize(HINT_WIDTH_PX, HINT_HEIGHT_PX);
}

void CHeatLegend::paintEvent(QPaintEvent*)
{
    // With no values at all nothing is drawn, not even the bar's frame.
    if (m_scale.IsEmpty())
        return;
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int textHalf = metrics.height() / 2;
    // A line above and below the bar says how many values lie beyond it.
    const int aboveRoom = AboveText().isEmpty() ? 0 : metrics.height();
    const int belowRoom = BelowText().isEmpty() ? 0 : metrics.height();
    // The bar leaves half a text line at each end, so the end labels centred on its edges fit,
    // plus a full line for each count shown. E.g. height 160, line height 16, both counts: top = 4
    // + 8 + 16 = 28, height = 160 - 24 - 32 = 104.
    const QRect bar(MARGIN_PX, MARGIN_PX + textHalf + aboveRoom, BAR_WIDTH_PX,
                    std::max(0, height() - 2 * (MARGIN_PX + textHalf) - aboveRoom - belowRoom));
    QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
    // The stops run 0 to 24 inclusive (25 stops), reversed so the top of the bar is the high end.
    // E.g. i = 6 gives at = 0.25, which takes ColourAt(0.75).
    for (int i = 0; i <= GRADIENT_STOPS; ++i) {
        const double at = static_cast<double>(i) / GRADIENT_STOPS;
        gradient.setColorAt(at, m_scale.ColourAt(1.0 - at));
    }
    painter.fillRect(bar, gradient);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    const int textX = bar.right() + MARGIN_PX;
    // Each label is a short tick across the bar's right edge plus one line of text vertically
    // centred on y.
    auto label = [&](int y, const QString& text) {
        painter.drawLine(bar.right() - 2, y, bar.right() + 2, y);
        painter.drawText(textX, y - textHalf, width() - textX, metrics.height(), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    label(bar.top(), HighText());
    label(bar.bottom(), LowText());
    // A diverging scale runs from -High to High, so its middle is 0. When High is 0 every value
    // was 0, and both end labels already read that.
    if (m_scale.IsDiverging() && m_scale.High() > 0.0)
        label(bar.center().y(), ValueText(0.0));
    // The count lines sit in the room reserved above and below the bar when its rectangle was
    // worked out.
    if (aboveRoom > 0)
        painter.drawText(0, MARGIN_PX, width(), metrics.height(), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("\u25B2 ") + AboveText());
    if (belowRoom > 0)
        painter.drawText(0, height() - MARGIN_PX - metrics.height(), width(), metrics.height(),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\u25BC ") + BelowText());
}
