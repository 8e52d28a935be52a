/*
 * Judges value snapshots by the freshness rule and builds one snapshot per channel of an auxiliary
 * input. Each channel's reading, unit label and receive tick are copied before the snapshot is
 * judged at dwNow by the input's packet period.
 */
#include "live/ValueSnapshot.h"

#include "auxinputs/AuxProtocol.h"

void ValueSnapshot::Judge(ValueSource source, std::uint32_t periodMs, std::uint32_t dwNow)
{
    // A value never received is expired without consulting the rule, since its dwReceived carries
    // no time.
    if (!bReceived || !CFreshnessRule::IsFresh(source, periodMs, dwReceived, dwNow))
        Expire();
    else
        bFresh = true;
}

void ValueSnapshot::Expire()
{
    bFresh = false;
    value.reset();
    stateWord.clear();
}

std::vector<ValueSnapshot> TakeChannelSnapshots(CAuxProtocol& input, bool bImperial, std::uint32_t dwNow)
{
    const std::vector<AuxChannelReading> readings = input.ReadChannels(bImperial);
    // One snapshot per reading, at the same index, so snapshot i and GetChannel(i) describe
    // reading i.
    std::vector<ValueSnapshot> snapshots(readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const AuxChannelReading& reading = readings[i];
        ValueSnapshot& snapshot = snapshots[i];
        if (const UnitDef* pUnit = input.GetChannel(static_cast<int>(i)).unit)
            snapshot.unit = pUnit->Label(bImperial);
        snapshot.bReceived = reading.bReceived;
        snapshot.dwReceived = reading.dwReceived;
        snapshot.stateWord = reading.status;
        if (reading.value)
            snapshot.value = *reading.value;
        // Judged last, so a stale channel drops the number and the word just copied but keeps
        // dwReceived.
        snapshot.Judge(ValueSource::WidebandChannel, input.GetPacketPeriodMs(), dwNow);
    }
    return snapshots;
}
