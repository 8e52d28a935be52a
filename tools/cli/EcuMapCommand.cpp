// vorneth-cli ecu map NAME: reads a memory map of the control unit and prints
// it as CSV, in the form the map view exports: the map's name, the time of
// the read, the titles, then the labels and the values with a point.
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "definitions/Definitions.h"
#include "definitions/MapText.h"
#include "definitions/TextEncoding.h"
#include "logfile/TableCsv.h"
#include "protocols/Protocol.h"
#include "tools/cli/EcuMap.h"

// The quoted, comma-separated list of names is built before the checks so that both error messages
// can quote it; maps "A" and "B" give "A", "B".
const MemoryMapDef* FindEcuMap(const ModuleDef& module, const std::vector<std::string>& action, std::string& error)
{
    std::string names;
    for (const MemoryMapDef& map : module.memoryMaps)
        names += (names.empty() ? "\"" : ", \"") + ToUtf8(map.name) + "\"";
    // action holds the word "map" and then the name, so any other count means the name is missing
    // or extra words follow.
    if (action.size() != 2) {
        error = "map needs one NAME, one of: " + names;
        return nullptr;
    }
    // Returns the first map whose UTF-8 name matches exactly; the pointer refers into
    // module.memoryMaps and lives only as long as that module.
    for (const MemoryMapDef& map : module.memoryMaps)
        if (ToUtf8(map.name) == action[1])
            return &map;
    // A module without maps says "none" instead of an empty list.
    error = "unknown map '" + action[1] + "'; the maps are: " + (names.empty() ? "none" : names);
    return nullptr;
}

int RunEcuMap(CEcuSession& session, const MemoryMapDef& map, bool bImperial)
{
    // One byte per cell, read in one run from baseAddress onward; 8 row labels by 16 column labels
    // give 128 bytes.
    const int cells = static_cast<int>(map.rowLabels.size() * map.columnLabels.size());
    std::vector<std::optional<std::uint8_t>> bytes(static_cast<std::size_t>(cells));
    // One request covers all cells; each answer comes back as a WM_PROTOCOL_READ_ADDRESS
    // notification with the address in lParam and the byte in wParam.
    session.Protocol().ReadAddress(map.baseAddress, cells, session.Handle());
    for (int received = 0; received < cells;) {
        Notification n;
        if (!session.Next(n))
            return ReportFailure("ecu", "no answer while the map was read (" + std::to_string(received) + " of " +
                                            std::to_string(cells) + " cells came)");
        // Other notifications, and addresses outside the map, are passed over without being
        // counted.
        const long long offset = static_cast<long long>(n.lParam) - map.baseAddress;
        if (n.message != WM_PROTOCOL_READ_ADDRESS || offset < 0 || offset >= cells)
            continue;
        bytes[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(n.wParam);
        ++received;
    }
    // A cell with no answer stays an empty optional when it is handed to DescribeMapRead.
    MapReadText read = DescribeMapRead(map, bytes, bImperial);
    const std::string text =
        FormatCsvTable(MapCsvTable({read.name, FormatReadTime(std::time(nullptr)), read.rowTitle, read.columnTitle,
                                    read.cellTitle},
                                   std::move(read.rowLabels), std::move(read.columnLabels), std::move(read.cells)));
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    // The flush comes before the check so that a failed write, such as to a closed pipe, turns
    // into a failure status.
    return std::ferror(stdout) ? ReportFailure("ecu", "cannot write the output") : EXIT_OK;
}
