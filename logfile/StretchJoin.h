// Joins the one or two stretches a file was read in into a log: line numbers
// made whole-file, the header each run was under, faults in file order, the
// last row cut while it was written, and the times made to run on.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "logfile/CsvLayout.h"
#include "logfile/LogReader.h"
#include "logfile/RowParser.h"

struct ReadPlan {
    LogData log;  // the format fields, filled in before the rows are read
    LogDialect dialect;
    const CsvLayout* pCsv = nullptr;  // none: the program's own format
    const HeaderBlockRules* pBlocks = nullptr;  // the own format's header blocks
    std::size_t linesBefore = 0;      // lines before the first stretch
};

LogReadResult JoinStretches(ReadPlan& plan, std::vector<RowStretch>& stretches);
