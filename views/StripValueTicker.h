// The value axis ticks of one strip: only as many as fit its height with a
// line of room between two labels, at steps of 1, 2 or 5 times a power of
// ten that the channel's decimals can show, labelled with those decimals.
#pragma once

#include <qcustomplot.h>

class CStripValueTicker : public QCPAxisTicker {
public:
    // Pixels between two ticks, at least: two lines of label text.
    static int MinTickGapPixels(const QFont& labelFont);

    void SetDecimals(int decimals) { m_decimals = decimals; }
    int Decimals() const { return m_decimals; }
    // The axis's length in pixels; false when it was that already.
    bool SetPixels(int pixels);
    void SetMinGapPixels(int pixels) { m_minGapPixels = pixels; }

protected:
    double getTickStep(const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    int m_decimals = 0;
    int m_pixels = 0;
    int m_minGapPixels = 1;
};
