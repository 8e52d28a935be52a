// Stacked strips on one time axis, drawn with QCustomPlot from any sample
// source: a log read from a file, or samples that arrive live. Every change
// of the time range or of the plot's size asks the source for the points of
// the visible range reduced to the pixel columns, so a million rows draw as
// fast as a hundred. Each strip names its channels in a header line above
// its data; more strips than fit scroll above a time axis that stays in view.
// Mouse: the cursor follows it; a click sets the marker; a dragged box zooms
// to its time range; the wheel scrolls the strips when they do not all fit
// and zooms around the mouse otherwise or with Ctrl; dragging with the right
// or middle button pans. Keys: arrows pan, + and - zoom (never out past the
// ends of the data), Home shows everything.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

#include "logfile/Decimation.h"
#include "views/StripTimeAxis.h"

class CStripHeader;
class CStripValueTicker;
class ISampleSource;
class QCPAbstractItem;
class QCustomPlot;
class QCPAxisRect;
class QCPGraph;
class QCPItemStraightLine;
class QCPMarginGroup;
class QMouseEvent;
class QRubberBand;
class QScrollArea;
class QWheelEvent;

class CStripChart : public QWidget {
    Q_OBJECT
public:
    explicit CStripChart(QWidget* pParent = nullptr);
    ~CStripChart() override;

    // The data to draw; not owned. Set it again (or nullptr) before the
    // source goes away.
    void SetSource(const ISampleSource* pSource);
    // Channels per strip, top to bottom; channels in no strip are hidden.
    void SetStrips(const std::vector<std::vector<std::size_t>>& strips);
    static QColor ChannelColour(std::size_t channel);
    // The colour of each channel by its index in the source; channels beyond
    // the list take ChannelColour. Set before the source, so that a channel
    // keeps its colour when others come and go.
    void SetChannelColours(std::vector<QColor> colours) { m_colours = std::move(colours); }
    QColor ColourOf(std::size_t channel) const;

    std::pair<double, double> TimeRange() const { return {m_from, m_to}; }
    void SetTimeRange(double from, double to);
    void FitAll();
    // factor < 1 zooms in, around the given time.
    void ZoomBy(double factor, double centre);
    // Moves the range by a fraction of its width (negative: back in time).
    void PanBy(double fraction);

    // For a live source: samples were added. With a follow window, the range
    // becomes the last windowSeconds of the source's span.
    void Refresh();
    void SetFollowWindow(double windowSeconds) { m_followSeconds = windowSeconds; }

    void SetTimeMarks(const std::vector<StripTimeMark>& marks);
    int TimeMarkCount() const { return static_cast<int>(m_marks.size()); }
    // A word on the time axis in place of its label while not empty, for a
    // state of the chart such as "Paused".
    void SetTimeAxisNote(const QString& note);

    std::optional<double> Cursor() const { return m_cursor; }
    std::optional<double> Marker() const { return m_marker; }
    void SetMarker(std::optional<double> time);

    QCustomPlot* Plot() const { return m_pPlot; }
    CStripTimeAxis* TimeAxis() const { return m_pTimeAxis; }
    QScrollArea* ScrollArea() const { return m_pScroll; }
    int StripCount() const { return static_cast<int>(m_strips.size()); }
    // A strip's header line above its data, and the entries it names.
    CStripHeader* Header(int strip) const { return m_strips[static_cast<std::size_t>(strip)].pHeader; }
    // Whether the samples of a channel are drawn as dots; for tests.
    bool DrawsDots(std::size_t channel) const;
    // Points drawn for the first graph of a strip's channel; for tests.
    int DrawnPoints(std::size_t channel) const;

signals:
    void TimeRangeChanged(double from, double to);
    void CursorMoved(std::optional<double> time);
    void MarkerChanged(std::optional<double> time);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* pWatched, QEvent* event) override;

private:
    struct Strip {
        CStripHeader* pHeader = nullptr;
        QCPAxisRect* pRect = nullptr;
        QSharedPointer<CStripValueTicker> pTicker;
        // A second unit in the strip has an axis of its own on the right.
        QSharedPointer<CStripValueTicker> pRightTicker;
        std::vector<std::size_t> channels;
        std::vector<bool> onRight;  // per channel
        std::vector<QCPGraph*> graphs;
        QCPItemStraightLine* pCursorLine = nullptr;
        QCPItemStraightLine* pMarkerLine = nullptr;
    };

    void Rebuild();
    void AddStrip(std::size_t row, const std::vector<std::size_t>& channels, const std::vector<double>& boundaries);
    void UpdateGraphs();
    void UpdateValueAxes();
    void UpdateTimeAxis();
    void UpdateCursorLines();
    void ReplotCursors();
    void AddTimeMarkItems();
    // What depends on the strips' pixels once they are laid out: the points,
    // the value ticks, the header names' room and the time axis's sides.
    void OnStripsLaidOut();
    std::optional<double> TimeAtPixel(int x) const;
    int PlotWidthPixels() const;
    bool StripsScroll() const;
    bool ShowHeaderTip(const QPoint& pos, const QPoint& globalPos);

    void OnMousePress(QMouseEvent* event);
    void OnMouseMove(QMouseEvent* event);
    void OnMouseRelease(QMouseEvent* event);
    // bOverStrips: the wheel turned over the strips, not the time axis.
    void OnMouseWheel(QWheelEvent* event, bool bOverStrips);

    QCustomPlot* m_pPlot = nullptr;
    QScrollArea* m_pScroll = nullptr;
    CStripTimeAxis* m_pTimeAxis = nullptr;
    QRubberBand* m_pBand = nullptr;
    QCPMarginGroup* m_pMarginGroup = nullptr;
    const ISampleSource* m_pSource = nullptr;
    std::vector<std::vector<std::size_t>> m_layout;
    std::vector<Strip> m_strips;
    double m_from = 0.0;
    double m_to = 1.0;
    double m_followSeconds = 0.0;
    std::optional<double> m_cursor;
    std::optional<double> m_marker;
    std::vector<StripTimeMark> m_marks;
    std::vector<QCPAbstractItem*> m_markItems;  // owned by the plot
    // Mouse gesture in progress.
    QPoint m_pressPos;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    double m_panStartFrom = 0.0;
    bool m_dragging = false;
    std::vector<QColor> m_colours;
    PlotPoints m_points;  // reused between redraws
    int m_decimatedWidth = 0;  // pixel columns of the last reduction
};
