#include "protocols/ProtocolSSM1.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "definitions/Definitions.h"
#include "protocols/BoundedLock.h"
#include "protocols/SSM1Line.h"
#include "protocols/SSM1Worker.h"
#include "serial/PortFailure.h"
#include "serial/PortLine.h"
#include "serial/PortNames.h"

CProtocolSSM1::CProtocolSSM1(HWND hWndOwner, int nComPort, const VehicleDef* pVehicle, const ModuleDef* pModule)
    : CProtocolSSM1(hWndOwner, std::string(), pVehicle, pModule)
{
    m_binding = CPortBinding::OfComPort(nComPort);
}

CProtocolSSM1::CProtocolSSM1(HWND hWndOwner, const std::string& strPort, const VehicleDef* pVehicle,
                             const ModuleDef* pModule)
    : COBDProtocol(hWndOwner, pVehicle, pModule), m_strPort(strPort), m_binding(CPortBinding::OfPath(strPort)),
      m_openLine(&CProtocolSSM1::OpenPortLine), m_bRealPort(true),
      m_identifyAdapter([](const std::string& path) { return IdentifyAdapter(path); })
{
}

CProtocolSSM1::CProtocolSSM1(HWND hWndOwner, LineOpener openLine, const VehicleDef* pVehicle,
                             const ModuleDef* pModule)
    : COBDProtocol(hWndOwner, pVehicle, pModule), m_openLine(std::move(openLine))
{
}

CProtocolSSM1::~CProtocolSSM1()
{
    Disconnect();
}

std::unique_ptr<ILine> CProtocolSSM1::OpenPortLine(CProtocolSSM1& protocol)
{
    COBDPort& port = protocol.m_port;
    if (protocol.m_strPort.empty() || !port.OpenPath(protocol.m_strPort, true))
        return nullptr;
    // A port that refuses the settings still gets its chance: the start-up
    // exchange shows whether the ECU answers. One whose adapter cannot make
    // the rate does not: no byte would be understood, and the port's last
    // error tells the user which adapters can.
    if (!port.Configure(SSM1_MODE, &SSM1_TIMEOUTS, SSM1_EVENT_CHAR) && port.GetLastError() == ERANGE)
        return nullptr;
    return CreatePortLine(port);
}

bool CProtocolSSM1::Connect()
{
    if (m_bConnected || m_bRunning) {
        m_bRunning = true;
        return true;
    }
    ClearRequests();
    if (m_hThread.joinable())
        return false;

    // A number that names nothing fails to open with the reason that says so.
    if (m_bRealPort)
        SetPortPath(m_binding.PathToOpen());
    std::unique_ptr<ILine> line = m_openLine(*this);
    if (!line) {
        m_strConnectFailure = DescribePortFailure(m_strPort, m_port.GetLastError(), m_port.GetLastErrorText());
        ClosePort();
        return false;
    }
    m_strConnectFailure.clear();
    m_adapter = m_strPort.empty() || !m_identifyAdapter ? AdapterIdentity{} : m_identifyAdapter(m_strPort);
    m_line.ResetWake();
    m_line.Install(std::move(line));
    // Set before the thread starts, so that a Disconnect right after Connect
    // is never overwritten by the worker.
    m_bRunning = true;
    std::promise<void> done;
    m_workerDone = done.get_future();
    m_hThread = std::thread([this, done = std::move(done)]() mutable {
        WorkerThread();
        done.set_value();
    });
    return true;
}

void CProtocolSSM1::WorkerThread()
{
    for (bool bReopened = false;; bReopened = true) {
        CSSM1Worker worker(*m_line.Get(), SSM1WorkerShared{m_bRunning, m_bConnected, m_hMutex, m_requests,
                                                           m_hWndOwner, m_rx, m_tx, m_nSampleBatch});
        if (bReopened)
            worker.RequireAnswerWithin(FOREIGN_ANSWER_LIMIT_MS);
        worker.Run();
        const bool bForeign = worker.FoundForeign();
        if (!m_bRunning || (!bForeign && !m_line.Get()->HungUp()))
            return;
        // Unplugged: the queue waits, and a fresh worker starts the link
        // again (stop, purge, probe) once the adapter is back. A terminal
        // that ended is not opened again under its old name, nor one that
        // answered as no ECU does.
        if (bForeign)
            m_binding.Retire(PortPath());
        SetWaitingForPort(bForeign || m_binding.LineHungUp());
        if (!WaitForAdapter(m_line, [this] { ClosePort(); }, [this] { return ReopenPortLine(); }))
            return;
    }
}

std::unique_ptr<ILine> CProtocolSSM1::ReopenPortLine()
{
    // Tests hand out their own lines: no port, no number to look up.
    if (!m_bRealPort)
        return m_openLine(*this);
    // Where the number points now; a path it was moved away from is left alone.
    const std::string path = m_binding.PathToOpen();
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error)) {
        SetAdapterNotice(m_binding.ComPort() != 0 ? "Waiting for " + m_binding.Name() : std::string());
        SetWaitingForPort(true);
        return nullptr;
    }
    SetWaitingForPort(false);
    SetPortPath(path);
    // Looked at before opening: opening a UART alone raises its control
    // lines, and the start-up would send the other device ECU commands.
    // Nothing to tell a pseudo-terminal by but that the number names it.
    if (m_adapter.IsKnown()) {
        const AdapterIdentity found = m_identifyAdapter(path);
        if (found.device.empty()) {
            SetAdapterNotice({});
            return nullptr;
        }
        if (!IsSameAdapter(m_adapter, found)) {
            SetAdapterNotice(DescribeOtherDevice(path, m_adapter));
            return nullptr;
        }
    }
    SetAdapterNotice({});
    std::unique_ptr<ILine> line = m_openLine(*this);
    // Swapped or re-pointed while it was being opened: closed again before
    // a byte is sent.
    if (line && (!m_binding.StillNames(path) || (m_adapter.IsKnown() && !IsSameAdapter(m_adapter, m_identifyAdapter(path))))) {
        line.reset();
        ClosePort();
    }
    return line;
}

std::string CProtocolSSM1::PortPath() const
{
    std::lock_guard lock(m_noticeMutex);
    return m_strPort;
}

void CProtocolSSM1::SetPortPath(const std::string& path)
{
    std::lock_guard lock(m_noticeMutex);
    m_strPort = path;
}

void CProtocolSSM1::ClosePort()
{
    if (m_port.IsOpen())
        m_port.Close();
}

bool CProtocolSSM1::Disconnect()
{
    m_bRunning = false;
    if (!m_hThread.joinable())
        return true;

    // Every wait of the worker is on the line or in the slot, so waking it
    // ends the cycle, or the wait for an unplugged adapter, at once.
    m_line.Wake();
    const auto wait = std::chrono::milliseconds(SSM1_DISCONNECT_WAIT_MS);
    if (m_workerDone.wait_for(wait) != std::future_status::ready) {
        m_line.SetBreak();
        m_workerDone.wait_for(wait);
    }
    // No thread is ever killed: each of its waits is bounded, so this ends.
    m_hThread.join();
    m_line.Release();
    ClosePort();
    return true;
}

bool CProtocolSSM1::Enqueue(const ProtocolRequest& request)
{
    CBoundedLock lock(m_hMutex, SSM1_QUEUE_MUTEX_WAIT_MS);
    if (!lock)
        return false;
    m_requests.push_back(request);
    // A worker that has nothing to send waits for the next frame; wake it so
    // that the command goes out now rather than a frame later.
    if (m_requests.size() == 1)
        m_line.Nudge();
    return true;
}

bool CProtocolSSM1::ReadParameter(const ParameterDef* pParameter, HWND hWndTarget)
{
    if (!pParameter)
        return false;
    return Enqueue({REQUEST_READ, hWndTarget, pParameter, pParameter->address, 0, pParameter->ReadByteCount()});
}

bool CProtocolSSM1::StreamParameter(const ParameterDef* pParameter, int nSamples, HWND hWndTarget)
{
    if (!pParameter || nSamples <= 0)
        return false;
    return Enqueue({REQUEST_STREAM, hWndTarget, pParameter, pParameter->address, 0,
                    pParameter->ReadByteCount() * nSamples});
}

bool CProtocolSSM1::ReadErrors(HWND hWndTarget)
{
    if (!m_pModule)
        return true;
    for (const TroubleCodeDef& code : m_pModule->troubleCodes) {
        for (const ParameterDef* pParameter : {code.current, code.history, code.extra}) {
            if (pParameter)
                ReadParameter(pParameter, hWndTarget);
        }
    }
    return true;
}

bool CProtocolSSM1::ReadAddress(int address, int count, HWND hWndTarget)
{
    if (count <= 0)
        return false;
    return Enqueue({REQUEST_READ, hWndTarget, nullptr, address, 0, count});
}

bool CProtocolSSM1::WriteParameter(const ParameterDef* pParameter, int value, HWND hWndTarget)
{
    // The ECU is written a whole byte at a time. A width that is not a whole
    // number of bytes (a flag, or 12 bits) shares its first byte with bits
    // that are not the parameter's, which the write would overwrite, and one
    // wider than the raw value has bytes the value cannot fill: refused
    // before anything is sent.
    if (!pParameter || pParameter->bits % 8 != 0)
        return false;
    const int nBytes = pParameter->WriteByteCount();
    if (nBytes <= 0 || nBytes > static_cast<int>(sizeof value))
        return false;
    return Enqueue({REQUEST_WRITE, hWndTarget, pParameter, pParameter->address, value, nBytes});
}

bool CProtocolSSM1::WriteAddress(int address, int value, int count, HWND hWndTarget)
{
    if (count <= 0)
        return false;
    return Enqueue({REQUEST_WRITE, hWndTarget, nullptr, address, value, count});
}

bool CProtocolSSM1::ClearErrors(HWND hWndTarget)
{
    // All three parts or none: the worker must not see half a clearing.
    CBoundedLock lock(m_hMutex, SSM1_QUEUE_MUTEX_WAIT_MS);
    if (!lock)
        return false;
    WriteAddress(SSM1_CLEAR_PART1_ADDRESS, 0, SSM1_CLEAR_PART1_BYTES, NULL_HWND);
    WriteAddress(SSM1_CLEAR_PART2_ADDRESS, 0, SSM1_CLEAR_PART2_BYTES, NULL_HWND);
    m_requests.push_back({REQUEST_CLEAR_ERRORS, hWndTarget, nullptr, SSM1_CLEAR_DONE_ADDRESS, 0, 1});
    return true;
}

bool CProtocolSSM1::ResetMemory(HWND hWndTarget)
{
    return Enqueue({REQUEST_RESET_MEMORY, hWndTarget, nullptr, SSM1_RESET_ADDRESS, 0, SSM1_RESET_BYTES});
}

void CProtocolSSM1::ClearRequests()
{
    CBoundedLock lock(m_hMutex, SSM1_CLEAR_MUTEX_WAIT_MS);
    if (lock)
        m_requests.clear();
}

std::deque<ProtocolRequest> CProtocolSSM1::PendingRequests()
{
    CBoundedLock lock(m_hMutex, SSM1_QUEUE_MUTEX_WAIT_MS);
    return lock ? m_requests : std::deque<ProtocolRequest>{};
}

bool CProtocolSSM1::HasPendingRequests()
{
    CBoundedLock lock(m_hMutex, SSM1_QUEUE_MUTEX_WAIT_MS);
    return !lock || !m_requests.empty();
}
