#include "views/Gauge.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "definitions/Definitions.h"

namespace {

const QColor WARNING_COLOUR(230, 160, 0);
const QColor DANGER_COLOUR(210, 30, 30);
const QColor FILL_COLOUR(40, 110, 200);
const QColor TRACK_COLOUR(225, 225, 225);
// An empty scale still needs a span to draw.
constexpr double DEFAULT_SPAN = 100.0;
// Room beside the outermost limits, as a share of their span.
constexpr double RANGE_MARGIN_SHARE = 0.25;
constexpr int MIN_GAUGE_WIDTH_PX = 150;
constexpr int MIN_GAUGE_HEIGHT_PX = 110;

const QString NO_VALUE_TEXT = QStringLiteral("\u2014");

// The smallest sizes a text is shrunk to before it is cut.
constexpr int MIN_NAME_PX = 10;
constexpr int MIN_VALUE_PX = 12;
constexpr int MIN_HELD_PX = 9;

// Makes the font smaller until the text fits the width, or the size is at its least.
void ShrinkToFit(QFont& font, const QString& text, double width, int minPixels)
{
    while (font.pixelSize() > minPixels && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
}

}  // namespace

CGauge::CGauge(QWidget* pParent) : QWidget(pParent)
{
    setToolTip(tr("Click to reset the peak and low"));
}

void CGauge::SetFormat(const QString& strName, const QString& strUnit, int nDecimals)
{
    m_strName = strName;
    m_strUnit = strUnit;
    m_nDecimals = nDecimals;
    update();
}

void CGauge::SetLimits(const std::vector<AlarmLimit>& limits)
{
    m_limits = limits;
    update();
}

void CGauge::SetValue(double value)
{
    m_value = value;
    m_strWord.clear();
    m_peak = m_peak ? std::max(*m_peak, value) : value;
    m_low = m_low ? std::min(*m_low, value) : value;
    update();
}

void CGauge::SetNoValue(const QString& strWord)
{
    m_value.reset();
    m_strWord = strWord;
    update();
}

void CGauge::SetState(State state, bool bFlashing)
{
    if (state == m_state && bFlashing == m_bFlashing)
        return;
    m_state = state;
    m_bFlashing = bFlashing;
    update();
}

void CGauge::SetFlashPhase(bool bOn)
{
    m_bFlashOn = bOn;
    if (m_bFlashing)
        update();
}

void CGauge::ResetHeld()
{
    m_peak = m_value;
    m_low = m_value;
    update();
}

QString CGauge::Number(double value) const
{
    return QString::fromStdString(FormatDecimal(static_cast<float>(value), m_nDecimals));
}

QString CGauge::ValueText() const
{
    if (!m_value)
        return m_strWord.isEmpty() ? NO_VALUE_TEXT : m_strWord;
    return m_strUnit.trimmed().isEmpty() ? Number(*m_value) : Number(*m_value) + QLatin1Char(' ') + m_strUnit;
}

QSize CGauge::minimumSizeHint() const
{
    return {MIN_GAUGE_WIDTH_PX, MIN_GAUGE_HEIGHT_PX};
}

std::pair<double, double> CGauge::Range() const
{
    double lo = 0, hi = 0;
    bool bAny = false;
    auto take = [&](double v) {
        lo = bAny ? std::min(lo, v) : v;
        hi = bAny ? std::max(hi, v) : v;
        bAny = true;
    };
    for (const AlarmLimit& limit : m_limits)
        take(limit.value);
    if (bAny) {
        const double span = hi - lo > 0 ? hi - lo : std::max(std::fabs(hi), 1.0);
        lo -= span * RANGE_MARGIN_SHARE;
        hi += span * RANGE_MARGIN_SHARE;
        // A value that cannot go below zero keeps its scale from zero.
        if (lo < 0 && hi > 0 && m_low.value_or(0) >= 0)
            lo = 0;
    }
    const bool bLimits = bAny;
    for (const std::optional<double>& seen : {m_low, m_peak}) {
        if (seen)
            take(*seen);
    }
    // Without limits the scale is what was seen, from zero for a value
    // that has not gone below it, so the bar shows how much, not how far from the low.
    if (!bLimits && bAny && lo > 0)
        lo = 0;
    if (!bAny || hi - lo <= 0)
        return {lo, lo + DEFAULT_SPAN};
    return {lo, hi};
}

void CGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(2, 2, -2, -2);
    QColor background = palette().color(QPalette::Base);
    if (m_bFlashing && m_bFlashOn)
        background = m_state == State::Danger ? DANGER_COLOUR.lighter(170) : WARNING_COLOUR.lighter(160);
    p.setPen(QPen(m_state == State::Danger    ? DANGER_COLOUR
                  : m_state == State::Warning ? WARNING_COLOUR
                                              : palette().color(QPalette::Mid),
                  m_state == State::Normal ? 1.0 : 3.0));
    p.setBrush(background);
    p.drawRoundedRect(frame, 6, 6);

    const double h = frame.height();
    const double pad = std::max(4.0, h * 0.05);
    const QRectF inner = frame.adjusted(pad, pad, -pad, -pad);
    const QColor text = palette().color(QPalette::Text);

    // The name, one line at the top.
    QFont nameFont = font();
    nameFont.setPixelSize(std::max(11, int(h * 0.11)));
    nameFont.setBold(true);
    ShrinkToFit(nameFont, m_strName, inner.width(), MIN_NAME_PX);
    p.setFont(nameFont);
    p.setPen(text);
    const QRectF nameRect(inner.left(), inner.top(), inner.width(), nameFont.pixelSize() * 1.3);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nameFont).elidedText(m_strName, Qt::ElideRight, int(nameRect.width())));

    // The value, as large as the room allows.
    const double barHeight = std::max(8.0, h * 0.1);
    const double heldHeight = std::max(10.0, h * 0.09);
    QRectF valueRect(inner.left(), nameRect.bottom(), inner.width(),
                     inner.bottom() - barHeight - heldHeight - 2 * pad - nameRect.bottom());
    QFont valueFont = font();
    valueFont.setPixelSize(std::max(12, int(valueRect.height() * 0.8)));
    const QString strValue = ValueText();
    ShrinkToFit(valueFont, strValue, valueRect.width(), MIN_VALUE_PX);
    p.setFont(valueFont);
    p.setPen(m_value ? text : palette().color(QPalette::PlaceholderText));
    p.drawText(valueRect, Qt::AlignCenter, strValue);

    // The bar: the track, the bands, the value's fill, the held marks.
    const QRectF bar(inner.left(), valueRect.bottom() + pad, inner.width(), barHeight);
    const auto [lo, hi] = Range();
    auto xOf = [&, lo = lo, hi = hi](double v) {
        return bar.left() + std::clamp((v - lo) / (hi - lo), 0.0, 1.0) * bar.width();
    };
    p.setPen(Qt::NoPen);
    p.setBrush(TRACK_COLOUR);
    p.drawRect(bar);
    // Warnings first, so that a danger band on top of one shows as danger.
    for (AlarmLevel level : {AlarmLevel::Warning, AlarmLevel::Danger}) {
        for (const AlarmLimit& limit : m_limits) {
            if (limit.level != level)
                continue;
            const double x = xOf(limit.value);
            QColor band = level == AlarmLevel::Danger ? DANGER_COLOUR : WARNING_COLOUR;
            band.setAlpha(110);
            p.setBrush(band);
            p.drawRect(limit.side == AlarmSide::Above ? QRectF(x, bar.top(), bar.right() - x, bar.height())
                                                      : QRectF(bar.left(), bar.top(), x - bar.left(), bar.height()));
        }
    }
    if (m_value) {
        p.setBrush(m_state == State::Danger    ? DANGER_COLOUR
                   : m_state == State::Warning ? WARNING_COLOUR
                                               : FILL_COLOUR);
        p.drawRect(QRectF(bar.left(), bar.top() + bar.height() * 0.3, xOf(*m_value) - bar.left(), bar.height() * 0.4));
    }
    p.setPen(QPen(text, 2));
    for (const std::optional<double>& held : {m_low, m_peak}) {
        if (held)
            p.drawLine(QPointF(xOf(*held), bar.top() - 2), QPointF(xOf(*held), bar.bottom() + 2));
    }

    // Low and peak held, in small digits under the bar.
    QFont heldFont = font();
    heldFont.setPixelSize(std::max(MIN_HELD_PX, int(heldHeight * 0.9)));
    const QString strLow = tr("low %1").arg(m_low ? Number(*m_low) : NO_VALUE_TEXT);
    const QString strPeak = tr("peak %1").arg(m_peak ? Number(*m_peak) : NO_VALUE_TEXT);
    // Both on one line with a gap between them.
    ShrinkToFit(heldFont, strLow + QStringLiteral("   ") + strPeak, inner.width(), MIN_HELD_PX);
    p.setFont(heldFont);
    p.setPen(text);
    const QRectF heldRect(inner.left(), bar.bottom() + pad / 2, inner.width(), heldHeight);
    p.drawText(heldRect, Qt::AlignLeft | Qt::AlignVCenter, strLow);
    p.drawText(heldRect, Qt::AlignRight | Qt::AlignVCenter, strPeak);
}

void CGauge::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ResetHeld();
    QWidget::mousePressEvent(event);
}
