// Every channel's value at the cursor (which follows the mouse) and at the
// marker (set by a click), and between the two the time, minimum, maximum
// and mean of each channel.
#pragma once

#include <QWidget>

#include <optional>

class ISampleSource;
class QLabel;
class QTableWidget;

class CCursorTable : public QWidget {
    Q_OBJECT
public:
    explicit CCursorTable(QWidget* pParent = nullptr);

    void SetSource(const ISampleSource* pSource);
    void Update(std::optional<double> cursor, std::optional<double> marker);

    QTableWidget* Table() const { return m_pTable; }
    QLabel* Summary() const { return m_pSummary; }

private:
    QString TimeText(double time) const;

    const ISampleSource* m_pSource = nullptr;
    QLabel* m_pSummary = nullptr;
    QTableWidget* m_pTable = nullptr;
};
