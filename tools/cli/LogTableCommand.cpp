// vorneth-cli log table: logs binned on two axes, one channel's (or
// expression's) statistic per cell, as CSV; several logs fill one table. The axes are a memory map's (its labels as the cells'
// centres, its axis parameters found among the log's channels by name) or
// two channels with breakpoints given on the command line.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "definitions/Definitions.h"
#include "definitions/MapText.h"
#include "definitions/TextEncoding.h"
#include "logfile/LogReader.h"
#include "logfile/LogText.h"
#include "logfile/TableCsv.h"
#include "tools/cli/ChannelOptions.h"
#include "tools/cli/CliDefinitions.h"
#include "tools/cli/Commands.h"

namespace {

// Printed for --help, and given to ReportUsageError on every usage error of the table command.
const char* const TABLE_USAGE =
    "usage: vorneth-cli log table FILE... --map NAME --value CHANNEL [--stat mean|min|max|count]\n"
    "                             [--where \"CHANNEL>NUMBER\"|EXPRESSION] [--channel 'NAME=EXPRESSION']...\n"
    "       vorneth-cli log table FILE... --rows CHANNEL=B1,B2,... --columns CHANNEL=B1,B2,...\n"
    "                             --value CHANNEL [--stat ...] [--where ...] [--channel ...]\n"
    "\n"
    "Bins the rows of the logs on two axes and prints, per cell, the mean (or the\n"
    "minimum, maximum or count) of the value channel as CSV: a header line (a\n"
    "comma, then the column labels), then one line per row label with its cells,\n"
    "empty where no sample fell; numbers with a point. Several FILEs are binned\n"
    "into one table, as if they were one log.\n"
    "\n"
    "  --map NAME       the axes of a memory map of the vehicle definitions, e.g.\n"
    "                   \"Memory - Knock Counts\": its labels, its axis parameters\n"
    "                   as the log's channels of the same names\n"
    "  --rows, --columns CHANNEL=B1,B2,...\n"
    "                   a channel and its breakpoints, increasing numbers\n"
    "  --value CHANNEL  the channel summed up in the cells, or an expression over\n"
    "                   the channels: 'lambda(AFR)'\n"
    "  --stat S         mean (the default), min, max or count\n"
    "  --where \"C>N\"    only rows whose channel C is above N (or below: \"C<N\"), or\n"
    "                   where an expression holds: '\"Coolant Temperature\" >= 70\n"
    "                   && abs(d(\"Throttle Position\")) < 5'\n"
    "  --channel 'NAME=EXPRESSION'\n"
    "                   a channel computed from the log's, for the options above;\n"
    "                   repeatable ('vorneth-cli log --help' lists what an\n"
    "                   expression may hold)\n"
    "\n"
    "Each label or breakpoint is the centre of its cell; the boundary between two\n"
    "cells lies halfway between them, and a value exactly on it belongs to the\n"
    "higher cell. Values below the first or above the last fall in the first or\n"
    "last cell. Rows without a value in a channel used are skipped. Channels are\n"
    "named as in the log (\"Engine Speed\" or \"Engine Speed (RPM)\").\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be read or lacks a channel,\n"
    "2 for a usage error.\n";

// Usage errors here show the table usage, not the text of the log command.
int UsageError(const std::string& message)
{
    return ReportUsageError("log", message, TABLE_USAGE);
}

// The command line as parsed. filter is set only when --where has the simple CHANNEL>NUMBER or
// CHANNEL<NUMBER form, while where always keeps the raw text, so an expression can still be tried
// for each log.
struct TableOptions {
    std::vector<std::string> files;
    std::string map;
    std::string rows;
    std::string columns;
    std::string value;
    TableStatistic statistic = TableStatistic::Mean;
    std::optional<TableFilterText> filter;  // "CHANNEL>NUMBER"
    std::string where;                       // as typed: the filter or an expression
    std::vector<ComputedChannelDef> channels;
};

// args[0] is "table". Any argument that does not start with "--" is a file, so files and options
// may be mixed. A repeated option overrides the earlier one, except --channel, which adds up.
bool ParseOptions(const CliArgs& args, TableOptions& options, std::string& error)
{
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            options.files.push_back(a);
            continue;
        }
        static const std::vector<std::string> known = {"--map",  "--rows",  "--columns", "--value",
                                                       "--stat", "--where", "--channel"};
        // An unknown option is rejected before the next argument could be taken as its value.
        if (std::find(known.begin(), known.end(), a) == known.end()) {
            error = "unknown option '" + a + "'";
            return false;
        }
        // Every known option takes a value, so a known option given last with nothing after it
        // fails.
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        if (a == "--map") {
            options.map = value;
        } else if (a == "--rows") {
            options.rows = value;
        } else if (a == "--columns") {
            options.columns = value;
        } else if (a == "--value") {
            options.value = value;
        } else if (a == "--stat") {
            const std::optional<TableStatistic> statistic = ParseTableStatistic(value);
            if (!statistic) {
                error = "--stat is mean, min, max or count, not '" + value + "'";
                return false;
            }
            options.statistic = *statistic;
        } else if (a == "--where") {
            // When --where has no simple form, only its syntax is checked here; channel names are
            // resolved for each log in PrepareLog.
            options.where = value;
            options.filter = ParseTableFilter(value);
            if (!options.filter) {
                if (const std::optional<ExpressionError> form = CheckExpressionForm(value)) {
                    error = "--where needs CHANNEL>NUMBER or CHANNEL<NUMBER or an expression, not '" + value +
                            "': " + form->Text();
                    return false;
                }
            }
        } else if (a == "--channel") {
            if (std::optional<std::string> problem = ParseChannelOption(value, options.channels)) {
                error = std::move(*problem);
                return false;
            }
        }
    }
    // The checks run in this order and only the first problem is reported: the files, then
    // --value, then the choice of axes.
    if (options.files.empty())
        error = "table needs a FILE";
    else if (options.value.empty())
        error = "table needs --value CHANNEL";
    else if (!options.map.empty() && (!options.rows.empty() || !options.columns.empty()))
        error = "--map and --rows/--columns exclude each other";
    else if (options.map.empty() && (options.rows.empty() || options.columns.empty()))
        error = "table needs either --map NAME or both --rows and --columns";
    return error.empty();
}

// One axis given as CHANNEL=B1,B2,...: the channel, the breakpoints' texts
// and their numbers.
struct ChannelAxisText {
    std::string channel;
    std::vector<std::string> labels;
    std::optional<CAxisBins> bins;
};

// "Engine Speed=1000, 2000,3000" gives the channel "Engine Speed", the labels "1000", "2000" and
// "3000", and bins centred on those numbers. A field that is not a number, or centres that
// CAxisBins::FromCentres rejects, give nullopt.
std::optional<ChannelAxisText> ParseChannelAxis(const std::string& text)
{
    // The last '=': a channel name may hold one, the numbers never.
    const std::size_t at = text.rfind('=');
    // No '=' at all, or an empty channel name before it, gives nullopt.
    if (at == std::string::npos || at == 0)
        return std::nullopt;
    ChannelAxisText axis{text.substr(0, at), {}, std::nullopt};
    std::vector<double> numbers;
    std::vector<std::string_view> fields;
    SplitPlain(std::string_view(text).substr(at + 1), ',', fields);
    for (std::string_view field : fields) {
        const std::optional<double> number = ParseAxisNumber(field);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
        // Labels keep the text as typed, trimmed of blanks, so the CSV shows the breakpoints as
        // the user wrote them.
        axis.labels.emplace_back(TrimBlanks(field));
    }
    axis.bins = CAxisBins::FromCentres(std::move(numbers));
    if (!axis.bins)
        return std::nullopt;
    return axis;
}

// The names of every memory map of the definitions, for a message.
std::string MapNames(const DefinitionDatabase& database)
{
    // Covers every vehicle and module in database order; names that appear in several modules are
    // listed each time.
    std::string names;
    for (const VehicleDef& vehicle : database.vehicles)
        for (const ModuleDef& module : vehicle.modules)
            for (const MemoryMapDef& map : module.memoryMaps)
                names += (names.empty() ? "\"" : ", \"") + ToUtf8(map.name) + "\"";
    return names;
}

const MemoryMapDef* FindMap(const DefinitionDatabase& database, const std::string& name)
{
    // The first map in database order with exactly this name wins, even if another vehicle has a
    // map of the same name.
    for (const VehicleDef& vehicle : database.vehicles)
        for (const ModuleDef& module : vehicle.modules)
            for (const MemoryMapDef& map : module.memoryMaps)
                if (ToUtf8(map.name) == name)
                    return &map;
    return nullptr;
}

int MissingChannel(const std::string& path, const LogData& log, const std::string& name)
{
    // Prints the log's channels with the message and returns the failure status.
    return ReportFailure("log", path + " has no channel '" + name + "'; its channels: " + ListLogChannels(log));
}

// A text that reads as a channel's name, not a calculation: "Knock Correction".
bool LooksLikeAName(const std::string& text, const ExpressionError& error)
{
    // An unknown channel at column 1 in text without quotes or operator characters reads as a
    // missing name: "Knock Correction" is reported as a missing channel, while "AFR * 2" with no
    // AFR channel is reported as an expression error.
    return error.column == 1 && error.message.rfind("unknown channel", 0) == 0 &&
           text.find_first_of("\"+*/^<>=!&|,") == std::string::npos;
}

int ExpressionFailure(const std::string& path, const LogData& log, const char* option, const ExpressionError& error)
{
    // Names the option and the expression error, then lists the log's channels.
    return ReportFailure("log", path + ": " + option + ": " + error.Text() + "; its channels: " +
                                    ListLogChannels(log));
}

// The table's figures from one log: the request built from its own channels.
struct LogBinning {
    // The request for this log, with axes and the value channel as indices into its channels, and
    // the value channel's decimals for the output.
    LogTableRequest request;
    int decimals = 0;
};

// Resolves everything the options name among the log's channels (adding the
// computed ones); on failure the exit code, the message printed.
std::variant<LogBinning, int> PrepareLog(LogData& log, const std::string& path, const TableOptions& options,
                                         const std::optional<ChannelAxisText>& rowAxis,
                                         const std::optional<ChannelAxisText>& columnAxis, const MapAxisText& mapRows,
                                         const MapAxisText& mapColumns)
{
    if (const std::optional<std::string> error = AddChannelOptions(log, options.channels))
        return ReportFailure("log", path + ": " + *error);
    std::optional<TableAxis> rows, columns;
    // rowAxis is set only in --rows/--columns mode, and RunLogTable has then made sure that
    // columnAxis is set too, so both can be dereferenced.
    if (rowAxis) {
        for (const ChannelAxisText* pText : {&*rowAxis, &*columnAxis}) {
            const std::optional<std::size_t> channel = FindLogChannel(log, pText->channel);
            if (!channel)
                return MissingChannel(path, log, pText->channel);
            (pText == &*rowAxis ? rows : columns) = TableAxis{*channel, *pText->bins};
        }
    } else {
        for (const MapAxisText* pText : {&mapRows, &mapColumns}) {
            // Each map axis is matched by the parameter's name among the log's channels, with the
            // units given so the labels can be read in metric or imperial; a string result means
            // no matching channel.
            std::variant<TableAxis, std::string> axis =
                MapTableAxis(log, pText->name, pText->labels,
                             {pText->metricUnit, pText->imperialUnit, pText->imperialOffset, pText->imperialScale});
            if (std::holds_alternative<std::string>(axis))
                return MissingChannel(path, log, pText->name);
            (pText == &mapRows ? rows : columns) = std::get<TableAxis>(std::move(axis));
        }
    }
    // Either a channel name or an expression gives an index into log.channels, since the decimals
    // are read from that channel.
    const std::variant<std::size_t, ExpressionError> value = ChannelOrExpression(log, options.value);
    if (const auto* pError = std::get_if<ExpressionError>(&value))
        return LooksLikeAName(options.value, *pError) ? MissingChannel(path, log, options.value)
                                                      : ExpressionFailure(path, log, "--value", *pError);
    // The request starts with no filter and no condition; the --where handling below fills in at
    // most one of them.
    LogBinning binning{{std::move(*rows), std::move(*columns), std::get<std::size_t>(value), std::nullopt, {}},
                       log.channels[std::get<std::size_t>(value)].decimals};
    if (options.where.empty())
        return binning;
    // "CHANNEL>NUMBER" as it always was, when the log has the channel.
    if (options.filter) {
        if (const std::optional<std::size_t> channel = FindLogChannel(log, options.filter->channel)) {
            binning.request.filter = TableFilter{*channel, options.filter->bAbove, options.filter->threshold};
            return binning;
        }
    }
    // Reached when --where has no simple form, or when the log lacks the simple filter's channel;
    // the whole text is then taken as an expression.
    const std::variant<std::size_t, ExpressionError> condition = ChannelOrExpression(log, options.where);
    if (const auto* pError = std::get_if<ExpressionError>(&condition)) {
        // A simple filter whose channel looks like a plain name is reported as a missing channel,
        // not as an expression error.
        if (options.filter && LooksLikeAName(options.filter->channel, *pError))
            return MissingChannel(path, log, options.filter->channel);
        return ExpressionFailure(path, log, "--where", *pError);
    }
    // The condition goes to the request as the values of the computed channel, one per row.
    binning.request.condition = log.channels[std::get<std::size_t>(condition)].values;
    return binning;
}

}  // namespace

int RunLogTable(const CliArgs& args)
{
    // --help anywhere wins, before the options are checked.
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") {
            std::fputs(TABLE_USAGE, stdout);
            return EXIT_OK;
        }
    TableOptions options;
    std::string error;
    if (!ParseOptions(args, options, error))
        return UsageError(error);

    // Everything the command line says is checked before the file is read.
    std::optional<ChannelAxisText> rowAxis, columnAxis;
    MapAxisText mapRows, mapColumns;
    // Axes given on the command line must both parse; otherwise the map is looked up in the
    // definitions loaded for the command line.
    if (options.map.empty()) {
        rowAxis = ParseChannelAxis(options.rows);
        columnAxis = ParseChannelAxis(options.columns);
        if (!rowAxis || !columnAxis)
            return UsageError("--rows and --columns need CHANNEL=B1,B2,... with increasing numbers");
    } else {
        // The user's own vehicles too, as the other commands know them.
        DefinitionDatabase database;
        if (!LoadCliDefinitions("log", database))
            return ReportFailure("log", "the embedded definitions cannot be read");
        const MemoryMapDef* pMap = FindMap(database, options.map);
        if (!pMap)
            return UsageError("unknown map '" + options.map + "'; the maps are: " + MapNames(database));
        mapRows = DescribeMapAxis(*pMap, MapAxis::Rows);
        mapColumns = DescribeMapAxis(*pMap, MapAxis::Columns);
        // Each map axis needs an axis parameter, and labels that CAxisBins::FromLabels accepts.
        if (!mapRows.parameter || !mapColumns.parameter || !CAxisBins::FromLabels(mapRows.labels) ||
            !CAxisBins::FromLabels(mapColumns.labels))
            return UsageError("the map '" + options.map + "' has no axis parameters with numbers for labels");
    }

    // The labels come from the command line or from the map, not from a log, so every log shares
    // one header.
    std::vector<std::string> rowLabels = rowAxis ? rowAxis->labels : mapRows.labels;
    std::vector<std::string> columnLabels = rowAxis ? columnAxis->labels : mapColumns.labels;
    // One log in memory at a time: each is binned, then its figures added.
    std::optional<LogTable> total;
    int decimals = 0;
    for (const std::string& path : options.files) {
        // The first log that cannot be read, or that lacks a channel, ends the command, and no
        // table is printed.
        LogReadResult result = ReadLogFile(path);
        if (const auto* pError = std::get_if<LogReadError>(&result))
            return ReportFailure("log", path + ": " + pError->Message());
        LogData& log = std::get<LogData>(result);
        std::variant<LogBinning, int> binning =
            PrepareLog(log, path, options, rowAxis, columnAxis, mapRows, mapColumns);
        if (const int* pExitCode = std::get_if<int>(&binning))
            return *pExitCode;
        const LogBinning& prepared = std::get<LogBinning>(binning);
        LogTable table = BinLogTable(log, prepared.request);
        // Later logs add their figures to the first table; the decimals always come from the first
        // log.
        if (total) {
            AddLogTable(*total, table);
        } else {
            total = std::move(table);
            decimals = prepared.decimals;
        }
    }
    // total is always set here, because ParseOptions requires at least one file and every pass of
    // the loop either fills total or returns.
    const std::string text = FormatCsvTable(
        LogTableCsv(*total, options.statistic, decimals, std::move(rowLabels), std::move(columnLabels)));
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (std::ferror(stdout))
        return ReportFailure("log", "cannot write the output");
    return EXIT_OK;
}
