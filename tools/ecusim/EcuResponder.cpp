/*
 * Turns each host command into the ECU's answering state and builds the frame it sends next. Apply
 * sets whether the ECU answers and from which address; a write first goes through Store, which
 * gives the clear and reset ranges their own handling, then answers like a read. NextFrame reads
 * the memory image at that address, and the faults bend the frame into silence, noise, a wrong
 * address or a short frame.
 */
#include "tools/ecusim/EcuResponder.h"

#include "tools/ecusim/EcuAddresses.h"

namespace {

bool Within(std::uint16_t address, std::uint16_t first, std::uint16_t last)
{
    return address >= first && address <= last;
}

// A wrong-address frame is for this far away: no request for a run of
// consecutive bytes reaches it.
constexpr std::uint16_t WRONG_ADDRESS_DISTANCE = 0x8000;

}  // namespace

void CEcuResponder::Apply(const EcuCommand& command)
{
    switch (command.Kind()) {
    case EcuCommandKind::Write:
        Store(command.Address(), command.Data());
        // After storing, a write answers from its own address, so the host reads back the byte
        // actually stored, after any clearing or fault alteration.
        [[fallthrough]];
    case EcuCommandKind::Read:
    case EcuCommandKind::Verify:
        m_bAnswering = true;
        m_nAddress = command.Address();
        break;
    case EcuCommandKind::Probe:
        m_bAnswering = true;
        m_nAddress = EcuAddr::PROBE;
        break;
    case EcuCommandKind::Stop:
        m_bAnswering = false;
        break;
    }
}

void CEcuResponder::Store(std::uint16_t address, std::uint8_t data)
{
    const bool bClearsCurrent = Within(address, EcuAddr::CLEAR_CURRENT_FIRST, EcuAddr::CLEAR_CURRENT_LAST);
    if (bClearsCurrent || Within(address, EcuAddr::CLEAR_HISTORY_FIRST, EcuAddr::CLEAR_HISTORY_LAST)) {
        m_memory.Set(address, 0);
        // Another vehicle's code bits may lie elsewhere; its ECU clears them all the same.
        m_memory.ClearTroubleCodes(bClearsCurrent);
    } else if (Within(address, EcuAddr::MEMORY_RESET_FIRST, EcuAddr::MEMORY_RESET_LAST)) {
        // The written data is ignored here: the byte reads 0 on success, or ECU_RESET_FAILED when
        // the fault asks for a failed reset.
        m_memory.Set(address, m_faults.resetFails ? ECU_RESET_FAILED : 0);
    } else {
        m_memory.Set(address, data ^ m_faults.alterWritesXor);
    }
}

EcuFrame CEcuResponder::NextFrame(std::uint32_t elapsedMs)
{
    EcuFrame frame;
    if (!m_bAnswering || m_faults.silence)
        return frame;
    if (m_bLiveValues)
        m_memory.Animate(elapsedMs);
    frame.count = 3;
    if (m_faults.noise) {
        for (auto& b : frame.bytes)
            b = static_cast<std::uint8_t>(m_noise());
        return frame;
    }
    std::uint16_t address = m_nAddress;
    // Flipping the top bit moves the address by half the 16-bit space: 0x1234 becomes 0x9234.
    if (m_faults.wrongAddress)
        address ^= WRONG_ADDRESS_DISTANCE;
    frame.bytes = {static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address),
                   m_memory.Get(address)};
    // All three bytes are filled, but only the two address bytes go out, and pauseAfter keeps the
    // line quiet afterwards.
    if (m_faults.shortFrames) {
        frame.count = 2;
        frame.pauseAfter = true;
    }
    return frame;
}
