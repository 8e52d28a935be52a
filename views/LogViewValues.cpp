// The values of the live data list: replies of the walk and channel readings
// shown, handed to the recorder and to the chart, and taken away again once
// they are stale. Every value carries the tick it came at; a parameter's is
// stale after three cycle times (at least a second), a channel's after its
// input's own limit. A stale value is neither shown, drawn nor logged.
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
    m_valueAges[static_cast<std::size_t>(nIndex)] = {ReadTick(), true, false};
    UpdateFreshnessTimer();
    if (m_recorder.IsFileOpen()) {
        m_recorder.RecordValue(bStartsRow, bStartsRow ? LoggedChannelFields() : std::vector<std::string>{},
                               strText.toStdString());
    }
    emit ValueShown(pParam, value);
}

QString CLogView::ChannelText(const AuxChannelReading& reading, int nChannel, float& chartValue) const
{
    // A state word ("Heating") is shown and logged as it is, but it is no
    // number to draw; a channel that could not be read has no value at all.
    chartValue = reading.value.value_or(NO_VALUE);
    return AuxChannelText(reading, m_links.pAuxProtocol->GetChannel(nChannel).decimals);
}

std::vector<AuxChannelReading> CLogView::ReadChannels() const
{
    CAuxProtocol* pAux = m_links.pAuxProtocol;
    return pAux ? pAux->ReadChannels(m_links.bImperialUnits, ReadTick()) : std::vector<AuxChannelReading>{};
}

void CLogView::OnCycleStarted(bool bChannelsOnly)
{
    const int nParams = ParameterRowCount();
    CAuxProtocol* pAux = m_links.pAuxProtocol;
    const std::uint32_t dwNow = ReadTick();
    const std::vector<AuxChannelReading> readings = ReadChannels();
    for (int i = 0; pAux && i < ChannelRowCount() && i < static_cast<int>(readings.size()); ++i) {
        const ParameterDef& channel = pAux->GetChannel(i);
        if (!channel.logged)
            continue;
        float chartValue = NO_VALUE;
        const QString strText = ChannelText(readings[static_cast<std::size_t>(i)], i, chartValue);
        if (strText.isEmpty()) {
            MarkStale(nParams + i);
            continue;
        }
        SetValueText(nParams + i, strText);
        m_valueAges[static_cast<std::size_t>(nParams + i)] = {dwNow, true, false};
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
    const std::vector<AuxChannelReading> readings = ReadChannels();
    for (int i = 0; pAux && i < static_cast<int>(readings.size()); ++i) {
        if (pAux->GetChannel(i).logged) {
            float chartValue = NO_VALUE;
            // A stale channel leaves its field empty, never the old number.
            fields.push_back(ChannelText(readings[static_cast<std::size_t>(i)], i, chartValue).toStdString());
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
    ValueAge& age = m_valueAges[static_cast<std::size_t>(nRow)];
    if (!age.bShown)
        return;
    age.bShown = false;
    age.bStale = true;
    SetValueText(nRow, QString());
    emit ValueShown(GetRowParameter(nRow), NO_VALUE);
}

void CLogView::CheckFreshness()
{
    const std::uint32_t dwNow = ReadTick();
    const std::uint32_t dwLimit = m_walk.GetStaleLimitMs();
    const int nParams = ParameterRowCount();
    CAuxProtocol* pAux = m_links.pAuxProtocol;
    for (int nRow = 0; nRow < rowCount(); ++nRow) {
        const ValueAge& age = m_valueAges[static_cast<std::size_t>(nRow)];
        if (!age.bShown)
            continue;
        const bool bFresh = nRow < nParams ? dwNow - age.dwReceived <= dwLimit
                                           : pAux && pAux->IsChannelFresh(nRow - nParams, dwNow);
        if (!bFresh)
            MarkStale(nRow);
    }
    UpdateFreshnessTimer();
}

void CLogView::UpdateFreshnessTimer()
{
    bool bAnyShown = false;
    for (const ValueAge& age : m_valueAges)
        bAnyShown = bAnyShown || age.bShown;
    if (!bAnyShown)
        m_freshnessTimer.stop();
    else if (!m_freshnessTimer.isActive())
        m_freshnessTimer.start();
}

QString CLogView::GetValueAgeTip(int nRow) const
{
    if (nRow < 0 || nRow >= static_cast<int>(m_valueAges.size()))
        return QString();
    const ValueAge& age = m_valueAges[static_cast<std::size_t>(nRow)];
    if (!age.bStale)
        return QString();
    const double seconds = static_cast<double>(ReadTick() - age.dwReceived) / 1000.0;
    return QString::fromLatin1(UiText::VALUE_AGE_FMT).arg(seconds, 0, 'f', 1);
}
