/*
 * Draws toolbar images in code on transparent 16 by 15 pixmaps, one picture per command id, and
 * builds the application icon from resource images in each size of APP_ICON_SIZES_PX. The About
 * logo is composed from that icon, a faint trace of values and the program's name. Each picture is
 * painted with antialiasing on a fresh canvas from Canvas.
 */
#include "app/ToolBarIcons.h"

#include <QPainter>
#include <QPainterPath>

#include "app/Commands.h"

namespace {

constexpr int ICON_WIDTH_PX = 16;
constexpr int ICON_HEIGHT_PX = 15;
constexpr int LOGO_WIDTH_PX = 150;
constexpr int LOGO_HEIGHT_PX = 32;

const QColor INK(40, 48, 64);
const QColor RECORD_RED(200, 30, 30);
const QColor LINK_GREEN(30, 140, 60);
const QColor GAUGE_AMBER(235, 150, 20);

// A sheet of paper with a folded corner.
void DrawPage(QPainter& p)
{
    QPainterPath page;
    page.moveTo(3, 1);
    page.lineTo(10, 1);
    page.lineTo(13, 4);
    page.lineTo(13, 14);
    page.lineTo(3, 14);
    page.closeSubpath();
    p.setPen(QPen(INK, 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
    p.setPen(QPen(QColor(120, 130, 150), 1));
    for (int y = 7; y <= 12; y += 2)
        p.drawLine(5, y, 11, y);
}

// Two plug halves; apart when bBroken.
void DrawPlug(QPainter& p, bool bBroken)
{
    const int gap = bBroken ? 3 : 0;
    p.setPen(Qt::NoPen);
    p.setBrush(bBroken ? QColor(150, 150, 150) : LINK_GREEN);
    // When broken, each half is 1.5 pixels shorter: the left spans 1 to 5.5 and the right 10.5 to
    // 15, so the pins at 5.5 to 7.5 no longer bridge them; when whole, the pins fill the gap from
    // 7 to 9 exactly.
    p.drawRoundedRect(QRectF(1, 5, 6 - gap / 2.0, 5), 1.5, 1.5);
    p.drawRoundedRect(QRectF(9 + gap / 2.0, 5, 6 - gap / 2.0, 5), 1.5, 1.5);
    p.setBrush(INK);
    p.drawRect(QRectF(7 - gap / 2.0, 6, 2, 1));
    p.drawRect(QRectF(7 - gap / 2.0, 8, 2, 1));
    if (bBroken) {
        p.setPen(QPen(RECORD_RED, 1.5));
        p.drawLine(QPointF(6, 2), QPointF(10, 13));
    }
}

QPixmap Canvas(int w, int h)
{
    QPixmap pixmap(w, h);
    // A new pixmap's contents are undefined, so the fill gives every picture a transparent
    // background.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

QIcon MakeCommandIcon(int nId)
{
    QPixmap pixmap = Canvas(ICON_WIDTH_PX, ICON_HEIGHT_PX);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (nId) {
    case ID_LOG_NEW:
        DrawPage(p);
        break;
    case ID_LOG_RECORD:
        p.setPen(QPen(RECORD_RED.darker(140), 1));
        p.setBrush(RECORD_RED);
        p.drawEllipse(QRectF(2.5, 2, 11, 11));
        break;
    case ID_LOG_STOP:
        p.setPen(QPen(INK, 1));
        p.setBrush(QColor(70, 80, 100));
        p.drawRect(QRectF(3.5, 3, 9, 9));
        break;
    case ID_SCAN_CONNECT:
        DrawPlug(p, false);
        break;
    case ID_SCAN_DISCONNECT:
        DrawPlug(p, true);
        break;
    default:
        // Unknown ids return a null icon, the sign the header gives for a command without an
        // image.
        return {};
    }
    return QIcon(pixmap);
}

QIcon MakeAppIcon()
{
    // The same pictures as the desktop's icon theme, from the program's resources.
    QIcon icon;
    for (int nSize : APP_ICON_SIZES_PX)
        icon.addFile(QStringLiteral(":/icons/png/vorneth-%1.png").arg(nSize), QSize(nSize, nSize));
    return icon;
}

QPixmap MakeAboutLogo()
{
    QPixmap pixmap = Canvas(LOGO_WIDTH_PX, LOGO_HEIGHT_PX);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon is drawn at 32 by 32, the logo's full height, with a device pixel ratio of 1 so it
    // maps to exactly those pixels.
    p.drawPixmap(0, 0, MakeAppIcon().pixmap(QSize(LOGO_HEIGHT_PX, LOGO_HEIGHT_PX), 1.0));
    // A trace of logged values running out of the gauge.
    QPainterPath trace;
    const double samples[] = {20, 17, 18, 12, 14, 9, 11, 7, 10, 8};
    trace.moveTo(34, samples[0]);
    // Ten points 12.5 pixels apart starting at x 34 end at 146.5, inside the 150-pixel width;
    // smaller y values sit higher, so the trace climbs to the right.
    for (int i = 1; i < 10; ++i)
        trace.lineTo(34 + i * 12.5, samples[i]);
    // Amber at alpha 110 of 255, so the trace stays a faint line behind the name.
    p.setPen(QPen(QColor(GAUGE_AMBER.red(), GAUGE_AMBER.green(), GAUGE_AMBER.blue(), 110), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(trace);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(20);
    font.setBold(true);
    font.setLetterSpacing(QFont::PercentageSpacing, 108);
    p.setFont(font);
    p.setPen(INK);
    p.drawText(QRectF(36, 0, LOGO_WIDTH_PX - 36, LOGO_HEIGHT_PX), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("VORNETH"));
    return pixmap;
}
