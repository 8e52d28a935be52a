/*
 * Plots one log channel against another for the range m_from to m_to, with three combo boxes
 * choosing the X, Y and colour channels; any change of choice redraws. Redraw passes the samples
 * to BinScatter with a grid sized from the plot's pixels, then sorts the returned points into 33
 * graphs: 32 colour steps plus a grey one for points without a colour. SetSource fills the boxes
 * and picks channels by name. SetTimeRange only redraws while the widget is visible, so showEvent
 * redraws to catch up.
 */
#include "views/ScatterPlot.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <qcustomplot.h>

#include "logfile/LogSampleSource.h"
#include "logfile/ScatterBins.h"
#include "views/StripChart.h"

namespace {

// Colours are drawn in this many steps: one graph per step keeps QCustomPlot
// fast, and the eye tells no more apart.
constexpr int COLOUR_STEPS = 32;
// Screen pixels per scatter cell.
constexpr int CELL_PX = 3;
constexpr int DOT_PX = 5;
constexpr int AXES_ROOM_PX = 80;
// Room for the tick labels of engine speeds side by side.
constexpr int MIN_PLOT_WIDTH_PX = 420;

// The first channel whose lower-case name holds the first of the words that
// any name holds, or the fallback.
int FindChannel(const LogData& log, std::initializer_list<const char*> words, int fallback)
{
    // Words are tried in turn over all channels, so an earlier word wins over an earlier channel:
    // with "Engine RPM" at 0 and "Vehicle speed" at 1, "speed" matches channel 1 before "rpm" is
    // tried.
    for (const char* word : words)
        for (std::size_t i = 0; i < log.channels.size(); ++i)
            if (QString::fromStdString(log.channels[i].name).toLower().contains(QLatin1String(word)))
                return static_cast<int>(i);
    return fallback;
}

}  // namespace

CScatterPlot::CScatterPlot(QWidget* pParent) : QWidget(pParent)
{
    m_pX = new QComboBox;
    m_pY = new QComboBox;
    m_pColour = new QComboBox;
    for (QComboBox* pBox : {m_pX, m_pY, m_pColour})
        pBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pPlot = new QCustomPlot;
    m_pPlot->setObjectName(QStringLiteral("scatterPlot"));
    m_pPlot->setMinimumWidth(MIN_PLOT_WIDTH_PX);
    m_pScale = new QCPColorScale(m_pPlot);
    m_pScale->setGradient(QCPColorGradient(QCPColorGradient::gpJet));
    // The scale sits in column 1, right of the axis rect; the shared margin group keeps their tops
    // and bottoms level.
    m_pPlot->plotLayout()->addElement(0, 1, m_pScale);
    m_pScale->setMarginGroup(QCP::msTop | QCP::msBottom, new QCPMarginGroup(m_pPlot));
    m_pPlot->axisRect()->setMarginGroup(QCP::msTop | QCP::msBottom, m_pScale->marginGroup(QCP::msTop));

    auto* pForm = new QFormLayout;
    pForm->addRow(tr("&X:"), m_pX);
    pForm->addRow(tr("&Y:"), m_pY);
    pForm->addRow(tr("&Colour:"), m_pColour);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(4, 4, 4, 4);
    pLayout->addLayout(pForm);
    pLayout->addWidget(m_pPlot, 1);
    for (QComboBox* pBox : {m_pX, m_pY, m_pColour})
        connect(pBox, &QComboBox::currentIndexChanged, this, &CScatterPlot::Redraw);
}

void CScatterPlot::SetSource(const CLogSampleSource* pSource)
{
    m_pSource = pSource;
    for (QComboBox* pBox : {m_pX, m_pY, m_pColour}) {
        // Signals are blocked so that clearing and refilling does not call Redraw with boxes half
        // filled.
        const QSignalBlocker block(pBox);
        pBox->clear();
    }
    if (pSource) {
        const LogData& log = pSource->Data();
        // Only the colour box gets the "(none)" entry, with data -1, so its indices are one off
        // from the X and Y boxes; channels are always found by their data.
        m_pColour->addItem(tr("(none)"), -1);
        for (std::size_t i = 0; i < log.channels.size(); ++i) {
            const QString label = QString::fromStdString(log.Label(i));
            for (QComboBox* pBox : {m_pX, m_pY, m_pColour}) {
                const QSignalBlocker block(pBox);
                pBox->addItem(label, static_cast<int>(i));
            }
        }
        const int last = static_cast<int>(log.channels.size()) - 1;
        const int x = FindChannel(log, {"speed", "rpm"}, 0);
        // With a single channel the Y fallback is channel 0, the same as X.
        const int y = FindChannel(log, {"load", "airflow", "air flow", "maf", "throttle"}, std::min(1, last));
        const int colour = FindChannel(log, {"afr", "air/fuel", "lambda", "wideband"}, -1);
        const auto span = pSource->TimeSpan();
        // Without a span the previous range is kept.
        if (span)
            m_from = span->first, m_to = span->second;
        SetChannels(x, y, colour);
        // SetChannels redraws, so only the no-source path needs the Redraw below.
        return;
    }
    Redraw();
}

void CScatterPlot::SetChannels(int x, int y, int colour)
{
    for (auto [pBox, channel] : {std::make_pair(m_pX, x), std::make_pair(m_pY, y), std::make_pair(m_pColour, colour)}) {
        const QSignalBlocker block(pBox);
        // findData gives -1 for a channel not in the box; the first entry is chosen instead, which
        // in the colour box is "(none)".
        pBox->setCurrentIndex(std::max(0, pBox->findData(channel)));
    }
    Redraw();
}

void CScatterPlot::SetTimeRange(double from, double to)
{
    m_from = from;
    m_to = to;
    // Hidden, the range is only stored.
    if (isVisible())
        Redraw();
}

void CScatterPlot::Redraw()
{
    m_pPlot->clearGraphs();
    m_pointCount = 0;
    // Empty boxes have index -1; the plot is replotted with no graphs.
    if (!m_pSource || m_pX->currentIndex() < 0 || m_pY->currentIndex() < 0) {
        m_pPlot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const LogData& log = m_pSource->Data();
    const auto x = static_cast<std::size_t>(m_pX->currentData().toInt());
    const auto y = static_cast<std::size_t>(m_pY->currentData().toInt());
    const int colourData = m_pColour->currentData().toInt();
    const bool coloured = colourData >= 0;
    ScatterInput input{log.times, log.channels[x].values, log.channels[y].values, {}, m_from, m_to};
    if (coloured)
        input.colours = log.channels[static_cast<std::size_t>(colourData)].values;
    // The plot's size, less room for the axes and the colour scale: the
    // axis rect itself has no size before the first drawing.
    const QSize area = m_pPlot->size() - QSize(AXES_ROOM_PX, AXES_ROOM_PX);
    // A 600 by 400 plot leaves 520 by 320, binned into 173 by 106 cells; a plot smaller than the
    // axes room still gets one cell each way.
    const std::vector<ScatterPoint> points = BinScatter(input, std::max(1, area.width() / CELL_PX),
                                                        std::max(1, area.height() / CELL_PX));
    m_pointCount = static_cast<int>(points.size());

    // The first coloured point sets both ends; NaN colours are skipped.
    double lo = 0, hi = 1;
    bool anyColour = false;
    for (const ScatterPoint& p : points) {
        if (std::isnan(p.colour))
            continue;
        lo = anyColour ? std::min(lo, p.colour) : p.colour;
        hi = anyColour ? std::max(hi, p.colour) : p.colour;
        anyColour = true;
    }
    // All colours equal, say 14, give lo 14 and hi 15, so the division below never divides by
    // zero.
    if (hi <= lo)
        hi = lo + 1;
    const QCPColorGradient gradient = m_pScale->gradient();
    std::vector<QVector<double>> keys(COLOUR_STEPS + 1), values(COLOUR_STEPS + 1);  // the last: no colour
    for (const ScatterPoint& p : points) {
        // With lo 10 and hi 20, a colour of 15 lands in step 16; the top value 20 gives 32,
        // clamped to step 31.
        const int step = std::isnan(p.colour)
                             ? COLOUR_STEPS
                             : std::clamp(static_cast<int>((p.colour - lo) / (hi - lo) * COLOUR_STEPS), 0, COLOUR_STEPS - 1);
        keys[static_cast<std::size_t>(step)].push_back(p.x);
        values[static_cast<std::size_t>(step)].push_back(p.y);
    }
    for (int step = 0; step <= COLOUR_STEPS; ++step) {
        if (keys[static_cast<std::size_t>(step)].isEmpty())
            continue;
        QCPGraph* pGraph = m_pPlot->addGraph();
        pGraph->setLineStyle(QCPGraph::lsNone);
        const QColor colour = step == COLOUR_STEPS
                                  ? QColor(90, 90, 90)
                                  : QColor(QCPColorGradient(gradient).color((step + 0.5) / COLOUR_STEPS, QCPRange(0, 1)));
        pGraph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, DOT_PX));
        pGraph->setData(keys[static_cast<std::size_t>(step)], values[static_cast<std::size_t>(step)]);
    }
    // The scale shows only when a colour channel is chosen and some point had a colour.
    m_pScale->setVisible(coloured && anyColour);
    m_pScale->setDataRange(QCPRange(lo, hi));
    m_pScale->axis()->setLabel(coloured ? m_pColour->currentText() : QString());
    m_pPlot->xAxis->setLabel(m_pX->currentText());
    m_pPlot->yAxis->setLabel(m_pY->currentText());
    m_pPlot->rescaleAxes();
    for (QCPAxis* pAxis : {m_pPlot->xAxis, m_pPlot->yAxis}) {
        const QCPRange range = pAxis->range();
        // Five percent padding keeps edge dots clear of the axes; a range of zero width, all
        // points on one value, gets 1 on each side.
        const double pad = range.size() > 0 ? range.size() * 0.05 : 1.0;
        pAxis->setRange(range.lower - pad, range.upper + pad);
    }
    m_pPlot->replot(QCustomPlot::rpQueuedReplot);
}

void CScatterPlot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Time range changes while hidden were not drawn.
    Redraw();
}
