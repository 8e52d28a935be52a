// The memory map as CSV, in the form `vorneth-cli ecu map` prints: what the
// map is, when it was read, its labels and the values of the last read
// (never the change marks), with a point in every locale.
#include "definitions/Definitions.h"
#include "definitions/MapAxes.h"
#include "logfile/TableCsv.h"
#include "views/CsvExport.h"
#include "views/MemMapView.h"

std::string CMemMapView::ExportText() const
{
    if (!m_pMap)
        return std::string();
    const bool bImperial = m_links.bImperialUnits;
    CsvTable table;
    table.about = MapCsvAbout({.map = QString::fromStdU16String(m_pMap->name).toStdString(),
                               .readAt = m_readAtSeconds > 0 ? FormatReadTime(m_readAtSeconds) : std::string(),
                               .rowTitle = GetTitleY().toStdString(),
                               .columnTitle = GetTitleX().toStdString(),
                               .cellTitle = QString::fromStdU16String(MapCellTitle(*m_pMap, bImperial)).toStdString()});
    table.rowLabels = DescribeMapAxis(*m_pMap, MapAxis::Rows).labels;
    table.columnLabels = DescribeMapAxis(*m_pMap, MapAxis::Columns).labels;
    table.cells.reserve(m_bytes.size());
    for (const std::optional<std::uint8_t>& byte : m_bytes)
        table.cells.push_back(byte && m_pMap->cell
                                  ? FormatDecimal(m_pMap->cell->RawToValue(*byte, bImperial), m_pMap->cell->decimals)
                                  : std::string());
    return FormatCsvTable(table);
}

QString CMemMapView::PromptExportPath(const QString& strSuggested)
{
    return AskCsvExportPath(this, strSuggested);
}

void CMemMapView::Export()
{
    if (!m_pMap)
        return;
    const QString path = PromptExportPath(QString::fromStdU16String(m_pMap->name));
    if (path.isEmpty())
        return;
    if (const std::optional<QString> error = WriteExportFile(path, ExportText()))
        ShowExportFailure(this, path, *error);
}
