#include "protocols/SSM1Worker.h"

#include <algorithm>
#include <utility>

#include "definitions/Definitions.h"
#include "protocols/BoundedLock.h"
#include "protocols/Protocol.h"
#include "protocols/SSM1Line.h"
#include "serial/ILine.h"

namespace {

constexpr std::uint64_t US_PER_MS = 1000;

// Whole milliseconds from nowUs until untilUs, rounded up so that a wait
// never ends before it.
std::uint32_t WaitMs(std::uint64_t nowUs, std::uint64_t untilUs)
{
    return untilUs > nowUs ? static_cast<std::uint32_t>((untilUs - nowUs + US_PER_MS - 1) / US_PER_MS) : 0;
}

}  // namespace

CSSM1Worker::CSSM1Worker(ILine& line, const SSM1WorkerShared& shared)
    : m_line(line), m_shared(shared), m_framer(SSM1_BYTE_GAP_LIMIT_MS, SSM1_FRAME_REST_MS)
{
}

void CSSM1Worker::Run()
{
    Begin();
    while (RunCycle() && !m_line.HungUp()) {
    }
    End();
}

void CSSM1Worker::Begin()
{
    MarkLinkDown(m_shared.bConnected, m_shared.hWndOwner);
}

bool CSSM1Worker::RunCycle()
{
    if (ProofOverdue()) {
        m_bForeign = true;
        return false;
    }
    if (m_events & EV_BREAK) {
        m_shared.bRunning = false;
        MarkLinkDown(m_shared.bConnected, m_shared.hWndOwner);
    } else if (m_events & EV_ERR) {
        MarkLinkDown(m_shared.bConnected, m_shared.hWndOwner);
    }

    if (m_events & EV_RXCHAR)
        ReceiveCycle();
    else
        Idle();

    m_events = WaitLineEvents();
    return m_shared.bRunning;
}

std::uint32_t CSSM1Worker::WaitLineEvents()
{
    // A nudge does not restart the wait: a second without data still means
    // the link is down, however many requests were queued meanwhile.
    std::uint64_t deadlineUs = m_line.NowUs() + SSM1_LINE_EVENT_WAIT_MS * US_PER_MS;
    if (m_proofWithinMs != 0 && m_proofDueUs != 0)
        deadlineUs = std::min(deadlineUs, m_proofDueUs);
    for (;;) {
        const std::uint64_t nowUs = m_line.NowUs();
        const std::uint32_t events = m_line.WaitEvents(WaitMs(nowUs, deadlineUs));
        if (events != EV_NUDGED)
            return events & ~std::uint32_t{EV_NUDGED};
        SendQueued();
    }
}

void CSSM1Worker::End()
{
    // Disconnect wakes every wait, so the cycle that would have sent the stop
    // may never come: tell an ECU that still streams to stop.
    FlushSamples();
    if (m_bStreaming && !m_bForeign)
        WriteCommand(SSM1_STOP);
    MarkLinkDown(m_shared.bConnected, m_shared.hWndOwner);
}

void CSSM1Worker::ReceiveCycle()
{
    if (m_proofWithinMs != 0 && m_proofDueUs == 0)
        m_proofDueUs = m_line.NowUs() + m_proofWithinMs * US_PER_MS;
    if (!ReadFrame()) {
        // A frame cut short or bytes that cannot be framed: the link is down
        // until a whole frame comes.
        MarkLinkDown(m_shared.bConnected, m_shared.hWndOwner);
        if (LostTooLong() && m_shared.bRunning)
            LinkStartUp();
        return;
    }
    // A frame for the address of the last command is an ECU's answer.
    const SSM1Command& sent = m_shared.tx;
    if ((sent[0] == SSM1_OP_READ || sent[0] == SSM1_OP_WRITE) &&
        SSM1FrameAddress(m_shared.rx) == (sent[1] << 8 | sent[2]))
        m_proofWithinMs = 0;
    if (!m_bAnswerOwed && m_proofWithinMs == 0)
        MarkLinkUp();
    if (!Answer()) {
        // Frames that answer nothing: the stream is cut at the wrong byte, or
        // the ECU answers other addresses. Either way the link does not work.
        m_bAnswerOwed = true;
        LinkStartUp();
        return;
    }
    // No pause between answer and send: the GUI thread takes the queue mutex
    // only to append, and a yield here cost a system call a frame for nothing.
    Send();
}

void CSSM1Worker::MarkLinkUp()
{
    if (!m_shared.bConnected.exchange(true))
        PostMessage(m_shared.hWndOwner, WM_PROTOCOL_CONNECTED, 1, 0);
}

void CSSM1Worker::ProveLink()
{
    if (std::exchange(m_bAnswerOwed, false))
        MarkLinkUp();
}

bool CSSM1Worker::ReadFrame()
{
    const std::uint64_t frameDueUs = m_line.NowUs() + SSM1_FRAME_WAIT_MS * US_PER_MS;
    bool bAnyByte = false;
    for (;;) {
        const std::uint64_t nowUs = m_line.NowUs();
        // Between frames take only what has come: the line-event wait that
        // follows serves nudges, a read does not.
        std::uint64_t untilUs = nowUs;
        if (m_framer.InFrame())
            untilUs = m_framer.JoinDeadlineUs();
        else if (!bAnyByte)
            untilUs = frameDueUs;
        else if (nowUs >= frameDueUs)
            return false;

        // Never more than the frame being read still needs, so a whole frame
        // can only end a read and no byte of the next is taken early.
        std::uint8_t bytes[SSM1Frame{}.size()];
        ByteArrival arrivals[SSM1Frame{}.size()];
        const int wanted = m_framer.BytesWanted();
        // In a dwell the rest of a frame follows at the line's pace: wait
        // until it is due and take it with one read, not a wake-up a byte.
        if (m_bDwelling && m_framer.InFrame()) {
            const std::uint64_t dueUs = m_framer.LastArrival().toUs + static_cast<std::uint64_t>(wanted) * SSM1_BYTE_US;
            if (dueUs > nowUs)
                m_line.Pause(WaitMs(nowUs, std::min(dueUs, untilUs)));
        }
        const int got = m_line.ReadStamped(bytes, wanted, WaitMs(nowUs, untilUs), arrivals);
        for (int i = 0; i < got; ++i) {
            const CSSM1Framer::Step step = m_framer.Feed(bytes[i], arrivals[i]);
            if (step == CSSM1Framer::Step::Frame) {
                m_shared.rx = m_framer.Frame();
                return true;
            }
            if (step == CSSM1Framer::Step::Cut)
                MarkLinkDown(m_shared.bConnected, m_shared.hWndOwner);
        }
        bAnyByte = bAnyByte || got > 0;
        if (m_framer.IsLost())
            return false;
        if (got < wanted) {
            m_framer.Expire(m_line.NowUs());
            // A line that announced a character and had none at once (a
            // vanished device) must not make the worker spin.
            if (!bAnyByte)
                m_line.Pause(WaitMs(m_line.NowUs(), frameDueUs));
            return false;
        }
    }
}

bool CSSM1Worker::LostTooLong() const
{
    return m_framer.IsLost() && m_line.NowUs() - m_framer.LostSinceUs() >= SSM1_UNFRAMED_LIMIT_MS * US_PER_MS;
}

bool CSSM1Worker::Answer()
{
    CBoundedLock lock(m_shared.mutex, SSM1_STEP_MUTEX_WAIT_MS);
    if (!lock)
        return true;
    if (!m_shared.requests.empty() && m_bOutstanding && AnswerHead())
        return true;
    if (!RequestAwaited()) {
        // Nothing to prove the link by: the frame will do.
        ProveLink();
        return true;
    }
    return !m_bOutstanding || !m_shared.bRunning ||
           m_line.NowUs() - m_awaitedSinceUs < SSM1_UNANSWERED_LIMIT_MS * US_PER_MS;
}

bool CSSM1Worker::AnswerHead()
{
    bool bAnswered = false;
    ProtocolRequest& head = m_shared.requests.front();
    if (head.kind == REQUEST_PROBE) {
        head.count = 0;
        m_bOutstanding = false;
    } else if (SSM1FrameAddress(m_shared.rx) == head.address && !BeganBeforeCommand(head)) {
        // Told before the answer, as at any link-up.
        ProveLink();
        --head.count;
        const SSM1Notification note =
            SSM1AnswerNotification(head, head.address, m_shared.rx[2], head.count == 0);
        if (note.message != 0 && head.hWndTarget)
            Post(head.hWndTarget, note, head.kind == REQUEST_STREAM);
        if (head.kind == REQUEST_READ || head.kind == REQUEST_STREAM)
            m_nStreamedAddress = head.address;
        ++head.address;
        // A poll stays on its value: a wider one starts again at its first byte.
        if (head.kind == REQUEST_STREAM && head.pParameter &&
            head.address >= head.pParameter->address + head.pParameter->ReadByteCount())
            head.address = head.pParameter->address;
        m_bOutstanding = false;
        m_bVerify = false;
        bAnswered = true;
    } else if (IsWriteKind(head.kind)) {
        m_bVerify = true;
    } else if (head.kind == REQUEST_STREAM) {
        // Another address: the ECU is not streaming ours, ask again.
        m_nStreamedAddress = -1;
        m_bDwelling = false;
    }
    // A count below 1 can only come from a request that never had bytes;
    // dropping it keeps it from walking through ECU memory.
    if (!m_bOutstanding && head.count <= 0) {
        m_shared.requests.pop_front();
        FlushSamples();
        PromoteWaiting();
    }
    return bAnswered;
}

bool CSSM1Worker::BeganBeforeCommand(const ProtocolRequest& head) const
{
    // Seen is never before it came, so a frame seen too early surely began
    // before the command was complete; writes keep their own answer rule.
    return (head.kind == REQUEST_READ || head.kind == REQUEST_STREAM) &&
           m_framer.LastArrival().toUs < m_answerNotBeforeUs;
}

void CSSM1Worker::PromoteWaiting()
{
    std::deque<ProtocolRequest>& requests = m_shared.requests;
    if (requests.empty() || requests.front().kind != REQUEST_STREAM)
        return;
    for (auto it = requests.begin() + 1; it != requests.end(); ++it) {
        if (it->kind != REQUEST_STREAM) {
            const ProtocolRequest waiting = *it;
            requests.erase(it);
            requests.push_front(waiting);
            return;
        }
    }
}

void CSSM1Worker::Post(HWND hWnd, const SSM1Notification& note, bool bSample)
{
    if (!bSample || m_shared.sampleBatch <= 1) {
        FlushSamples();
        PostMessage(hWnd, note.message, note.wParam, note.lParam);
        return;
    }
    if (!m_batch.empty() && m_hWndBatch != hWnd)
        FlushSamples();
    m_hWndBatch = hWnd;
    m_batch.push_back({note.message, note.wParam, note.lParam});
    if (static_cast<int>(m_batch.size()) >= m_shared.sampleBatch)
        FlushSamples();
}

void CSSM1Worker::FlushSamples()
{
    if (m_batch.empty())
        return;
    PostMessages(m_hWndBatch, m_batch.data(), static_cast<int>(m_batch.size()));
    m_batch.clear();
}

bool CSSM1Worker::RequestAwaited() const
{
    // The probe, which any frame answers, can only be at the head.
    const std::deque<ProtocolRequest>& requests = m_shared.requests;
    return !requests.empty() && (requests.front().kind != REQUEST_PROBE || requests.size() > 1);
}

WriteState CSSM1Worker::TakeWriteState()
{
    if (!m_bWriteInFlight)
        return WriteState::Done;
    const WriteState state = m_line.WriteStatus();
    if (state != WriteState::Pending)
        m_bWriteInFlight = false;
    if (state == WriteState::Failed)
        m_bCommandLost = true;
    return state;
}

bool CSSM1Worker::WriteCommand(const SSM1Command& command)
{
    m_shared.tx = command;
    // Whatever the ECU streamed, a new command ends it.
    m_nStreamedAddress = -1;
    m_bDwelling = false;
    m_bCommandLost = !m_line.Write(m_shared.tx.data(), static_cast<int>(m_shared.tx.size()));
    if (m_bCommandLost)
        return false;
    m_bWriteInFlight = true;
    m_bStreaming = command != SSM1_STOP;
    return true;
}

void CSSM1Worker::Send()
{
    CBoundedLock lock(m_shared.mutex, SSM1_STEP_MUTEX_WAIT_MS);
    if (!lock)
        return;
    const bool bRunning = m_shared.bRunning;
    if (m_shared.requests.empty() && bRunning)
        return;

    if (!LineFree())
        return;

    if (!bRunning) {
        if (!WriteCommand(SSM1_STOP))
            MarkLinkDown(m_shared.bConnected, m_shared.hWndOwner);
        return;
    }
    // The answer to a command that has left comes with the frame after the
    // one in progress; sending it again before then would only keep the next
    // command off the line for a frame. Past the grace it counts as lost.
    const ProtocolRequest& head = m_shared.requests.front();
    if (TakeStreamedHead(head))
        return;
    if (CommandOnItsWay(head) && ++m_nFramesSinceSent < SSM1_ANSWER_DUE_FRAMES + SSM1_ANSWER_GRACE_FRAMES)
        return;
    SendCommandFor(head);
}

void CSSM1Worker::SendQueued()
{
    CBoundedLock lock(m_shared.mutex, SSM1_STEP_MUTEX_WAIT_MS);
    // While the link is down the start-up decides what goes out first.
    if (!lock || !m_shared.bRunning || !m_shared.bConnected || m_shared.requests.empty())
        return;
    const ProtocolRequest& head = m_shared.requests.front();
    if (!LineFree() || CommandOnItsWay(head) || TakeStreamedHead(head))
        return;
    SendCommandFor(head);
}

bool CSSM1Worker::TakeStreamedHead(const ProtocolRequest& head)
{
    if (head.kind != REQUEST_STREAM || head.address != m_nStreamedAddress)
        return false;
    // Every frame of it began after the command that started the stream
    // was complete, and each is read once: it is a sample as it stands.
    m_bDwelling = true;
    if (!m_bOutstanding) {
        m_bOutstanding = true;
        m_awaitedSinceUs = m_line.NowUs();
    }
    return true;
}

bool CSSM1Worker::LineFree()
{
    // A command is 22.5 ms on the wire and a frame 16.9 ms, so the previous
    // command is often still leaving when the next frame is in. That is
    // normal: skip this send rather than queue a command behind it. Only a
    // write that failed to leave marks the link down.
    switch (TakeWriteState()) {
    case WriteState::Pending:
        return false;
    case WriteState::Failed:
        MarkLinkDown(m_shared.bConnected, m_shared.hWndOwner);
        return false;
    case WriteState::Done:
        break;
    }
    return true;
}

bool CSSM1Worker::CommandOnItsWay(const ProtocolRequest& head) const
{
    // The verify switch changes how the command is sent again, not whether
    // the one already sent is on its way.
    return m_bOutstanding && !m_bCommandLost &&
           (m_shared.tx == SSM1CommandFor(head, false) || m_shared.tx == SSM1CommandFor(head, true));
}

void CSSM1Worker::SendCommandFor(const ProtocolRequest& head)
{
    m_nFramesSinceSent = 0;
    // A command sent again keeps the time its answer has been awaited, and
    // the earliest time of that answer: a line faster than the ECU's (a
    // simulator) would otherwise resend before it ever came.
    if (!m_bOutstanding) {
        m_awaitedSinceUs = m_line.NowUs();
        // Only the address being streamed can bring a frame that began
        // before: any other one is only sent once the command is in.
        m_answerNotBeforeUs = SSM1FrameAddress(m_shared.rx) == head.address
                                  ? m_awaitedSinceUs + (SSM1Command{}.size() + SSM1Frame{}.size()) * SSM1_BYTE_US
                                  : 0;
    }
    if (WriteCommand(SSM1CommandFor(head, m_bVerify))) {
        m_bOutstanding = true;
    } else {
        MarkLinkDown(m_shared.bConnected, m_shared.hWndOwner);
    }
}

void CSSM1Worker::Idle()
{
    FlushSamples();
    if (TakeWriteState() == WriteState::Pending)
        return;
    // Told to stop: leave without addressing the ECU again.
    if (!m_shared.bRunning)
        return;
    LinkStartUp();
}

void CSSM1Worker::LinkStartUp()
{
    MarkLinkDown(m_shared.bConnected, m_shared.hWndOwner);
    FlushSamples();
    m_nStreamedAddress = -1;
    m_bDwelling = false;
    // Purging drops whatever write was in progress.
    m_line.Purge();
    m_bWriteInFlight = false;
    m_framer.Reset();
    if (!StartUpPause(SSM1_STARTUP_PAUSE_MS) || !m_shared.bRunning)
        return;

    if (WriteCommand(SSM1_STOP))
        m_line.WaitWrite(SSM1_STOP_WRITE_WAIT_MS);
    if (!StartUpPause(SSM1_STARTUP_PAUSE_MS) || !m_shared.bRunning)
        return;

    m_line.Purge();
    m_bWriteInFlight = false;
    m_framer.Reset();
    AddProbe();
    WriteCommand(SSM1_STARTUP_READ);
    // The request interrupted gets its full time again after the start-up.
    m_awaitedSinceUs = m_line.NowUs();
}

bool CSSM1Worker::StartUpPause(std::uint32_t ms)
{
    if (m_proofWithinMs == 0)
        return m_line.Pause(ms);
    const std::uint64_t endUs = m_line.NowUs() + ms * US_PER_MS;
    // What comes meanwhile stays on the line for the purge; its first byte
    // starts the time the terminal has to prove itself an ECU.
    if (m_proofDueUs == 0 && (m_line.WaitEvents(ms) & EV_RXCHAR))
        m_proofDueUs = m_line.NowUs() + m_proofWithinMs * US_PER_MS;
    const std::uint64_t untilUs = m_proofDueUs != 0 ? std::min(endUs, m_proofDueUs) : endUs;
    return m_line.Pause(WaitMs(m_line.NowUs(), untilUs)) && !ProofOverdue();
}

bool CSSM1Worker::ProofOverdue() const
{
    return m_proofWithinMs != 0 && m_proofDueUs != 0 && m_line.NowUs() >= m_proofDueUs;
}

void CSSM1Worker::AddProbe()
{
    CBoundedLock lock(m_shared.mutex, SSM1_PROBE_MUTEX_WAIT_MS);
    if (!lock)
        return;
    // One probe at the head is enough: a silent ECU would otherwise gather a
    // probe every start-up, and each would cost a frame once it answers.
    if (!m_shared.requests.empty() && m_shared.requests.front().kind == REQUEST_PROBE)
        return;
    ProtocolRequest probe;
    probe.kind = REQUEST_PROBE;
    probe.hWndTarget = m_shared.hWndOwner;
    m_shared.requests.push_front(probe);
}
