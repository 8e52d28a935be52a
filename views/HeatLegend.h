// The small legend beside a heat-coloured table: the scale as a bar, high
// end on top, with the values of its ends (and 0 in the middle of a
// diverging one).
#pragma once

#include <QWidget>

#include "views/HeatScale.h"

class CHeatLegend : public QWidget {
public:
    explicit CHeatLegend(QWidget* pParent = nullptr);

    // decimals: digits after the point of the end values.
    void SetScale(const CHeatScale& scale, int decimals);
    const CHeatScale& Scale() const { return m_scale; }
    // The texts at the ends, high first; empty while there is no value.
    QString HighText() const;
    QString LowText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CHeatScale m_scale;
    int m_nDecimals = 0;
};
