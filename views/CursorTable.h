// Every channel's value at the cursor (which follows the mouse) and at the
// marker (set by a click), and between the two the time, minimum, maximum
// and mean of each channel.
#pragma once

#include <QWidget>

#include <optional>

class CElidedLabel;
class ISampleSource;
class QTableWidget;

class CCursorTable : public QWidget {
    Q_OBJECT
public:
    explicit CCursorTable(QWidget* pParent = nullptr);

    void SetSource(const ISampleSource* pSource);
    void Update(std::optional<double> cursor, std::optional<double> marker);

    QTableWidget* Table() const { return m_pTable; }
    CElidedLabel* Summary() const { return m_pSummary; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString TimeText(double time) const;
    // The figures' columns as wide as their texts (never narrower while the
    // channels stay), the names in the room that is left but never under a
    // dozen characters, elided in the middle; the table never asks the pane
    // for more width.
    void FitColumns();

    const ISampleSource* m_pSource = nullptr;
    CElidedLabel* m_pSummary = nullptr;
    QTableWidget* m_pTable = nullptr;
};
