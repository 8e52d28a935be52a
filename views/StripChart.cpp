#include "views/StripChart.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRubberBand>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

#include <qcustomplot.h>

#include "logfile/LogData.h"
#include "logfile/SampleSource.h"
#include "views/StripLegendItem.h"

namespace {

// Strips keep a readable height; more strips than fit scroll.
constexpr int MIN_STRIP_HEIGHT_PX = 64;
// Room for the time axis labels under the last strip.
constexpr int TIME_AXIS_HEIGHT_PX = 40;
// Narrower ranges than this say nothing more on any log.
constexpr double MIN_RANGE_SECONDS = 0.01;
// Draw each sample as a dot once samples are this many pixels apart.
constexpr int DOT_SPACING_PX = 6;
// One wheel notch (120 units) zooms by this factor.
constexpr double WHEEL_ZOOM_FACTOR = 0.8;
constexpr double KEY_ZOOM_FACTOR = 0.5;
constexpr double KEY_PAN_FRACTION = 0.1;
// Under this width, ticks show milliseconds.
constexpr double MILLISECOND_TICKS_BELOW_SECONDS = 10.0;
// The plot's own top layer: while a cursor or marker shows it has a paint
// buffer of its own, so the cursor moves with the mouse without a full
// redraw; otherwise it is drawn with the rest, and a live chart's redraws
// clear and blend one buffer instead of two or three.
const char* const CURSOR_LAYER = "overlay";

// Distinct, print-safe colours; they repeat after the twelfth channel.
constexpr std::array<QRgb, 12> CHANNEL_COLOURS = {
    0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x8c564b,
    0xe377c2, 0x17becf, 0x7f7f7f, 0xbcbd22, 0x393b79, 0xad494a,
};

QString AxisLabel(const ISampleSource& source, const std::vector<std::size_t>& channels)
{
    QStringList units;
    for (std::size_t channel : channels) {
        const QString unit = QString::fromStdString(source.Channel(channel).unit);
        if (!unit.isEmpty() && !units.contains(unit))
            units << unit;
    }
    return units.join(QStringLiteral(", "));
}

// Times of day past midnight read 0:00:01, not 24:00:01.
class CTimeOfDayTicker : public QCPAxisTickerTime {
protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override
    {
        return QCPAxisTickerTime::getTickLabel(std::fmod(tick, SECONDS_PER_DAY), locale, formatChar, precision);
    }
};

}  // namespace

CStripChart::CStripChart(QWidget* pParent) : QWidget(pParent)
{
    m_pPlot = new QCustomPlot;
    m_pPlot->setObjectName(QStringLiteral("stripPlot"));
    m_pPlot->setMouseTracking(true);
    m_pPlot->setFocusPolicy(Qt::NoFocus);
    m_pPlot->setNoAntialiasingOnDrag(true);
    // Reduced channels are dense polylines; the joins of the fast method do
    // not show at these widths.
    m_pPlot->setPlottingHint(QCP::phFastPolylines, true);
    // A redraw is painted with the window's other updates, in one flush.
    m_pPlot->setPlottingHint(QCP::phImmediateRefresh, false);
    // Each strip has a legend of its own.
    m_pPlot->setAutoAddPlottableToLegend(false);
    m_pPlot->legend->setVisible(false);
    m_pPlot->installEventFilter(this);

    auto* pScroll = new QScrollArea;
    pScroll->setWidgetResizable(true);
    pScroll->setFrameShape(QFrame::NoFrame);
    // The keys belong to the chart: arrows pan the time axis.
    pScroll->setFocusPolicy(Qt::NoFocus);
    pScroll->setWidget(m_pPlot);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(pScroll);
    setFocusPolicy(Qt::StrongFocus);

    m_pBand = new QRubberBand(QRubberBand::Rectangle, m_pPlot);
    connect(m_pPlot, &QCustomPlot::mousePress, this, &CStripChart::OnMousePress);
    connect(m_pPlot, &QCustomPlot::mouseMove, this, &CStripChart::OnMouseMove);
    connect(m_pPlot, &QCustomPlot::mouseRelease, this, &CStripChart::OnMouseRelease);
    // A new size is known once the plot has laid itself out; the points are
    // reduced again before they are drawn.
    connect(m_pPlot, &QCustomPlot::afterLayout, this, [this] {
        if (PlotWidthPixels() != m_decimatedWidth)
            UpdateGraphs();
    });
    Rebuild();
}

CStripChart::~CStripChart() = default;

QColor CStripChart::ChannelColour(std::size_t channel)
{
    return QColor(CHANNEL_COLOURS[channel % CHANNEL_COLOURS.size()]);
}

void CStripChart::SetSource(const ISampleSource* pSource)
{
    m_pSource = pSource;
    m_layout.clear();
    m_cursor.reset();
    m_marker.reset();
    if (m_pSource)
        for (std::size_t i = 0; i < m_pSource->ChannelCount(); ++i)
            m_layout.push_back({i});
    Rebuild();
    FitAll();
}

void CStripChart::SetStrips(const std::vector<std::vector<std::size_t>>& strips)
{
    m_layout = strips;
    Rebuild();
    UpdateTimeAxis();
    UpdateGraphs();
    m_pPlot->replot(QCustomPlot::rpQueuedReplot);
}

void CStripChart::Rebuild()
{
    m_pPlot->clearItems();
    m_markItems.clear();
    m_pPlot->clearGraphs();
    m_pPlot->plotLayout()->clear();
    m_strips.clear();
    delete m_pMarginGroup;
    m_pMarginGroup = new QCPMarginGroup(m_pPlot);
    if (!m_pSource || m_layout.empty()) {
        m_pPlot->setMinimumHeight(0);
        m_pPlot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const std::vector<double> boundaries = m_pSource->SegmentBoundaries();
    for (std::size_t row = 0; row < m_layout.size(); ++row) {
        Strip strip;
        strip.channels = m_layout[row];
        strip.pRect = new QCPAxisRect(m_pPlot);
        m_pPlot->plotLayout()->addElement(static_cast<int>(row), 0, strip.pRect);
        strip.pRect->setMarginGroup(QCP::msLeft | QCP::msRight, m_pMarginGroup);
        const bool last = row + 1 == m_layout.size();
        // Only the bottom strip carries the time labels; the others sit
        // close together.
        strip.pRect->setAutoMargins(last ? QCP::msLeft | QCP::msRight | QCP::msBottom : QCP::msLeft | QCP::msRight);
        strip.pRect->setMargins(QMargins(0, 6, 0, last ? 0 : 6));
        QCPAxis* pTime = strip.pRect->axis(QCPAxis::atBottom);
        QCPAxis* pValue = strip.pRect->axis(QCPAxis::atLeft);
        pTime->setTickLabels(last);
        if (last)
            pTime->setLabel(m_pSource->TimeOfDay() ? tr("Time of day") : tr("Time (s)"));
        pValue->setLabel(AxisLabel(*m_pSource, strip.channels));

        auto* pLegend = new QCPLegend;
        strip.pRect->insetLayout()->addElement(pLegend, Qt::AlignTop | Qt::AlignLeft);
        pLegend->setLayer(QStringLiteral("legend"));
        pLegend->setBrush(QColor(255, 255, 255, 210));
        pLegend->setBorderPen(Qt::NoPen);
        pLegend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
        for (std::size_t channel : strip.channels) {
            QCPGraph* pGraph = m_pPlot->addGraph(pTime, pValue);
            const SourceChannel info = m_pSource->Channel(channel);
            pGraph->setName(QString::fromStdString(ChannelLabel(info.name, info.unit)));
            pGraph->setPen(QPen(ChannelColour(channel), 1.5));
            pGraph->setAdaptiveSampling(false);  // the source reduces already
            pLegend->addItem(new CStripLegendItem(pLegend, pGraph));
            strip.graphs.push_back(pGraph);
        }
        for (double boundary : boundaries) {
            auto* pLine = new QCPItemStraightLine(m_pPlot);
            pLine->setClipAxisRect(strip.pRect);
            for (QCPItemPosition* pPoint : {pLine->point1, pLine->point2})
                pPoint->setAxes(pTime, pValue);
            pLine->point1->setCoords(boundary, 0);
            pLine->point2->setCoords(boundary, 1);
            pLine->setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
        }
        for (QCPItemStraightLine** ppLine : {&strip.pCursorLine, &strip.pMarkerLine}) {
            *ppLine = new QCPItemStraightLine(m_pPlot);
            (*ppLine)->setLayer(CURSOR_LAYER);
            (*ppLine)->setClipAxisRect(strip.pRect);
            for (QCPItemPosition* pPoint : {(*ppLine)->point1, (*ppLine)->point2})
                pPoint->setAxes(pTime, pValue);
            (*ppLine)->setVisible(false);
        }
        strip.pCursorLine->setPen(QPen(QColor(40, 40, 40), 1));
        strip.pMarkerLine->setPen(QPen(QColor(200, 0, 160), 1.5));
        m_strips.push_back(std::move(strip));
    }
    m_pPlot->setMinimumHeight(static_cast<int>(m_layout.size()) * MIN_STRIP_HEIGHT_PX + TIME_AXIS_HEIGHT_PX);
    AddTimeMarkItems();
    UpdateValueAxes();
    UpdateCursorLines();
}

void CStripChart::SetTimeMarks(const std::vector<StripTimeMark>& marks)
{
    for (QCPAbstractItem* pItem : m_markItems)
        m_pPlot->removeItem(pItem);
    m_markItems.clear();
    m_marks = marks;
    AddTimeMarkItems();
    m_pPlot->replot(QCustomPlot::rpQueuedReplot);
}

void CStripChart::AddTimeMarkItems()
{
    for (const StripTimeMark& mark : m_marks) {
        for (const Strip& strip : m_strips) {
            QCPAxis* pTime = strip.pRect->axis(QCPAxis::atBottom);
            QCPAxis* pValue = strip.pRect->axis(QCPAxis::atLeft);
            auto* pLine = new QCPItemStraightLine(m_pPlot);
            pLine->setClipAxisRect(strip.pRect);
            for (QCPItemPosition* pPoint : {pLine->point1, pLine->point2})
                pPoint->setAxes(pTime, pValue);
            pLine->point1->setCoords(mark.time, 0);
            pLine->point2->setCoords(mark.time, 1);
            pLine->setPen(QPen(mark.colour, 1.5));
            m_markItems.push_back(pLine);
            if (&strip != &m_strips.front() || mark.label.isEmpty())
                continue;
            auto* pText = new QCPItemText(m_pPlot);
            pText->setClipAxisRect(strip.pRect);
            pText->position->setAxes(pTime, pValue);
            pText->position->setAxisRect(strip.pRect);
            pText->position->setTypeX(QCPItemPosition::ptPlotCoords);
            pText->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
            pText->position->setCoords(mark.time, 0);
            pText->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
            pText->setPadding(QMargins(3, 1, 3, 1));
            pText->setColor(mark.colour);
            pText->setText(mark.label);
            m_markItems.push_back(pText);
        }
    }
}

void CStripChart::FitAll()
{
    const auto span = m_pSource ? m_pSource->TimeSpan() : std::nullopt;
    if (span)
        SetTimeRange(span->first, std::max(span->second, span->first + MIN_RANGE_SECONDS));
    else
        m_pPlot->replot(QCustomPlot::rpQueuedReplot);
}

void CStripChart::SetTimeRange(double from, double to)
{
    if (to < from)
        std::swap(from, to);
    if (to - from < MIN_RANGE_SECONDS) {
        const double centre = (from + to) / 2;
        from = centre - MIN_RANGE_SECONDS / 2;
        to = centre + MIN_RANGE_SECONDS / 2;
    }
    m_from = from;
    m_to = to;
    UpdateTimeAxis();
    UpdateGraphs();
    m_pPlot->replot(QCustomPlot::rpQueuedReplot);
    emit TimeRangeChanged(m_from, m_to);
}

void CStripChart::ZoomBy(double factor, double centre)
{
    SetTimeRange(centre - (centre - m_from) * factor, centre + (m_to - centre) * factor);
}

void CStripChart::PanBy(double fraction)
{
    const double shift = (m_to - m_from) * fraction;
    SetTimeRange(m_from + shift, m_to + shift);
}

void CStripChart::Refresh()
{
    const auto span = m_pSource ? m_pSource->TimeSpan() : std::nullopt;
    UpdateValueAxes();
    if (span && m_followSeconds > 0) {
        SetTimeRange(span->second - m_followSeconds, span->second);
        return;
    }
    UpdateGraphs();
    m_pPlot->replot(QCustomPlot::rpQueuedReplot);
}

void CStripChart::SetMarker(std::optional<double> time)
{
    m_marker = time;
    UpdateCursorLines();
    ReplotCursors();
    emit MarkerChanged(m_marker);
}

int CStripChart::DrawnPoints(std::size_t channel) const
{
    for (const Strip& strip : m_strips)
        for (std::size_t i = 0; i < strip.channels.size(); ++i)
            if (strip.channels[i] == channel)
                return strip.graphs[i]->dataCount();
    return -1;
}

int CStripChart::PlotWidthPixels() const
{
    if (!m_strips.empty() && m_strips.front().pRect->width() > 0)
        return m_strips.front().pRect->width();
    return std::max(1, m_pPlot->width());
}

void CStripChart::UpdateGraphs()
{
    if (!m_pSource)
        return;
    const int columns = PlotWidthPixels();
    m_decimatedWidth = columns;
    for (Strip& strip : m_strips) {
        for (std::size_t i = 0; i < strip.channels.size(); ++i) {
            bool raw = false;
            m_pSource->Decimate(strip.channels[i], m_from, m_to, columns, m_points, &raw);
            QCPGraph* pGraph = strip.graphs[i];
            pGraph->setData(QVector<double>(m_points.keys.begin(), m_points.keys.end()),
                            QVector<double>(m_points.values.begin(), m_points.values.end()), true);
            // The real samples show as dots once they stand apart.
            const bool dots = raw && static_cast<int>(m_points.Size()) * DOT_SPACING_PX < columns;
            pGraph->setScatterStyle(dots ? QCPScatterStyle(QCPScatterStyle::ssDisc, 4) : QCPScatterStyle());
        }
    }
}

void CStripChart::UpdateValueAxes()
{
    if (!m_pSource)
        return;
    for (Strip& strip : m_strips) {
        std::optional<std::pair<double, double>> all;
        for (std::size_t channel : strip.channels) {
            const auto range = m_pSource->ValueRange(channel);
            if (!range)
                continue;
            all = all ? std::make_pair(std::min(all->first, range->first), std::max(all->second, range->second))
                      : *range;
        }
        double lo = all ? all->first : 0.0, hi = all ? all->second : 1.0;
        const double pad = hi > lo ? (hi - lo) * 0.08 : std::max(1.0, std::abs(lo) * 0.1);
        strip.pRect->axis(QCPAxis::atLeft)->setRange(lo - pad, hi + pad);
    }
}

void CStripChart::UpdateTimeAxis()
{
    QSharedPointer<QCPAxisTicker> ticker;
    if (m_pSource && m_pSource->TimeOfDay()) {
        auto timeTicker = QSharedPointer<CTimeOfDayTicker>::create();
        timeTicker->setTimeFormat(m_to - m_from < MILLISECOND_TICKS_BELOW_SECONDS ? QStringLiteral("%h:%m:%s.%z")
                                                                                  : QStringLiteral("%h:%m:%s"));
        ticker = timeTicker;
    } else {
        ticker = QSharedPointer<QCPAxisTicker>::create();
    }
    for (Strip& strip : m_strips) {
        QCPAxis* pTime = strip.pRect->axis(QCPAxis::atBottom);
        pTime->setTicker(ticker);
        pTime->setRange(m_from, m_to);
    }
}

void CStripChart::UpdateCursorLines()
{
    m_pPlot->layer(CURSOR_LAYER)->setMode(m_cursor || m_marker ? QCPLayer::lmBuffered : QCPLayer::lmLogical);
    for (Strip& strip : m_strips) {
        for (auto [pLine, time] : {std::make_pair(strip.pCursorLine, m_cursor), std::make_pair(strip.pMarkerLine, m_marker)}) {
            pLine->setVisible(time.has_value());
            if (time) {
                pLine->point1->setCoords(*time, 0);
                pLine->point2->setCoords(*time, 1);
            }
        }
    }
}

void CStripChart::ReplotCursors()
{
    m_pPlot->layer(CURSOR_LAYER)->replot();
}

std::optional<double> CStripChart::TimeAtPixel(int x) const
{
    if (m_strips.empty())
        return std::nullopt;
    const QCPAxisRect* pRect = m_strips.front().pRect;
    if (x < pRect->left() || x > pRect->right())
        return std::nullopt;
    return pRect->axis(QCPAxis::atBottom)->pixelToCoord(x);
}

void CStripChart::OnMousePress(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    m_pressPos = event->pos();
    m_pressButton = event->button();
    m_panStartFrom = m_from;
    m_dragging = false;
}

void CStripChart::OnMouseMove(QMouseEvent* event)
{
    const QPoint pos = event->pos();
    if (m_pressButton != Qt::NoButton && !m_dragging &&
        (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
    if (m_dragging && m_pressButton == Qt::LeftButton) {
        const int left = std::min(pos.x(), m_pressPos.x());
        m_pBand->setGeometry(QRect(left, 0, std::abs(pos.x() - m_pressPos.x()), m_pPlot->height()));
        m_pBand->show();
    } else if (m_dragging && (m_pressButton == Qt::RightButton || m_pressButton == Qt::MiddleButton)) {
        const double secondsPerPixel = (m_to - m_from) / PlotWidthPixels();
        const double width = m_to - m_from;
        const double from = m_panStartFrom - (pos.x() - m_pressPos.x()) * secondsPerPixel;
        SetTimeRange(from, from + width);
    }
    m_cursor = TimeAtPixel(pos.x());
    UpdateCursorLines();
    ReplotCursors();
    emit CursorMoved(m_cursor);
}

void CStripChart::OnMouseRelease(QMouseEvent* event)
{
    const Qt::MouseButton button = m_pressButton;
    const bool dragged = m_dragging;
    m_pressButton = Qt::NoButton;
    m_dragging = false;
    m_pBand->hide();
    if (button != Qt::LeftButton || event->button() != Qt::LeftButton)
        return;
    const auto end = TimeAtPixel(event->pos().x());
    if (!dragged) {
        if (end)
            SetMarker(end);
        return;
    }
    const QCPAxis* pTime = m_strips.empty() ? nullptr : m_strips.front().pRect->axis(QCPAxis::atBottom);
    if (pTime)
        SetTimeRange(pTime->pixelToCoord(m_pressPos.x()), pTime->pixelToCoord(event->pos().x()));
}

void CStripChart::OnMouseWheel(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    if (event->modifiers() & Qt::ShiftModifier) {
        PanBy(-notches * KEY_PAN_FRACTION);
        return;
    }
    const auto centre = TimeAtPixel(static_cast<int>(event->position().x()));
    ZoomBy(std::pow(WHEEL_ZOOM_FACTOR, notches), centre.value_or((m_from + m_to) / 2));
}

void CStripChart::keyPressEvent(QKeyEvent* event)
{
    const double centre = m_cursor.value_or((m_from + m_to) / 2);
    switch (event->key()) {
    case Qt::Key_Left: PanBy(-KEY_PAN_FRACTION); break;
    case Qt::Key_Right: PanBy(KEY_PAN_FRACTION); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomBy(KEY_ZOOM_FACTOR, centre); break;
    case Qt::Key_Minus: ZoomBy(1 / KEY_ZOOM_FACTOR, centre); break;
    case Qt::Key_Home: FitAll(); break;
    case Qt::Key_Escape: SetMarker(std::nullopt); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

bool CStripChart::eventFilter(QObject* pWatched, QEvent* event)
{
    // The wheel zooms time; taken here so that the scroll area around the
    // plot does not scroll the strips at the same time.
    if (pWatched == m_pPlot && event->type() == QEvent::Wheel) {
        OnMouseWheel(static_cast<QWheelEvent*>(event));
        return true;
    }
    if (pWatched == m_pPlot && event->type() == QEvent::Leave && m_cursor) {
        m_cursor.reset();
        UpdateCursorLines();
        ReplotCursors();
        emit CursorMoved(m_cursor);
    }
    return QWidget::eventFilter(pWatched, event);
}
