/*
 * Bins the rows of a log into a grid of cells, one statistic of a value channel per cell, with
 * rows and columns taken either from a memory map's axis labels or from two channels with typed
 * breakpoints. The constructor keeps the maps whose axes can bin, builds the controls and ties
 * each change to Recompute; Reload fills the channel choices from the log the source gives and
 * picks likely ones. Recompute turns the choices into a LogTableRequest, bins the shown log and
 * then each added log into m_table, and records in m_shown how the table is shown. CsvText and
 * Export read m_table and m_shown together, so both reflect the last successful Recompute; a
 * failure empties the table through FailTable.
 */
#include "views/MapTableWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "definitions/Definitions.h"
#include "definitions/TextEncoding.h"
#include "logfile/AxisBins.h"
#include "logfile/ChannelExpression.h"
#include "logfile/ComputedChannel.h"
#include "logfile/LogSampleSource.h"
#include "logfile/LogText.h"
#include "logfile/TableCsv.h"
#include "views/CsvExport.h"
#include "views/HeatLegend.h"

namespace {

// Cells with fewer samples than this are faded at first.
constexpr int DEFAULT_MIN_SAMPLES = 5;
// Upper bound of the "Fade under" spin box, whose lower bound is 1.
constexpr int MAX_MIN_SAMPLES = 100000;
// Breakpoints offered for a channel chosen as an axis: about this many.
constexpr int DEFAULT_BREAKPOINTS = 8;
const QSize DEFAULT_WINDOW_SIZE(900, 620);

// The first channel whose name holds one of the words, in the words' order;
// -1 when none does.
int FindChannel(const LogData& log, std::initializer_list<const char*> words, int skip = -1)
{
    // Words are tried in the outer loop, so an earlier word wins over an earlier channel: with
    // channels "Throttle" and "Engine Load" and words {"engine load", "throttle"}, index 1 is
    // returned. The name is lowered before the match, so the words must be lower case. skip keeps
    // one index out, which lets the column axis avoid the row channel.
    for (const char* word : words)
        for (std::size_t i = 0; i < log.channels.size(); ++i)
            if (static_cast<int>(i) != skip &&
                QString::fromStdString(log.channels[i].name).toLower().contains(QLatin1String(word)))
                return static_cast<int>(i);
    return -1;
}

// Evenly spaced round numbers over the channel's values: a start that the
// user edits rather than types.
QString DefaultBreakpoints(const LogChannel& channel)
{
    // Range of the non-NaN values; gaps in the channel are left out.
    double lo = 0.0, hi = 0.0;
    bool bAny = false;
    for (double v : channel.values) {
        if (std::isnan(v))
            continue;
        // The first real value seeds both ends, so no sentinel value is needed.
        lo = bAny ? std::min(lo, v) : v;
        hi = bAny ? std::max(hi, v) : v;
        bAny = true;
    }
    // A channel with no real value gives an empty list for the user to fill.
    if (!bAny)
        return QString();
    // All values equal gives one breakpoint at that value; a range of zero would make the step
    // zero and the loop below endless.
    if (hi <= lo)
        return QString::fromStdString(FormatFixed(lo, channel.decimals));
    // A step of 1, 2 or 5 times a power of ten.
    const double rough = (hi - lo) / (DEFAULT_BREAKPOINTS - 1);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    // power is at most rough and ten times power is above it, so the factor 10 always ends the
    // search with a step of at least rough.
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    // The decimals follow the step: 1000 gives 0, 0.2 gives 1, 0.05 gives 2.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step))));
    QStringList texts;
    // Starts at the multiple of step at or below lo and runs to half a step past hi, which also
    // absorbs the drift of adding step again and again. For 800 to 6500 this gives 0, 1000, ...
    // 7000, eight breakpoints.
    for (double v = std::floor(lo / step) * step; v <= hi + step / 2; v += step)
        texts << QString::fromStdString(FormatFixed(v, decimals));
    return texts.join(QStringLiteral(", "));
}

// "1000, 2000 3000": the numbers in order and their texts; none when one is
// no number.
std::optional<std::pair<std::vector<double>, std::vector<std::string>>> ParseBreakpoints(const QString& text)
{
    std::vector<double> numbers;
    std::vector<std::string> texts;
    // Any run of commas, semicolons or white space divides the numbers, and empty pieces are
    // dropped, so "1000,, 2000" reads as two numbers. The typed texts are kept for the labels; the
    // order is not checked here.
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts)) {
        const std::string piece = part.toStdString();
        const std::optional<double> number = ParseAxisNumber(piece);
        // One piece that is no number rejects the whole list.
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
        texts.push_back(piece);
    }
    // Text with no numbers gives two empty lists rather than nothing.
    return std::make_pair(std::move(numbers), std::move(texts));
}

// Title of an axis, "name - unit", or the name alone when the unit is blank.
QString AxisTitle(const std::string& name, const std::string& unit)
{
    const QString strUnit = QString::fromStdString(unit).trimmed();
    return QString::fromStdString(name) + (strUnit.isEmpty() ? QString() : QStringLiteral(" - ") + strUnit);
}

}  // namespace

CMapTableWindow::CMapTableWindow(LogSource source, const DefinitionDatabase* pDefinitions, QWidget* pParent)
    : QWidget(pParent), m_source(std::move(source))
{
    setObjectName(QStringLiteral("mapTableWindow"));
    setWindowTitle(tr("Map Table"));
    resize(DEFAULT_WINDOW_SIZE);

    // Without definitions only the two-channel choice is offered.
    if (pDefinitions) {
        for (const VehicleDef& vehicle : pDefinitions->vehicles)
            for (const ModuleDef& module : vehicle.modules)
                for (const MemoryMapDef& map : module.memoryMaps) {
                    // Each map's title carries its vehicle's name in brackets.
                    MapChoice choice{QStringLiteral("%1 (%2)").arg(QString::fromStdU16String(map.name),
                                                                   QString::fromStdU16String(vehicle.name)),
                                     DescribeMapAxis(map, MapAxis::Rows), DescribeMapAxis(map, MapAxis::Columns)};
                    // Only maps whose cells a value can be placed in.
                    if (choice.rows.parameter && choice.columns.parameter &&
                        CAxisBins::FromLabels(choice.rows.labels) && CAxisBins::FromLabels(choice.columns.labels))
                        m_maps.push_back(std::move(choice));
                }
    }

    // Item 0 is the two-channel choice and map i sits at item i + 1; UpdateAxisControls, Reload
    // and Recompute all keep to that offset.
    m_pAxes = new QComboBox;
    m_pAxes->setObjectName(QStringLiteral("axes"));
    m_pAxes->addItem(tr("Two channels with breakpoints"));
    for (const MapChoice& choice : m_maps)
        m_pAxes->addItem(choice.title);

    m_pRowChannel = new QComboBox;
    m_pColumnChannel = new QComboBox;
    m_pRowBreaks = new QLineEdit;
    m_pColumnBreaks = new QLineEdit;
    for (QLineEdit* pEdit : {m_pRowBreaks, m_pColumnBreaks})
        pEdit->setPlaceholderText(tr("breakpoints, e.g. 1000, 2000, 3000"));
    // m_pChannelAxes holds the two channel rows and is shown in place of m_pMapAxes while item 0
    // is chosen.
    m_pChannelAxes = new QWidget;
    auto* pChannelForm = new QFormLayout(m_pChannelAxes);
    pChannelForm->setContentsMargins(0, 0, 0, 0);
    // Each axis row gives the breakpoint list twice the stretch of the channel box.
    auto row = [](QComboBox* pChannel, QLineEdit* pBreaks) {
        auto* pLine = new QHBoxLayout;
        pLine->addWidget(pChannel, 1);
        pLine->addWidget(pBreaks, 2);
        return pLine;
    };
    pChannelForm->addRow(tr("&Rows:"), row(m_pRowChannel, m_pRowBreaks));
    pChannelForm->addRow(tr("C&olumns:"), row(m_pColumnChannel, m_pColumnBreaks));
    m_pMapAxes = new QLabel;
    m_pMapAxes->setObjectName(QStringLiteral("mapAxes"));

    m_pValue = new QComboBox;
    m_pStatistic = new QComboBox;
    // Each statistic's item data is the enum as an int, cast back in Recompute.
    m_pStatistic->addItem(tr("Mean"), static_cast<int>(TableStatistic::Mean));
    m_pStatistic->addItem(tr("Minimum"), static_cast<int>(TableStatistic::Minimum));
    m_pStatistic->addItem(tr("Maximum"), static_cast<int>(TableStatistic::Maximum));
    m_pStatistic->addItem(tr("Count"), static_cast<int>(TableStatistic::Count));
    auto* pValueLine = new QHBoxLayout;
    pValueLine->addWidget(m_pValue, 2);
    auto* pStatisticLabel = new QLabel(tr("&Statistic:"));
    pStatisticLabel->setBuddy(m_pStatistic);
    pValueLine->addWidget(pStatisticLabel);
    pValueLine->addWidget(m_pStatistic, 1);

    m_pFilterChannel = new QComboBox;
    m_pFilterSign = new QComboBox;
    // Recompute turns index 0 into true for the filter, so ">" must stay first.
    m_pFilterSign->addItem(QStringLiteral(">"));
    m_pFilterSign->addItem(QStringLiteral("<"));
    m_pFilterNumber = new QLineEdit;
    m_pFilterNumber->setPlaceholderText(tr("number"));
    m_pMinSamples = new QSpinBox;
    m_pMinSamples->setRange(1, MAX_MIN_SAMPLES);
    m_pMinSamples->setValue(DEFAULT_MIN_SAMPLES);
    m_pMinSamples->setSuffix(tr(" samples"));
    m_pMinSamples->setToolTip(tr("Cells with fewer samples are faded"));
    auto* pFilterLine = new QHBoxLayout;
    pFilterLine->addWidget(m_pFilterChannel, 2);
    pFilterLine->addWidget(m_pFilterSign);
    pFilterLine->addWidget(m_pFilterNumber, 1);
    pFilterLine->addSpacing(12);
    pFilterLine->addWidget(new QLabel(tr("Fade under")));
    pFilterLine->addWidget(m_pMinSamples);

    m_pExport = new QPushButton(tr("&Export..."));
    m_pExport->setObjectName(QStringLiteral("mapTableExport"));
    m_pStatus = new QLabel;
    m_pStatus->setObjectName(QStringLiteral("mapTableStatus"));
    m_pStatus->setWordWrap(true);

    auto* pForm = new QFormLayout;
    pForm->addRow(tr("&Axes:"), m_pAxes);
    pForm->addRow(m_pChannelAxes);
    pForm->addRow(m_pMapAxes);
    // A label of a row that holds several controls names the first of them.
    auto label = [](const QString& strText, QWidget* pBuddy) {
        auto* pLabel = new QLabel(strText);
        pLabel->setBuddy(pBuddy);
        return pLabel;
    };
    pForm->addRow(label(tr("&Value:"), m_pValue), pValueLine);
    pForm->addRow(label(tr("&Filter:"), m_pFilterChannel), pFilterLine);
    m_pWhere = new QLineEdit;
    m_pWhere->setObjectName(QStringLiteral("mapTableWhere"));
    m_pWhere->setPlaceholderText(tr("e.g. \"Coolant Temperature\" >= 70 && abs(d(\"Throttle Position\")) < 5"));
    m_pWhere->setToolTip(tr("Only rows where the expression holds (is not 0) are binned"));
    pForm->addRow(label(tr("&Where:"), m_pWhere), m_pWhere);

    // The legend's scale is copied from the grid after each table is set.
    m_pGrid = new CLogTableGrid;
    m_pLegend = new CHeatLegend;
    auto* pTable = new QHBoxLayout;
    pTable->addWidget(m_pGrid, 1);
    pTable->addWidget(m_pLegend, 0, Qt::AlignTop);
    auto* pBottom = new QHBoxLayout;
    pBottom->addWidget(m_pStatus, 1);
    pBottom->addWidget(m_pExport);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addLayout(pTable, 1);
    pLayout->addLayout(pBottom);

    // These boxes recompute on any index change, including ones Reload makes; Reload blocks their
    // signals while it fills them.
    for (QComboBox* pBox : {m_pAxes, m_pValue, m_pStatistic, m_pFilterChannel, m_pFilterSign})
        connect(pBox, &QComboBox::currentIndexChanged, this, &CMapTableWindow::Recompute);
    connect(m_pAxes, &QComboBox::currentIndexChanged, this, &CMapTableWindow::UpdateAxisControls);
    // The channel boxes react to activated, which Qt emits for a user's choice, so the breakpoints
    // are replaced when the user picks a channel and not when Reload refills the box.
    for (auto [pChannel, pBreaks] : {std::make_pair(m_pRowChannel, m_pRowBreaks),
                                     std::make_pair(m_pColumnChannel, m_pColumnBreaks)}) {
        // Another channel brings breakpoints over its own range.
        connect(pChannel, &QComboBox::activated, this, [this, pChannel, pBreaks] {
            // The item data, not the box index, is the channel's index in the log.
            if (const CLogSampleSource* pSource = m_source ? m_source() : nullptr; pSource && pChannel->currentIndex() >= 0)
                pBreaks->setText(DefaultBreakpoints(
                    pSource->Data().channels[static_cast<std::size_t>(pChannel->currentData().toInt())]));
            Recompute();
        });
        // Typed text takes effect on Enter or loss of focus, not on each key.
        connect(pBreaks, &QLineEdit::editingFinished, this, &CMapTableWindow::Recompute);
    }
    connect(m_pFilterNumber, &QLineEdit::editingFinished, this, &CMapTableWindow::Recompute);
    connect(m_pWhere, &QLineEdit::editingFinished, this, &CMapTableWindow::Recompute);
    connect(m_pMinSamples, &QSpinBox::valueChanged, this, &CMapTableWindow::Recompute);
    connect(m_pExport, &QPushButton::clicked, this, &CMapTableWindow::Export);
    // Reload runs after all connections and calls Recompute itself.
    Reload();
}

CMapTableWindow* CMapTableWindow::ShowFor(QWidget* pViewer, LogSource source, const DefinitionDatabase* pDefinitions)
{
    // One window per viewer, found among its direct children. A found window keeps the source and
    // definitions it was made with; the arguments of later calls are not used.
    auto* pWindow = pViewer->findChild<CMapTableWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!pWindow) {
        pWindow = new CMapTableWindow(std::move(source), pDefinitions, pViewer);
        // A window of its own that goes with the viewer.
        pWindow->setWindowFlag(Qt::Window);
    }
    pWindow->show();
    pWindow->raise();
    pWindow->activateWindow();
    return pWindow;
}

void CMapTableWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The viewer may have read its log since the window was last shown.
    if ((m_source ? m_source() : nullptr) != m_pLoaded)
        Reload();
}

void CMapTableWindow::Reload()
{
    // An empty source function counts as no log.
    const CLogSampleSource* pSource = m_source ? m_source() : nullptr;
    // Another log: the choices start afresh.
    const bool bNewLog = pSource != m_pLoaded;
    m_pLoaded = pSource;
    // Breakpoints are cleared only for another log, so ones typed for the same log survive a
    // reload; below they are refilled only when empty.
    if (bNewLog) {
        m_pRowBreaks->clear();
        m_pColumnBreaks->clear();
    }
    // The channel boxes depend on the log and are refilled; m_pAxes keeps its items, which come
    // from the definitions.
    for (QComboBox* pBox : {m_pRowChannel, m_pColumnChannel, m_pValue, m_pFilterChannel, m_pAxes}) {
        const QSignalBlocker block(pBox);
        if (pBox != m_pAxes)
            pBox->clear();
    }
    // With no log, Recompute shows the open-a-log status.
    if (!pSource) {
        UpdateAxisControls();
        Recompute();
        return;
    }
    const LogData& log = pSource->Data();
    {
        const QSignalBlocker block(m_pFilterChannel);
        // Data -1 marks the no-filter item; Recompute filters only for data 0 or above.
        m_pFilterChannel->addItem(tr("(no filter)"), -1);
    }
    // Every channel is offered in every box, in log order, with its index as item data.
    for (std::size_t i = 0; i < log.channels.size(); ++i) {
        const QString label = QString::fromStdString(log.Label(i));
        for (QComboBox* pBox : {m_pRowChannel, m_pColumnChannel, m_pValue, m_pFilterChannel}) {
            const QSignalBlocker block(pBox);
            pBox->addItem(label, static_cast<int>(i));
        }
    }
    // Likely first choices: load down, speed across, the knock or mixture
    // figure in the cells, the first map whose axes the log holds.
    const int rows = std::max(0, FindChannel(log, {"engine load", "load", "map", "pressure", "throttle"}));
    // std::max falls back to channel 0 when no name matches. The column search skips the row
    // channel, but both can still be 0 when the column search finds nothing.
    const int columns = std::max(0, FindChannel(log, {"engine speed", "rpm", "speed"}, rows));
    const int value = std::max(0, FindChannel(log, {"knock correction", "knock", "afr", "air/fuel", "lambda",
                                                    "oxygen"}));
    // findData gives -1 for data not in the box, which std::max turns into the first item.
    auto choose = [](QComboBox* pBox, int data) {
        const QSignalBlocker block(pBox);
        pBox->setCurrentIndex(std::max(0, pBox->findData(data)));
    };
    choose(m_pRowChannel, rows);
    choose(m_pColumnChannel, columns);
    choose(m_pValue, value);
    choose(m_pFilterChannel, -1);
    // The emptiness check matters: with no channels rows and columns are 0 and would index an
    // empty vector.
    if (m_pRowBreaks->text().isEmpty() && !log.channels.empty())
        m_pRowBreaks->setText(DefaultBreakpoints(log.channels[static_cast<std::size_t>(rows)]));
    if (m_pColumnBreaks->text().isEmpty() && !log.channels.empty())
        m_pColumnBreaks->setText(DefaultBreakpoints(log.channels[static_cast<std::size_t>(columns)]));
    // Only for another log is a map chosen afresh: the first map both of whose axis parameter
    // names are channels of the log, or item 0 when none is.
    if (bNewLog) {
        int axes = 0;
        for (std::size_t i = 0; i < m_maps.size() && axes == 0; ++i)
            if (FindLogChannel(log, m_maps[i].rows.name) && FindLogChannel(log, m_maps[i].columns.name))
                axes = static_cast<int>(i) + 1;
        // Blocked because Recompute runs below; the index change would otherwise bin the table an
        // extra time.
        const QSignalBlocker block(m_pAxes);
        m_pAxes->setCurrentIndex(axes);
    }
    UpdateAxisControls();
    Recompute();
}

void CMapTableWindow::UpdateAxisControls()
{
    const bool bMap = m_pAxes->currentIndex() > 0;
    m_pChannelAxes->setVisible(!bMap);
    m_pMapAxes->setVisible(bMap);
    if (bMap) {
        const MapChoice& choice = m_maps[static_cast<std::size_t>(m_pAxes->currentIndex() - 1)];
        m_pMapAxes->setText(tr("Rows by %1, columns by %2, at the map's labels")
                                .arg(QString::fromStdString(choice.rows.name),
                                     QString::fromStdString(choice.columns.name)));
    }
}

// MapTableAxis gets the parameter name, the labels and the units, offset and scale, and gives
// either the axis or an error text, passed on as is. On success the map's labels become the row or
// column labels.
CMapTableWindow::AxisResult CMapTableWindow::MapAxisResult(const LogData& log, const MapAxisText& text) const
{
    AxisResult result;
    std::variant<TableAxis, std::string> axis = MapTableAxis(
        log, text.name, text.labels, {text.metricUnit, text.imperialUnit, text.imperialOffset, text.imperialScale});
    if (const std::string* pError = std::get_if<std::string>(&axis)) {
        result.error = QString::fromStdString(*pError);
        return result;
    }
    result.axis = std::get<TableAxis>(std::move(axis));
    result.labels = text.labels;
    // The labels are in the definitions' (metric) units, whatever the log's.
    result.title = AxisTitle(text.name, text.metricUnit);
    return result;
}

CMapTableWindow::AxisResult CMapTableWindow::ChannelAxisResult(const LogData& log, const QComboBox& channel,
                                                               const QLineEdit& breakpoints) const
{
    AxisResult result;
    // An empty box has index -1.
    if (channel.currentIndex() < 0) {
        result.error = tr("choose a channel");
        return result;
    }
    const auto index = static_cast<std::size_t>(channel.currentData().toInt());
    const auto parsed = ParseBreakpoints(breakpoints.text());
    // A list that does not parse and one that CAxisBins::FromCentres rejects get the same message.
    std::optional<CAxisBins> bins = parsed ? CAxisBins::FromCentres(parsed->first) : std::nullopt;
    if (!bins) {
        result.error = tr("the breakpoints of %1 must be numbers that increase")
                           .arg(QString::fromStdString(log.channels[index].name));
        return result;
    }
    result.axis = TableAxis{index, std::move(*bins)};
    // The labels are the texts as typed, so "1000" is shown as written, not reformatted.
    result.labels = parsed->second;
    result.title = AxisTitle(log.channels[index].name, log.channels[index].unit);
    return result;
}

void CMapTableWindow::Recompute()
{
    // Reset first, so every early return leaves no table and SetStatus disables Export.
    m_table.reset();
    const CLogSampleSource* pSource = m_source ? m_source() : nullptr;
    if (!pSource || pSource->Data().channels.empty() || m_pValue->currentIndex() < 0) {
        m_pGrid->Clear();
        m_pLegend->SetScale(CHeatScale(), 0);
        SetStatus(tr("Open a log to bin it here."), false);
        return;
    }
    const LogData& log = pSource->Data();
    AxisResult rows, columns;
    // Map axes and channel axes come back in the same AxisResult form, so the steps below do not
    // depend on the choice.
    if (m_pAxes->currentIndex() > 0) {
        const MapChoice& choice = m_maps[static_cast<std::size_t>(m_pAxes->currentIndex() - 1)];
        rows = MapAxisResult(log, choice.rows);
        columns = MapAxisResult(log, choice.columns);
    } else {
        rows = ChannelAxisResult(log, *m_pRowChannel, *m_pRowBreaks);
        columns = ChannelAxisResult(log, *m_pColumnChannel, *m_pColumnBreaks);
    }
    std::optional<TableFilter> filter;
    QString strFilterError;
    // A filter channel with a blank or bad number fails the whole table rather than binning
    // unfiltered.
    if (m_pFilterChannel->currentData().toInt() >= 0) {
        const std::optional<double> threshold = ParseAxisNumber(m_pFilterNumber->text().toStdString());
        if (threshold)
            filter = TableFilter{static_cast<std::size_t>(m_pFilterChannel->currentData().toInt()),
                                 m_pFilterSign->currentIndex() == 0, *threshold};
        else
            strFilterError = tr("the filter needs a number");
    }
    // One error is reported, the first of rows, columns and filter in that order.
    const QString strError = !rows.error.isEmpty() ? rows.error : !columns.error.isEmpty() ? columns.error : strFilterError;
    if (!strError.isEmpty())
        return FailTable(strError);

    const auto value = static_cast<std::size_t>(m_pValue->currentData().toInt());
    // The axes are moved out of the results; only their labels and titles are used below.
    LogTableRequest request{std::move(*rows.axis), std::move(*columns.axis), value, filter};
    // The expression's values per row, for the log shown.
    const std::string where = m_pWhere->text().trimmed().toStdString();
    std::vector<double> condition;
    if (const std::optional<QString> error = WhereValues(where, log, condition))
        return FailTable(*error);
    request.condition = condition;
    m_table = BinLogTable(log, request);
    // The total counts the rows of the shown log and of every added log, as the table adds them
    // up.
    std::size_t totalRows = log.RowCount();
    // Each added log needs its own request, as channel indices differ between logs, and its own
    // Where values evaluated on its own rows; a failure in any one fails the whole table, prefixed
    // with that log's name.
    for (AddedLog& added : m_added) {
        std::variant<LogTableRequest, QString> more = RequestFor(added.data, log, request);
        if (const QString* pError = std::get_if<QString>(&more))
            return FailTable(tr("%1: %2").arg(added.name, *pError));
        std::vector<double> moreCondition;
        LogTableRequest& moreRequest = std::get<LogTableRequest>(more);
        if (const std::optional<QString> error = WhereValues(where, added.data, moreCondition))
            return FailTable(tr("%1: %2").arg(added.name, *error));
        moreRequest.condition = moreCondition;
        AddLogTable(*m_table, BinLogTable(added.data, moreRequest));
        totalRows += added.data.RowCount();
    }
    // The statistic is not part of the request; it is kept here for the grid and the CSV.
    m_shown.statistic = static_cast<TableStatistic>(m_pStatistic->currentData().toInt());
    // Decimals come from the shown log's value channel, also for the added logs' rows.
    m_shown.valueDecimals = log.channels[value].decimals;
    m_shown.rowLabels = rows.labels;
    m_shown.columnLabels = columns.labels;
    m_shown.rowTitle = rows.title;
    m_shown.columnTitle = columns.title;
    m_shown.minSamples = static_cast<std::size_t>(m_pMinSamples->value());
    m_pGrid->SetTable(*m_table, m_shown);
    m_pLegend->SetScale(m_pGrid->Scale(), m_pGrid->StatisticDecimals());
    // Reads, for example, "950 of 1200 rows binned; 30 with a gap in a channel, 220 left out by
    // the filter."
    QString strStatus = tr("%1 of %2 rows binned; %3 with a gap in a channel, %4 left out by the filter.")
                            .arg(m_table->rowsCounted)
                            .arg(totalRows)
                            .arg(m_table->rowsWithGaps)
                            .arg(m_table->rowsFiltered);
    if (!m_added.empty())
        strStatus += tr(" Added logs: %1.").arg(AddedLogs().join(QStringLiteral(", ")));
    SetStatus(strStatus, false);
}

std::optional<QString> CMapTableWindow::WhereValues(const std::string& where, const LogData& log,
                                                    std::vector<double>& values) const
{
    // Cleared first, so an empty expression leaves no values.
    values.clear();
    if (where.empty())
        return std::nullopt;
    // Names in the expression are looked up among this log's channels, so each log needs its own
    // compile.
    std::variant<CChannelExpression, ExpressionError> compiled =
        CChannelExpression::Compile(where, LogChannelResolver(log));
    if (const auto* pError = std::get_if<ExpressionError>(&compiled))
        return tr("where: %1").arg(QString::fromStdString(pError->Text()));
    values = std::get<CChannelExpression>(compiled).Evaluate(log);
    return std::nullopt;
}

void CMapTableWindow::FailTable(const QString& strError)
{
    // m_table is reset before SetStatus, which reads it to disable Export.
    m_table.reset();
    m_pGrid->Clear();
    m_pLegend->SetScale(CHeatScale(), 0);
    SetStatus(tr("No table: %1.").arg(strError), true);
}

void CMapTableWindow::AddLog(const QString& name, LogData log)
{
    // Names may repeat; the log is kept and binned again on every Recompute.
    m_added.push_back({name, std::move(log)});
    Recompute();
}

QStringList CMapTableWindow::AddedLogs() const
{
    QStringList names;
    for (const AddedLog& added : m_added)
        names << added.name;
    return names;
}

std::variant<LogTableRequest, QString> CMapTableWindow::RequestFor(LogData& log, const LogData& shown,
                                                                   const LogTableRequest& request) const
{
    // The computed channels of the log shown, worked out here too, in order.
    for (const LogChannel& channel : shown.channels)
        if (channel.IsComputed() && !FindLogChannel(log, channel.name))
            if (const std::optional<ExpressionError> error =
                    AddComputedChannel(log, {channel.name, channel.unit, channel.decimals, channel.expression}))
                return tr("%1: %2").arg(QString::fromStdString(channel.name), QString::fromStdString(error->Text()));
    // Maps a channel index of the shown log to the channel of the same name in log.
    auto find = [&](std::size_t channel) -> std::optional<std::size_t> {
        return FindLogChannel(log, shown.channels[channel].name);
    };
    // The shown log's condition values line up with its own rows only, so the copy drops them;
    // Recompute sets this log's own.
    LogTableRequest more = request;
    more.condition = {};
    // SIZE_MAX marks that no channel is missing. Later checks overwrite earlier ones, so one name
    // is given: with both the row channel and the value channel missing, the message names the
    // value channel.
    std::size_t missing = SIZE_MAX;
    for (auto [pAxis, source] : {std::pair{&more.rows, request.rows.channel},
                                 std::pair{&more.columns, request.columns.channel}}) {
        if (const std::optional<std::size_t> channel = find(source))
            pAxis->channel = *channel;
        else
            missing = source;
    }
    if (const std::optional<std::size_t> channel = find(request.value))
        more.value = *channel;
    else
        missing = request.value;
    if (more.filter) {
        if (const std::optional<std::size_t> channel = find(request.filter->channel))
            more.filter->channel = *channel;
        else
            missing = request.filter->channel;
    }
    if (missing != SIZE_MAX)
        return tr("no channel \"%1\"").arg(QString::fromStdString(shown.channels[missing].name));
    return more;
}

void CMapTableWindow::SetStatus(const QString& strText, bool bError)
{
    m_pStatus->setText(strText);
    // Errors show in red; any other status clears the colour.
    m_pStatus->setStyleSheet(bError ? QStringLiteral("color: #b2182b;") : QString());
    // Export follows m_table, so callers set or reset it before this.
    m_pExport->setEnabled(m_table.has_value());
}

QString CMapTableWindow::StatusText() const
{
    return m_pStatus->text();
}

std::string CMapTableWindow::CsvText() const
{
    if (!m_table)
        return std::string();
    // m_shown comes from the same Recompute that set m_table, so the labels match the cells.
    return FormatCsvTable(
        LogTableCsv(*m_table, m_shown.statistic, m_shown.valueDecimals, m_shown.rowLabels, m_shown.columnLabels));
}

QString CMapTableWindow::PromptExportPath(const QString& strSuggested)
{
    return AskCsvExportPath(this, strSuggested);
}

void CMapTableWindow::Export()
{
    if (!m_table)
        return;
    // The suggested name is the value channel's label followed by " table".
    const QString path = PromptExportPath(m_pValue->currentText() + tr(" table"));
    // An empty path writes nothing.
    if (path.isEmpty())
        return;
    // A write error is shown to the user; the table stays as it is.
    if (const std::optional<QString> error = WriteExportFile(path, CsvText()))
        ShowExportFailure(this, path, *error);
}
