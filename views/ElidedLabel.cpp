/*
 * Holds one text and draws it elided in the chosen mode to the width of the contents, left-aligned
 * and centred vertically. The tooltip carries the whole text only while the text is cut, and it is
 * worked out again when the text changes and when the label is resized.
 */
#include "views/ElidedLabel.h"

#include <QFontMetrics>
#include <QPainter>

CElidedLabel::CElidedLabel(Qt::TextElideMode mode, QWidget* pParent) : QFrame(pParent), m_mode(mode)
{
    // Ignored horizontally, so the layout may give it any width whatever the size hint says; the
    // height stays that of one line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void CElidedLabel::setText(const QString& strText)
{
    if (strText == m_strText)
        return;
    m_strText = strText;
    UpdateTip();
    updateGeometry();
    update();
}

QString CElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(m_strText, m_mode, contentsRect().width());
}

QSize CElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(m_strText) + m.left() + m.right(),
                 fontMetrics().height() + m.top() + m.bottom());
}

QSize CElidedLabel::minimumSizeHint() const
{
    // A minimum width of zero lets the layout shrink the label as far as it likes; the text is
    // elided instead.
    return QSize(0, sizeHint().height());
}

void CElidedLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, ShownText());
}

void CElidedLabel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    UpdateTip();
}

void CElidedLabel::UpdateTip()
{
    // The whole text where it does not fit; no tip where it does.
    setToolTip(ShownText() == m_strText ? QString() : m_strText);
}
