// The small legend beside a heat-coloured table: the scale as a bar, high
// end on top, with the values of its ends (and 0 in the middle of a
// diverging one), and how many values lie beyond an end ("2 above").
#pragma once

#include <QWidget>

#include <functional>

#include "views/HeatScale.h"

class CHeatLegend : public QWidget {
public:
    explicit CHeatLegend(QWidget* pParent = nullptr);

    // decimals: digits after the point of the end values.
    void SetScale(const CHeatScale& scale, int decimals);
    // How the end values read, in place of the decimals.
    void SetValueFormat(std::function<QString(double)> format) { m_format = std::move(format); }
    const CHeatScale& Scale() const { return m_scale; }
    // The texts at the ends, high first; empty while there is no value.
    QString HighText() const;
    QString LowText() const;
    // "1 above", "2 below": values beyond the ends; empty when none are.
    QString AboveText() const;
    QString BelowText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CHeatScale m_scale;
    int m_nDecimals = 0;
    std::function<QString(double)> m_format;

    QString ValueText(double value) const;
};
