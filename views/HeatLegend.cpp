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
    update();
}

QString CHeatLegend::HighText() const
{
    return m_scale.IsEmpty() ? QString() : FormatValueText(static_cast<float>(m_scale.High()), m_nDecimals);
}

QString CHeatLegend::LowText() const
{
    return m_scale.IsEmpty() ? QString() : FormatValueText(static_cast<float>(m_scale.Low()), m_nDecimals);
}

QSize CHeatLegend::sizeHint() const
{
    return QSize(HINT_WIDTH_PX, HINT_HEIGHT_PX);
}

void CHeatLegend::paintEvent(QPaintEvent*)
{
    if (m_scale.IsEmpty())
        return;
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int textHalf = metrics.height() / 2;
    const QRect bar(MARGIN_PX, MARGIN_PX + textHalf, BAR_WIDTH_PX,
                    std::max(0, height() - 2 * (MARGIN_PX + textHalf)));
    QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
    for (int i = 0; i <= GRADIENT_STOPS; ++i) {
        const double at = static_cast<double>(i) / GRADIENT_STOPS;
        gradient.setColorAt(at, m_scale.ColourAt(1.0 - at));
    }
    painter.fillRect(bar, gradient);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    const int textX = bar.right() + MARGIN_PX;
    auto label = [&](int y, const QString& text) {
        painter.drawLine(bar.right() - 2, y, bar.right() + 2, y);
        painter.drawText(textX, y - textHalf, width() - textX, metrics.height(), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    label(bar.top(), HighText());
    label(bar.bottom(), LowText());
    if (m_scale.IsDiverging() && m_scale.High() > 0.0)
        label(bar.center().y(), FormatValueText(0.0f, m_nDecimals));
}
