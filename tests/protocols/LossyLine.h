// A line with a fault of the cable: told to, it loses the next bytes it
// receives, as an adapter does that drops a byte with a framing error or an
// overrun. The stream goes on behind them without a gap. Everything else is
// the line it wraps.
#pragma once

#include <atomic>
#include <algorithm>
#include <memory>
#include <utility>

#include "serial/ILine.h"

class CLossyLine final : public ILine {
public:
    explicit CLossyLine(std::unique_ptr<ILine> line) : m_line(std::move(line)) {}

    // Any thread: the next count bytes received are lost.
    void LoseBytes(int count) { m_nToLose = count; }
    int BytesStillToLose() const { return m_nToLose; }

    int ReadStamped(std::uint8_t* buffer, int count, std::uint32_t timeoutMs, ByteArrival* arrivals) override
    {
        int got = m_line->ReadStamped(buffer, count, timeoutMs, arrivals);
        while (got > 0 && m_nToLose > 0) {
            --m_nToLose;
            --got;
            std::copy(buffer + 1, buffer + 1 + got, buffer);
            if (arrivals)
                std::copy(arrivals + 1, arrivals + 1 + got, arrivals);
            // The reader asked for count bytes and the stream has them.
            got += m_line->ReadStamped(buffer + got, count - got, timeoutMs, arrivals ? arrivals + got : nullptr);
        }
        return got;
    }

    std::uint32_t WaitEvents(std::uint32_t timeoutMs) override { return m_line->WaitEvents(timeoutMs); }
    void Nudge() override { m_line->Nudge(); }
    std::uint64_t NowUs() const override { return m_line->NowUs(); }
    bool Write(const std::uint8_t* buffer, int count) override { return m_line->Write(buffer, count); }
    WriteState WriteStatus() override { return m_line->WriteStatus(); }
    WriteState WaitWrite(std::uint32_t timeoutMs) override { return m_line->WaitWrite(timeoutMs); }
    bool Purge() override { return m_line->Purge(); }
    bool SetBreak() override { return m_line->SetBreak(); }
    bool Pause(std::uint32_t ms) override { return m_line->Pause(ms); }
    void Wake() override { m_line->Wake(); }
    void ResetWake() override { m_line->ResetWake(); }
    bool HungUp() const override { return m_line->HungUp(); }

private:
    std::unique_ptr<ILine> m_line;
    std::atomic<int> m_nToLose{0};
};
