// The log viewer's map table: a log binned on the axes of one of the control
// unit's memory maps (its labels as cell centres, its axis parameters found
// among the log's channels by name) or on two channels with breakpoints
// typed as a list, one channel's statistic per cell, optionally only where a
// third channel is above or below a number and where an expression holds.
// More logs can be added, whose rows are binned into the same table by the
// names of the channels chosen. Exported as CSV in the form `vorneth-cli log
// table` prints.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "definitions/MapText.h"
#include "logfile/LogTable.h"
#include "views/LogTableGrid.h"

class CHeatLegend;
class CLogSampleSource;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class DefinitionDatabase;

class CMapTableWindow : public QWidget {
    Q_OBJECT
public:
    // The log of the viewer, asked for each time the table is worked out;
    // none while the viewer shows no log.
    using LogSource = std::function<const CLogSampleSource*()>;

    // The memory maps of pDefinitions that have numbers for labels and both
    // axis parameters are offered (copied: the window keeps no pointer into
    // the definitions); none offers channels only.
    CMapTableWindow(LogSource source, const DefinitionDatabase* pDefinitions, QWidget* pParent = nullptr);

    // The viewer's map table window, made on first use; shown and raised.
    static CMapTableWindow* ShowFor(QWidget* pViewer, LogSource source, const DefinitionDatabase* pDefinitions);

    // Axis choices: index 0 is "two channels", then the maps.
    QComboBox* AxesChoice() const { return m_pAxes; }
    QComboBox* RowChannel() const { return m_pRowChannel; }
    QComboBox* ColumnChannel() const { return m_pColumnChannel; }
    QLineEdit* RowBreakpoints() const { return m_pRowBreaks; }
    QLineEdit* ColumnBreakpoints() const { return m_pColumnBreaks; }
    QComboBox* ValueChannel() const { return m_pValue; }
    QComboBox* StatisticChoice() const { return m_pStatistic; }
    QComboBox* FilterChannel() const { return m_pFilterChannel; }
    QComboBox* FilterSign() const { return m_pFilterSign; }
    QLineEdit* FilterNumber() const { return m_pFilterNumber; }
    // An expression rows must meet, "Coolant Temperature" >= 70 && ...
    QLineEdit* WhereEdit() const { return m_pWhere; }
    QSpinBox* MinSamples() const { return m_pMinSamples; }
    CLogTableGrid* Grid() const { return m_pGrid; }
    const CHeatLegend* Legend() const { return m_pLegend; }
    QString StatusText() const;

    // Takes the log (again) and fills the channel choices.
    void Reload();
    // Bins the rows of another log into the table too; the log's computed
    // channels are worked out on it as well.
    void AddLog(const QString& name, LogData log);
    // The names of the logs added, in order.
    QStringList AddedLogs() const;
    // Works the table out from the choices; the status line says why not.
    void Recompute();
    // The table shown as CSV; empty without one.
    std::string CsvText() const;
    void Export();

protected:
    void showEvent(QShowEvent* event) override;
    // The file Export writes; the save dialog by default. Tests replace it.
    virtual QString PromptExportPath(const QString& strSuggested);

private:
    struct MapChoice {
        QString title;
        MapAxisText rows;
        MapAxisText columns;
    };
    struct AxisResult {
        std::optional<TableAxis> axis;
        std::vector<std::string> labels;
        QString title;
        QString error;
    };
    AxisResult MapAxisResult(const LogData& log, const MapAxisText& text) const;
    AxisResult ChannelAxisResult(const LogData& log, const QComboBox& channel, const QLineEdit& breakpoints) const;
    void UpdateAxisControls();
    void SetStatus(const QString& strText, bool bError);
    void FailTable(const QString& strError);
    // The Where expression's values on a log's rows (none when it is empty);
    // the error says where it fails.
    std::optional<QString> WhereValues(const std::string& where, const LogData& log,
                                       std::vector<double>& values) const;
    // The request for another log: the choices' channels found by name there.
    std::variant<LogTableRequest, QString> RequestFor(LogData& log, const LogData& shown,
                                                      const LogTableRequest& request) const;

    LogSource m_source;
    // The log the choices were filled from.
    const CLogSampleSource* m_pLoaded = nullptr;
    std::vector<MapChoice> m_maps;
    QComboBox* m_pAxes = nullptr;
    QWidget* m_pChannelAxes = nullptr;
    QLabel* m_pMapAxes = nullptr;
    QComboBox* m_pRowChannel = nullptr;
    QLineEdit* m_pRowBreaks = nullptr;
    QComboBox* m_pColumnChannel = nullptr;
    QLineEdit* m_pColumnBreaks = nullptr;
    QComboBox* m_pValue = nullptr;
    QComboBox* m_pStatistic = nullptr;
    QComboBox* m_pFilterChannel = nullptr;
    QComboBox* m_pFilterSign = nullptr;
    QLineEdit* m_pFilterNumber = nullptr;
    QLineEdit* m_pWhere = nullptr;
    QSpinBox* m_pMinSamples = nullptr;
    QPushButton* m_pExport = nullptr;
    QLabel* m_pStatus = nullptr;
    CLogTableGrid* m_pGrid = nullptr;
    CHeatLegend* m_pLegend = nullptr;
    struct AddedLog {
        QString name;
        LogData data;
    };
    std::vector<AddedLog> m_added;
    // What the grid shows, for the export.
    std::optional<LogTable> m_table;
    LogTableShown m_shown;
};
