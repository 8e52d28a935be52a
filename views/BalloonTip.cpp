/*
 * A frameless tooltip widget parented to its anchor. Find locates it as the anchor's direct child,
 * so each anchor reuses one balloon. Show fills it, sizes it, places it below the anchor and
 * restarts its timer. It hides when the timer fires, when it is clicked, or on a key press, focus
 * loss, hide or mouse press in the anchor, which an event filter installed on the anchor reports.
 * Outline gives its shape for both the mask and the painting.
 */
#include "views/BalloonTip.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QStyle>

namespace {

// Long enough to read two short lines, short enough not to linger over the
// next edit; a key press or click closes it sooner.
constexpr int BALLOON_VISIBLE_MS = 5000;
constexpr int BALLOON_ICON_PX = 16;
// The stem's height is also added to the top margin, so the contents sit in the body below the
// stem.
constexpr int BALLOON_STEM_PX = 6;

QStyle::StandardPixmap StandardIcon(CBalloonTip::Icon icon)
{
    switch (icon) {
    case CBalloonTip::IconInformation:
        return QStyle::SP_MessageBoxInformation;
    case CBalloonTip::IconWarning:
        return QStyle::SP_MessageBoxWarning;
    case CBalloonTip::IconError:
        return QStyle::SP_MessageBoxCritical;
    case CBalloonTip::IconNone:
        break;
    }
    // Reached only for IconNone, and SetContents never asks for a pixmap in that case.
    return QStyle::SP_CustomBase;
}

}  // namespace

CBalloonTip::CBalloonTip(QWidget* pAnchor)
    : QWidget(pAnchor, Qt::ToolTip | Qt::FramelessWindowHint),
      m_pAnchor(pAnchor),
      m_pIcon(new QLabel(this)),
      m_pTitle(new QLabel(this)),
      m_pText(new QLabel(this))
{
    // Taking focus would give the anchor a FocusOut, which the event filter answers by hiding the
    // balloon at once.
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont bold = m_pTitle->font();
    bold.setBold(true);
    m_pTitle->setFont(bold);
    // No wrapping, so the longest line sets the balloon's width.
    m_pText->setWordWrap(false);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(10, 8 + BALLOON_STEM_PX, 10, 8);
    layout->setHorizontalSpacing(6);
    layout->addWidget(m_pIcon, 0, 0, Qt::AlignTop);
    layout->addWidget(m_pTitle, 0, 1);
    layout->addWidget(m_pText, 1, 1);
    pAnchor->installEventFilter(this);
}

CBalloonTip* CBalloonTip::Find(const QWidget* pAnchor)
{
    // The constructor makes the balloon a child of its anchor, which is what this lookup relies
    // on.
    return pAnchor ? pAnchor->findChild<CBalloonTip*>(QString(), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

CBalloonTip* CBalloonTip::Show(QWidget* pAnchor, const QString& strTitle, const QString& strText,
                               Icon icon)
{
    if (!pAnchor)
        return nullptr;
    CBalloonTip* pTip = Find(pAnchor);
    if (!pTip)
        pTip = new CBalloonTip(pAnchor);
    pTip->SetContents(strTitle, strText, icon);
    pTip->PlaceBelowAnchor();
    pTip->show();
    // Restarting the timer gives a repeated Show the full visible time again.
    if (pTip->m_nTimer)
        pTip->killTimer(pTip->m_nTimer);
    pTip->m_nTimer = pTip->startTimer(BALLOON_VISIBLE_MS);
    return pTip;
}

void CBalloonTip::Hide(const QWidget* pAnchor)
{
    if (CBalloonTip* pTip = Find(pAnchor))
        pTip->hide();
}

QString CBalloonTip::Title() const
{
    return m_pTitle->text();
}

QString CBalloonTip::Text() const
{
    return m_pText->text();
}

void CBalloonTip::SetContents(const QString& strTitle, const QString& strText, Icon icon)
{
    m_icon = icon;
    m_pTitle->setText(strTitle);
    m_pText->setText(strText);
    if (icon == IconNone) {
        m_pIcon->clear();
        m_pIcon->hide();
    } else {
        m_pIcon->setPixmap(style()->standardIcon(StandardIcon(icon)).pixmap(BALLOON_ICON_PX));
        m_pIcon->show();
    }
    // adjustSize resizes the widget, and resizeEvent then rebuilds the mask for the new size.
    adjustSize();
}

void CBalloonTip::PlaceBelowAnchor()
{
    // The stem points up at the anchor, a little in from its left edge.
    const QPoint below = m_pAnchor->mapToGlobal(QPoint(m_pAnchor->width() / 4, m_pAnchor->height()));
    // The stem's tip is at x = 12 in Outline, so moving left by 12 puts the tip on the anchor's
    // quarter point. For example, with a 200-pixel anchor the tip is 50 pixels in from its left
    // edge.
    move(below.x() - 12, below.y());
}

QPainterPath CBalloonTip::Outline() const
{
    // A rounded body with a stem at the top left that points at the anchor.
    const QRectF body = QRectF(rect()).adjusted(0.5, BALLOON_STEM_PX + 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QPainterPath stem;
    stem.moveTo(12, 0.5);
    // The base of the stem reaches a pixel into the body, so the union has no seam where the two
    // meet.
    stem.lineTo(6, body.top() + 1);
    stem.lineTo(20, body.top() + 1);
    stem.closeSubpath();
    return path.united(stem);
}

void CBalloonTip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Shaped by a mask rather than by translucency, which needs a compositor.
    setMask(QRegion(Outline().toFillPolygon().toPolygon()));
}

void CBalloonTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.setBrush(palette().color(QPalette::ToolTipBase));
    painter.drawPath(Outline());
}

void CBalloonTip::mousePressEvent(QMouseEvent*)
{
    hide();
}

void CBalloonTip::timerEvent(QTimerEvent* event)
{
    // Other timers are ignored. startTimer repeats, so the timer is killed here, and the id is
    // reset to 0 so Show knows that none is running.
    if (event->timerId() == m_nTimer) {
        killTimer(m_nTimer);
        m_nTimer = 0;
        hide();
    }
}

bool CBalloonTip::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only hides the balloon. It returns the base result, so the anchor still gets the
    // key or click.
    if (watched == m_pAnchor && isVisible()) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::FocusOut:
        case QEvent::Hide:
        case QEvent::MouseButtonPress:
            hide();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
