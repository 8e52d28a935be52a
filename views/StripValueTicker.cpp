#include "views/StripValueTicker.h"

#include <QFontMetrics>

#include "logfile/ChartScale.h"
#include "logfile/LogText.h"

int CStripValueTicker::MinTickGapPixels(const QFont& labelFont)
{
    return 2 * QFontMetrics(labelFont).height();
}

bool CStripValueTicker::SetPixels(int pixels)
{
    if (pixels == m_pixels)
        return false;
    m_pixels = pixels;
    return true;
}

double CStripValueTicker::getTickStep(const QCPRange& range)
{
    return ValueTickStep(range.size(), m_pixels, m_minGapPixels, m_decimals);
}

QString CStripValueTicker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    // Fixed-point with the channel's decimals, a point in every locale and
    // never "-0.00" for a tick that lands a hair under zero.
    return QString::fromStdString(FormatFixed(tick, m_decimals));
}
