// The time axis under a chart's strips, in a plot of its own so that it stays
// in view however many strips scroll above it. While there are marks in time
// ("Recording", "Stopped"), a band above the tick labels holds their labels,
// staggered into rows so that none covers another; the axis label can give
// way to a note of the chart's state ("Paused").
#pragma once

#include <QColor>
#include <QString>

#include <vector>

#include <qcustomplot.h>

// A moment marked across all strips, such as the start of a recording.
struct StripTimeMark {
    double time = 0.0;
    QString label;  // shown in the time axis's band
    QColor colour;
};

// A vertical line across an axis rect at a time (a mark, a cursor, the start
// of a segment), owned by the plot.
QCPItemStraightLine* AddTimeLine(QCustomPlot* pPlot, QCPAxisRect* pRect, double time, const QPen& pen);

class CStripTimeAxis : public QCustomPlot {
    Q_OBJECT
public:
    // Rows of mark labels before they are cut short.
    static constexpr int MARK_LABEL_ROWS = 2;

    explicit CStripTimeAxis(QWidget* pParent = nullptr);

    QCPAxis* Axis() const { return m_pAxis; }
    void SetRange(double from, double to);
    void SetTicker(const QSharedPointer<QCPAxisTicker>& ticker);
    // The axis label; a non-empty note replaces it, in the note's colour.
    void SetLabel(const QString& label);
    void SetNote(const QString& note);
    QString ShownLabel() const { return m_pAxis->label(); }
    // Left and right room, to line the axis up with the strips.
    void SetSideMargins(int left, int right);

    void SetMarks(const std::vector<StripTimeMark>& marks);
    // The mark labels as drawn: their text (cut short where needed) and
    // their box in this widget; hidden ones are left out.
    struct ShownMarkLabel {
        QString text;
        QRectF box;
    };
    std::vector<ShownMarkLabel> ShownMarkLabels() const;

private:
    void AddMarkItems();
    // Places the labels for the current range and width.
    void PlaceMarkLabels();
    void UpdateLabel();
    void FitHeight();

    QCPAxisRect* m_pRect = nullptr;
    QCPAxis* m_pAxis = nullptr;
    QString m_label;
    QString m_note;
    std::vector<StripTimeMark> m_marks;
    std::vector<QCPItemStraightLine*> m_markLines;  // owned by the plot
    std::vector<QCPItemText*> m_markTexts;           // one per mark, owned by the plot
};
