/*
 * Converts dialog-unit rectangles to pixels. The horizontal base is the average letter width and
 * the vertical base is the font's height. Rect() rounds each corner on its own and then subtracts.
 * For example, with bases 7 and 16, Rect(37,110,50,14) has its left edge at lround(64.75)=65 and
 * its right at lround(152.25)=152, giving 87 wide, and 220 to 248, giving 28 high.
 */
#include "app/DialogUnits.h"

#include <QFontMetricsF>
#include <cmath>

namespace {
// The average character width is measured over the alphabet, both cases.
const char* const AVERAGE_WIDTH_SAMPLE = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Must equal the sample's length, 26 capitals plus 26 small letters.
constexpr int AVERAGE_WIDTH_SAMPLE_CHARS = 52;
}  // namespace

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    m_dBaseX = metrics.horizontalAdvance(QString::fromLatin1(AVERAGE_WIDTH_SAMPLE)) / AVERAGE_WIDTH_SAMPLE_CHARS;
    m_dBaseY = metrics.height();
}

QRect CDialogUnits::Rect(int x, int y, int cx, int cy) const
{
    // Because corners are rounded, rectangles that meet in dialog units also meet in pixels, with
    // no gap or overlap.
    const int left = int(std::lround(x * m_dBaseX / 4));
    const int top = int(std::lround(y * m_dBaseY / 8));
    const int right = int(std::lround((x + cx) * m_dBaseX / 4));
    const int bottom = int(std::lround((y + cy) * m_dBaseY / 8));
    return QRect(left, top, right - left, bottom - top);
}

QSize CDialogUnits::Size(int cx, int cy) const
{
    // Measured from the origin, so it is the size of a rectangle placed at 0,0.
    return Rect(0, 0, cx, cy).size();
}
