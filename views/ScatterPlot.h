// One channel against another for the chart's time range, points coloured
// by a third (engine speed against load coloured by the air/fuel ratio).
// Rows are reduced to one point per screen cell first, so a long log plots
// at once.
#pragma once

#include <QWidget>

class CLogSampleSource;
class QComboBox;
class QCustomPlot;
class QCPColorScale;

class CScatterPlot : public QWidget {
    Q_OBJECT
public:
    explicit CScatterPlot(QWidget* pParent = nullptr);

    // Not owned; picks likely channels for the axes.
    void SetSource(const CLogSampleSource* pSource);
    void SetTimeRange(double from, double to);
    void SetChannels(int x, int y, int colour);  // colour -1: none

    QCustomPlot* Plot() const { return m_pPlot; }
    // Points drawn in the last redraw; for tests.
    int PointCount() const { return m_pointCount; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Redraw();

    const CLogSampleSource* m_pSource = nullptr;
    double m_from = 0.0;
    double m_to = 0.0;
    QComboBox* m_pX = nullptr;
    QComboBox* m_pY = nullptr;
    QComboBox* m_pColour = nullptr;
    QCustomPlot* m_pPlot = nullptr;
    QCPColorScale* m_pScale = nullptr;
    int m_pointCount = 0;
};
