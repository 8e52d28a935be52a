// The memory map as CSV, in the form `vorneth-cli ecu map` prints: what the
// map is, when it was read, its labels and the values of the last read
// (never the change marks), with a point in every locale.
#include "definitions/MapText.h"
#include "logfile/TableCsv.h"
#include "views/CsvExport.h"
#include "views/MemMapView.h"

std::string CMemMapView::ExportText() const
{
    if (!m_pMap)
        return std::string();
    MapReadText read = DescribeMapRead(*m_pMap, m_bytes, m_links.bImperialUnits);
    const std::string readAt = m_readAtSeconds > 0 ? FormatReadTime(m_readAtSeconds) : std::string();
    return FormatCsvTable(MapCsvTable({read.name, readAt, read.rowTitle, read.columnTitle, read.cellTitle},
                                      std::move(read.rowLabels), std::move(read.columnLabels),
                                      std::move(read.cells)));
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
