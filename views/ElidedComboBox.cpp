/*
 * Draws the combo box's frame and arrow as the style does, then its label with the current entry
 * elided in the middle to the width of the edit field. The tooltip carries the whole entry only
 * while it is cut, and it is worked out again when the chosen entry changes and when the box is
 * resized, since both change what fits.
 */
#include "views/ElidedComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

CElidedComboBox::CElidedComboBox(QWidget* pParent) : QComboBox(pParent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &CElidedComboBox::UpdateTip);
}

QRect CElidedComboBox::TextRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

QString CElidedComboBox::ShownText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, TextRect().width());
}

void CElidedComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The text is replaced only after the frame is drawn, so that only the label gets the elided
    // text.
    option.currentText = ShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CElidedComboBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    UpdateTip();
}

void CElidedComboBox::UpdateTip()
{
    // The whole entry where the box cuts it; none where it fits.
    setToolTip(ShownText() == currentText() ? QString() : currentText());
}
