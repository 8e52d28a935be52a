// The values of the live data list: replies of the walk and channel readings
// shown, handed to the recorder and to the chart, and taken away again once
// they are stale. Every row keeps a snapshot of its last value with the tick
// it came at, judged by the one freshness rule (live/FreshnessRule.h): a
// parameter's by its sampling period, a channel's by its input's packet
// period. A stale value is neither shown, drawn nor logged.
#include <cmath>
#include <limits>

#include "auxinputs/AuxProtocol.h"
#include "definitions/Definitions.h"
#include "views/LogView.h"
#include "views/UiText.h"
#include "views/ValueText.h"

namespace {

constexpr float NO_VALUE = std::numeric_limits<float>::quiet_NaN();

LogColumn ColumnOf(const ParameterDef& param, bool bImperial)
{
    LogColumn column{param.name};
    if (param.unit)
        column.unit = param.unit->Label(bImperial);
    return column;
}

}  // namespace

void CLogView::OnReadParameter(std::uint32_t raw, const ParameterDef* pParam)
{
    if (!pParam || (pParam->flags & PARAM_AUXILIARY))
        return;
    // Send the next request before this value is handled, so that the
    // protocol never waits for the list.
    const CLogWalk::Reply reply = m_walk.OnReply(pParam, raw);
    if (reply.bWhole)
        UpdateValue(pParam, pParam->RawToValue(reply.raw, m_links.bImperialUnits), reply.bOpensRow);
}

void CLogView::UpdateValue(const ParameterDef* pParam, float value, bool bStartsRow)
{
    // A late reply for a row unchecked meanwhile, or for a parameter of the
    // group shown before, is neither shown nor recorded.
    if (!pParam || !pParam->logged)
        return;
    const int nIndex = IndexInGroup(pParam);
    if (nIndex < 0)
        return;
    const QString strText = FormatValueText(value, pParam->decimals);
    ShowValueText(nIndex, strText);
    ValueSnapshot snapshot;
    snapshot.value = value;
    if (pParam->unit)
        snapshot.unit = pParam->unit->Label(m_links.bImperialUnits);
    snapshot.dwReceived = ReadTick();
    snapshot.bReceived = true;
    snapshot.bFresh = true;
    m_rowValues[static_cast<std::size_t>(nIndex)] = {std::move(snapshot), true, false};
    UpdateFreshnessTimer();
    if (m_recorder.IsFileOpen()) {
        m_recorder.RecordValue(bStartsRow, bStartsRow ? LoggedChannelFields() : std::vector<std::string>{},
                               strText.toStdString());
    }
    emit ValueShown(pParam, value);
}

QString CLogView::ChannelText(const ValueSnapshot& snapshot, int nChannel, float& chartValue) const
{
    // A state word ("Heating") is shown and logged as it is, but it is no
    // number to draw; a channel that could not be read has no value at all.
    chartValue = snapshot.value ? static_cast<float>(*snapshot.value) : NO_VALUE;
    return SnapshotText(snapshot, m_links.pAuxProtocol->GetChannel(nChannel).decimals);
}

std::vector<ValueSnapshot> CLogView::ReadChannels() const
{
    CAuxProtocol* pAux = m_links.pAuxProtocol;
    return pAux ? TakeChannelSnapshots(*pAux, m_links.bImperialUnits, ReadTick()) : std::vector<ValueSnapshot>{};
}

void CLogView::OnCycleStarted(bool bChannelsOnly)
{
    const int nParams = ParameterRowCount();
    CAuxProtocol* pAux = m_links.pAuxProtocol;
    const std::vector<ValueSnapshot> snapshots = ReadChannels();
    for (int i = 0; pAux && i < ChannelRowCount() && i < static_cast<int>(snapshots.size()); ++i) {
        const ParameterDef& channel = pAux->GetChannel(i);
        if (!channel.logged)
            continue;
        const ValueSnapshot& snapshot = snapshots[static_cast<std::size_t>(i)];
        float chartValue = NO_VALUE;
        const QString strText = ChannelText(snapshot, i, chartValue);
        if (strText.isEmpty()) {
            // Its age is told from the reading it last had.
            if (snapshot.bReceived)
                m_rowValues[static_cast<std::size_t>(nParams + i)].snapshot.dwReceived = snapshot.dwReceived;
            MarkStale(nParams + i);
            continue;
        }
        SetValueText(nParams + i, strText);
        m_rowValues[static_cast<std::size_t>(nParams + i)] = {snapshot, true, false};
        emit ValueShown(&channel, chartValue);
    }
    UpdateFreshnessTimer();
    if (bChannelsOnly)
        m_recorder.RecordRow(LoggedChannelFields());
    emit PollCycleStarted();
}

std::vector<std::string> CLogView::LoggedChannelFields() const
{
    std::vector<std::string> fields;
    CAuxProtocol* pAux = m_links.pAuxProtocol;
    const std::vector<ValueSnapshot> snapshots = ReadChannels();
    for (int i = 0; pAux && i < static_cast<int>(snapshots.size()); ++i) {
        if (pAux->GetChannel(i).logged) {
            float chartValue = NO_VALUE;
            // A stale channel leaves its field empty, never the old number.
            fields.push_back(ChannelText(snapshots[static_cast<std::size_t>(i)], i, chartValue).toStdString());
        }
    }
    return fields;
}

std::vector<LogColumn> CLogView::LoggedColumns() const
{
    std::vector<LogColumn> columns;
    CAuxProtocol* pAux = m_links.pAuxProtocol;
    for (int i = 0; pAux && i < pAux->GetChannelCount(); ++i) {
        if (pAux->GetChannel(i).logged)
            columns.push_back(ColumnOf(pAux->GetChannel(i), m_links.bImperialUnits));
    }
    for (int i = 0; i < ParameterRowCount(); ++i) {
        const ParameterDef* pParam = m_pGroup->parameters[static_cast<std::size_t>(i)];
        if (pParam->logged)
            columns.push_back(ColumnOf(*pParam, m_links.bImperialUnits));
    }
    return columns;
}

void CLogView::OnLinkDown()
{
    const bool bVehicleDown = !m_links.pProtocol || !m_links.pProtocol->IsConnected();
    const bool bAuxDown = !m_links.pAuxProtocol || !m_links.pAuxProtocol->IsConnected();
    const int nParams = ParameterRowCount();
    if (bVehicleDown) {
        m_walk.OnLinkDown();
        for (int nRow = 0; nRow < nParams; ++nRow)
            MarkStale(nRow);
    }
    if (bAuxDown) {
        for (int nRow = nParams; nRow < rowCount(); ++nRow)
            MarkStale(nRow);
    }
    UpdateFreshnessTimer();
}

void CLogView::MarkStale(int nRow)
{
    RowValue& row = m_rowValues[static_cast<std::size_t>(nRow)];
    if (!row.bShown)
        return;
    row.bShown = false;
    row.bStale = true;
    SetValueText(nRow, QString());
    emit ValueShown(GetRowParameter(nRow), NO_VALUE);
}

ValueSnapshot CLogView::GetValueSnapshot(int nRow) const
{
    if (nRow < 0 || nRow >= static_cast<int>(m_rowValues.size()))
        return {};
    const std::uint32_t dwNow = ReadTick();
    const int nParams = ParameterRowCount();
    return JudgeRow(nRow, dwNow, nRow < nParams ? std::vector<ValueSnapshot>{} : ReadChannels());
}

ValueSnapshot CLogView::JudgeRow(int nRow, std::uint32_t dwNow, const std::vector<ValueSnapshot>& channels) const
{
    const RowValue& row = m_rowValues[static_cast<std::size_t>(nRow)];
    ValueSnapshot snapshot = row.snapshot;
    const int nParams = ParameterRowCount();
    if (!row.bShown) {
        // Emptied: its link went, or it was found stale before.
        snapshot.Expire();
    } else if (nRow < nParams) {
        snapshot.Judge(ValueSource::EcuParameter, m_walk.GetSamplingPeriodMs(GetRowParameter(nRow)), dwNow);
    } else {
        // A channel row shows what the cycle took; it lives on while its
        // input goes on sending, up to the next cycle.
        const auto index = static_cast<std::size_t>(nRow - nParams);
        if (index < channels.size() && channels[index].bFresh) {
            snapshot.dwReceived = channels[index].dwReceived;
            snapshot.bFresh = true;
        } else {
            snapshot.Expire();
        }
    }
    return snapshot;
}

void CLogView::CheckFreshness()
{
    const std::uint32_t dwNow = ReadTick();
    const std::vector<ValueSnapshot> channels = ReadChannels();
    for (int nRow = 0; nRow < rowCount(); ++nRow) {
        if (m_rowValues[static_cast<std::size_t>(nRow)].bShown && !JudgeRow(nRow, dwNow, channels).bFresh)
            MarkStale(nRow);
    }
    UpdateFreshnessTimer();
}

void CLogView::UpdateFreshnessTimer()
{
    bool bAnyShown = false;
    for (const RowValue& row : m_rowValues)
        bAnyShown = bAnyShown || row.bShown;
    if (!bAnyShown)
        m_freshnessTimer.stop();
    else if (!m_freshnessTimer.isActive())
        m_freshnessTimer.start();
}

QString CLogView::GetValueAgeTip(int nRow) const
{
    if (nRow < 0 || nRow >= static_cast<int>(m_rowValues.size()))
        return QString();
    const RowValue& row = m_rowValues[static_cast<std::size_t>(nRow)];
    if (!row.bStale)
        return QString();
    const double seconds = static_cast<double>(ReadTick() - row.snapshot.dwReceived) / 1000.0;
    return QString::fromLatin1(UiText::VALUE_AGE_FMT).arg(seconds, 0, 'f', 1);
}
