#include "views/StripChart.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <qcustomplot.h>

#include "logfile/ChartScale.h"
#include "logfile/LogData.h"
#include "logfile/SampleSource.h"
#include "views/StripLegendItem.h"
#include "views/StripValueTicker.h"

namespace {

// Strips keep a readable data height; more strips than fit scroll.
constexpr int MIN_STRIP_HEIGHT_PX = 64;
// Room between a strip's data and the next strip's header.
constexpr int STRIP_GAP_PX = 4;
// A header row takes its line and hardly more of the room to share.
constexpr double HEADER_STRETCH = 0.001;
// Narrower ranges than this say nothing more on any log.
constexpr double MIN_RANGE_SECONDS = 0.01;
// The real samples show as dots once they typically lie more than this many
// pixels apart (fewer than one sample per four pixels): one rule for every
// channel, read from the samples' spacing, not from how many are in view.
// Dots once shown stay down to the lower spacing, so that a polling rate
// right at the edge does not make them blink.
constexpr double DOT_SPACING_PX = 4.0;
constexpr double DOTS_KEPT_SPACING_PX = 3.0;
constexpr int DOT_SIZE_PX = 4;
// Time tick labels keep at least this much room between them.
constexpr int TIME_LABEL_GAP_PX = 24;
// The wheel scrolls the strips by about a strip per notch.
constexpr int WHEEL_LINES_PER_NOTCH = 3;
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

// A sample's dot, drawn once: a live chart blits it for every sample ten
// times a second, where drawing each disc anew costs more than the lines.
QCPScatterStyle DotStyle(const QColor& colour)
{
    QPixmap pixmap(DOT_SIZE_PX, DOT_SIZE_PX);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, DOT_SIZE_PX, DOT_SIZE_PX));
    return QCPScatterStyle(pixmap);
}

// "AFR" and "afr" are one unit: logs of other programs write either.
bool SameUnitText(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Sample label text of a time tick, for the room the labels need.
QString WidestTimeLabel(bool bTimeOfDay, bool bMilliseconds, double from, double to)
{
    if (bTimeOfDay)
        return bMilliseconds ? QStringLiteral("00:00:00.000") : QStringLiteral("00:00:00");
    return QString::number(std::max(std::abs(from), std::abs(to)), 'g', 6) + QStringLiteral(".00");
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
    // Each strip names its channels in a header of its own.
    m_pPlot->setAutoAddPlottableToLegend(false);
    m_pPlot->legend->setVisible(false);
    m_pPlot->installEventFilter(this);

    m_pScroll = new QScrollArea;
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    // The keys belong to the chart: arrows pan the time axis.
    m_pScroll->setFocusPolicy(Qt::NoFocus);
    m_pScroll->setWidget(m_pPlot);
    m_pTimeAxis = new CStripTimeAxis;
    m_pTimeAxis->setFocusPolicy(Qt::NoFocus);
    m_pTimeAxis->installEventFilter(this);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(m_pScroll, 1);
    pLayout->addWidget(m_pTimeAxis);
    setFocusPolicy(Qt::StrongFocus);

    m_pBand = new QRubberBand(QRubberBand::Rectangle, m_pPlot);
    connect(m_pPlot, &QCustomPlot::mousePress, this, &CStripChart::OnMousePress);
    connect(m_pPlot, &QCustomPlot::mouseMove, this, &CStripChart::OnMouseMove);
    connect(m_pPlot, &QCustomPlot::mouseRelease, this, &CStripChart::OnMouseRelease);
    // A new size is known once the plot has laid itself out.
    connect(m_pPlot, &QCustomPlot::afterLayout, this, &CStripChart::OnStripsLaidOut);
    Rebuild();
}

CStripChart::~CStripChart() = default;

QColor CStripChart::ChannelColour(std::size_t channel)
{
    return QColor(CHANNEL_COLOURS[channel % CHANNEL_COLOURS.size()]);
}

QColor CStripChart::ColourOf(std::size_t channel) const
{
    return channel < m_colours.size() ? m_colours[channel] : ChannelColour(channel);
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
    m_pTimeAxis->SetLabel(m_pSource && m_pSource->TimeOfDay() ? tr("Time of day") : tr("Time (s)"));
    // An axis under no strip would only show made-up times.
    m_pTimeAxis->setVisible(m_pSource && !m_layout.empty());
    if (!m_pSource || m_layout.empty()) {
        m_pPlot->setMinimumHeight(0);
        m_pPlot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const std::vector<double> boundaries = m_pSource->SegmentBoundaries();
    for (std::size_t row = 0; row < m_layout.size(); ++row)
        AddStrip(row, m_layout[row], boundaries);
    const int headerHeight = m_strips.front().pHeader->minimumOuterSizeHint().height();
    m_pPlot->setMinimumHeight(static_cast<int>(m_layout.size()) * (MIN_STRIP_HEIGHT_PX + headerHeight + STRIP_GAP_PX));
    // A wheel notch scrolls about one strip.
    m_pScroll->verticalScrollBar()->setSingleStep((MIN_STRIP_HEIGHT_PX + headerHeight) / WHEEL_LINES_PER_NOTCH);
    AddTimeMarkItems();
    UpdateValueAxes();
    UpdateCursorLines();
}

void CStripChart::AddStrip(std::size_t row, const std::vector<std::size_t>& channels,
                           const std::vector<double>& boundaries)
{
    Strip strip;
    strip.channels = channels;
    // Above the data, a header line names the channels; below it, the data.
    strip.pHeader = new CStripHeader;
    strip.pRect = new QCPAxisRect(m_pPlot);
    QCPLayoutGrid* pGrid = m_pPlot->plotLayout();
    pGrid->addElement(static_cast<int>(2 * row), 0, strip.pHeader);
    pGrid->addElement(static_cast<int>(2 * row + 1), 0, strip.pRect);
    pGrid->setRowStretchFactor(static_cast<int>(2 * row), HEADER_STRETCH);
    strip.pHeader->setLayer(QStringLiteral("legend"));
    strip.pHeader->setMarginGroup(QCP::msLeft | QCP::msRight, m_pMarginGroup);
    strip.pRect->setMarginGroup(QCP::msLeft | QCP::msRight, m_pMarginGroup);
    strip.pRect->setAutoMargins(QCP::msLeft | QCP::msRight);
    // The last strip leaves room for half a tick label under its data.
    const bool last = row + 1 == m_layout.size();
    const int labelHeight = QFontMetrics(strip.pRect->axis(QCPAxis::atLeft)->tickLabelFont()).height();
    strip.pRect->setMargins(QMargins(0, 2, 0, last ? labelHeight / 2 + 2 : STRIP_GAP_PX));
    QCPAxis* pTime = strip.pRect->axis(QCPAxis::atBottom);
    QCPAxis* pValue = strip.pRect->axis(QCPAxis::atLeft);
    // The time labels are on the axis under all strips.
    pTime->setTickLabels(false);

    // The first unit of the strip reads on the left axis; a second one, when
    // channels of two units share the strip, on an axis of its own on the
    // right, each with its own range. (The channel list lets no more in.)
    const std::string leftUnit = strip.channels.empty() ? std::string() : m_pSource->Channel(strip.channels.front()).unit;
    for (std::size_t channel : strip.channels)
        strip.onRight.push_back(!SameUnitText(m_pSource->Channel(channel).unit, leftUnit));
    const bool bRight = std::find(strip.onRight.begin(), strip.onRight.end(), true) != strip.onRight.end();
    auto makeTicker = [&](bool bRightSide) {
        int decimals = 0;
        for (std::size_t i = 0; i < strip.channels.size(); ++i)
            if (strip.onRight[i] == bRightSide)
                decimals = std::max(decimals, m_pSource->Channel(strip.channels[i]).decimals);
        auto ticker = QSharedPointer<CStripValueTicker>::create();
        ticker->SetDecimals(decimals);
        ticker->SetMinGapPixels(CStripValueTicker::MinTickGapPixels(pValue->tickLabelFont()));
        return ticker;
    };
    strip.pTicker = makeTicker(false);
    pValue->setTicker(strip.pTicker);
    QCPAxis* pRightValue = strip.pRect->axis(QCPAxis::atRight);
    if (bRight) {
        strip.pRightTicker = makeTicker(true);
        pRightValue->setTicker(strip.pRightTicker);
        pRightValue->setVisible(true);
        pRightValue->setTickLabels(true);
        // Which axis is whose: each names its unit.
        pValue->setLabel(QString::fromStdString(leftUnit));
        for (std::size_t i = 0; i < strip.channels.size(); ++i)
            if (strip.onRight[i]) {
                pRightValue->setLabel(QString::fromStdString(m_pSource->Channel(strip.channels[i]).unit));
                break;
            }
    }

    for (std::size_t i = 0; i < strip.channels.size(); ++i) {
        const std::size_t channel = strip.channels[i];
        QCPGraph* pGraph = m_pPlot->addGraph(pTime, strip.onRight[i] ? pRightValue : pValue);
        const SourceChannel info = m_pSource->Channel(channel);
        pGraph->setName(QString::fromStdString(ChannelLabel(info.name, info.unit)));
        pGraph->setPen(QPen(ColourOf(channel), 1.5));
        pGraph->setAdaptiveSampling(false);  // the source reduces already
        strip.pHeader->addItem(new CStripLegendItem(strip.pHeader, pGraph));
        strip.graphs.push_back(pGraph);
    }
    for (double boundary : boundaries)
        AddTimeLine(m_pPlot, strip.pRect, boundary, QPen(QColor(120, 120, 120), 1, Qt::DashLine));
    strip.pCursorLine = AddTimeLine(m_pPlot, strip.pRect, 0, QPen(QColor(40, 40, 40), 1));
    strip.pMarkerLine = AddTimeLine(m_pPlot, strip.pRect, 0, QPen(QColor(200, 0, 160), 1.5));
    for (QCPItemStraightLine* pLine : {strip.pCursorLine, strip.pMarkerLine}) {
        pLine->setLayer(CURSOR_LAYER);
        pLine->setVisible(false);
    }
    m_strips.push_back(std::move(strip));
}

void CStripChart::SetTimeMarks(const std::vector<StripTimeMark>& marks)
{
    for (QCPAbstractItem* pItem : m_markItems)
        m_pPlot->removeItem(pItem);
    m_markItems.clear();
    m_marks = marks;
    AddTimeMarkItems();
    m_pTimeAxis->SetMarks(m_marks);
    m_pPlot->replot(QCustomPlot::rpQueuedReplot);
}

void CStripChart::SetTimeAxisNote(const QString& note)
{
    m_pTimeAxis->SetNote(note);
}

void CStripChart::AddTimeMarkItems()
{
    // A line across every strip; the labels are on the time axis.
    for (const StripTimeMark& mark : m_marks)
        for (const Strip& strip : m_strips)
            m_markItems.push_back(AddTimeLine(m_pPlot, strip.pRect, mark.time, QPen(mark.colour, 1.5)));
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
    double from = centre - (centre - m_from) * factor;
    double to = centre + (m_to - centre) * factor;
    const auto span = m_pSource ? m_pSource->TimeSpan() : std::nullopt;
    if (factor > 1 && span) {
        // Zooming out stops at the ends of the data, or of what is in view
        // already where that reaches further.
        const double lo = std::min(span->first, m_from);
        const double hi = std::max(span->second, m_to);
        const double width = std::min(to - from, hi - lo);
        from = std::clamp(from, lo, hi - width);
        to = from + width;
    }
    SetTimeRange(from, to);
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

bool CStripChart::DrawsDots(std::size_t channel) const
{
    for (const Strip& strip : m_strips)
        for (std::size_t i = 0; i < strip.channels.size(); ++i)
            if (strip.channels[i] == channel)
                return !strip.graphs[i]->scatterStyle().isNone();
    return false;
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
            // The real samples show as dots once they typically stand apart.
            const double pixelsPerSecond = columns / std::max(m_to - m_from, MIN_RANGE_SECONDS);
            // A lone sample has no line to show it: its dot does.
            const double step = MedianStepSeconds(m_points);
            const double spacing = step > 0 ? step * pixelsPerSecond : std::numeric_limits<double>::infinity();
            const bool dotsShown = !pGraph->scatterStyle().isNone();
            const bool dots = raw && spacing > (dotsShown ? DOTS_KEPT_SPACING_PX : DOT_SPACING_PX);
            if (dots != dotsShown)
                pGraph->setScatterStyle(dots ? DotStyle(ColourOf(strip.channels[i])) : QCPScatterStyle());
        }
    }
}

void CStripChart::UpdateValueAxes()
{
    if (!m_pSource)
        return;
    for (Strip& strip : m_strips) {
        for (const bool bRightSide : {false, true}) {
            if (bRightSide && !strip.pRightTicker)
                continue;
            std::optional<std::pair<double, double>> all;
            double minSpan = 0.0;
            for (std::size_t i = 0; i < strip.channels.size(); ++i) {
                if (strip.onRight[i] != bRightSide)
                    continue;
                const SourceChannel info = m_pSource->Channel(strip.channels[i]);
                minSpan = std::max(minSpan, MinimumValueSpan(info.unit, info.decimals));
                const auto range = m_pSource->ValueRange(strip.channels[i]);
                if (!range)
                    continue;
                all = all ? std::make_pair(std::min(all->first, range->first), std::max(all->second, range->second))
                          : *range;
            }
            const auto [lo, hi] = all ? ValueAxisRange(all->first, all->second, minSpan) : ValueAxisRange(0, 0, minSpan);
            (bRightSide ? strip.pRightTicker : strip.pTicker)->SetPixels(strip.pRect->height());
            strip.pRect->axis(bRightSide ? QCPAxis::atRight : QCPAxis::atLeft)->setRange(lo, hi);
        }
    }
}

void CStripChart::UpdateTimeAxis()
{
    const bool bTimeOfDay = m_pSource && m_pSource->TimeOfDay();
    const bool bMilliseconds = m_to - m_from < MILLISECOND_TICKS_BELOW_SECONDS;
    QSharedPointer<QCPAxisTicker> ticker;
    if (bTimeOfDay) {
        auto timeTicker = QSharedPointer<CTimeOfDayTicker>::create();
        timeTicker->setTimeFormat(bMilliseconds ? QStringLiteral("%h:%m:%s.%z") : QStringLiteral("%h:%m:%s"));
        ticker = timeTicker;
    } else {
        ticker = QSharedPointer<QCPAxisTicker>::create();
    }
    // No more ticks than their labels fit side by side, with room between.
    const QFontMetrics metrics(m_pTimeAxis->Axis()->tickLabelFont());
    const int labelWidth = metrics.horizontalAdvance(WidestTimeLabel(bTimeOfDay, bMilliseconds, m_from, m_to));
    ticker->setTickCount(std::max(1, PlotWidthPixels() / (labelWidth + TIME_LABEL_GAP_PX) - 1));
    for (Strip& strip : m_strips) {
        QCPAxis* pTime = strip.pRect->axis(QCPAxis::atBottom);
        pTime->setTicker(ticker);
        pTime->setRange(m_from, m_to);
    }
    m_pTimeAxis->SetTicker(ticker);
    m_pTimeAxis->SetRange(m_from, m_to);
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

void CStripChart::OnStripsLaidOut()
{
    bool bAgain = false;
    if (PlotWidthPixels() != m_decimatedWidth) {
        UpdateGraphs();
        UpdateTimeAxis();
    }
    if (m_strips.empty())
        return;
    const QCPAxisRect* pFirst = m_strips.front().pRect;
    m_pTimeAxis->SetSideMargins(pFirst->left(), m_pTimeAxis->width() - pFirst->left() - pFirst->width());
    for (Strip& strip : m_strips) {
        // Ticks fit the height the strip has now.
        bAgain |= strip.pTicker->SetPixels(strip.pRect->height());
        if (strip.pRightTicker)
            bAgain |= strip.pRightTicker->SetPixels(strip.pRect->height());
        // Each name takes its share of the header line.
        const int entries = strip.pHeader->itemCount();
        const int share = (strip.pRect->width() - (entries - 1) * strip.pHeader->columnSpacing()) / std::max(entries, 1);
        const int textRoom = share - strip.pHeader->iconSize().width() - strip.pHeader->iconTextPadding();
        for (int i = 0; i < entries; ++i)
            if (auto* pItem = dynamic_cast<CStripLegendItem*>(strip.pHeader->item(i)))
                bAgain |= pItem->SetMaxTextWidth(std::max(textRoom, 1));
    }
    // What changed shows with the next redraw, which settles it.
    if (bAgain)
        m_pPlot->replot(QCustomPlot::rpQueuedReplot);
}

bool CStripChart::StripsScroll() const
{
    return m_pScroll->verticalScrollBar()->maximum() > 0;
}

bool CStripChart::ShowHeaderTip(const QPoint& pos, const QPoint& globalPos)
{
    for (const Strip& strip : m_strips) {
        if (const CStripLegendItem* pItem = strip.pHeader->ItemAt(pos)) {
            QToolTip::showText(globalPos, pItem->FullText(), m_pPlot);
            return true;
        }
    }
    QToolTip::hideText();
    return false;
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

void CStripChart::OnMouseWheel(QWheelEvent* event, bool bOverStrips)
{
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    if (event->modifiers() & Qt::ShiftModifier) {
        PanBy(-notches * KEY_PAN_FRACTION);
        return;
    }
    // Strips that do not all fit scroll; Ctrl zooms all the same.
    if (bOverStrips && !(event->modifiers() & Qt::ControlModifier) && StripsScroll()) {
        QApplication::sendEvent(m_pScroll->verticalScrollBar(), event);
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
    // The wheel is taken here so that the scroll area around the plot does
    // not scroll the strips while they zoom.
    if ((pWatched == m_pPlot || pWatched == m_pTimeAxis) && event->type() == QEvent::Wheel) {
        OnMouseWheel(static_cast<QWheelEvent*>(event), pWatched == m_pPlot);
        return true;
    }
    if (pWatched == m_pPlot && event->type() == QEvent::ToolTip) {
        const auto* pHelp = static_cast<QHelpEvent*>(event);
        ShowHeaderTip(pHelp->pos(), pHelp->globalPos());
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
