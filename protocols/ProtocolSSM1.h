// The vehicle protocol "SSM OBD1": operations queue requests under the mutex;
// one worker thread serves them over the 1953-baud line.
#pragma once

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "protocols/LineSlot.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolRequest.h"
#include "protocols/SSM1Messages.h"
#include "serial/AdapterIdentity.h"
#include "serial/PortBinding.h"
#include "serial/COBDPort.h"
#include "serial/ILine.h"

class CProtocolSSM1 : public COBDProtocol {
public:
    // Opens and configures m_port and returns the line over it; null when the
    // port cannot be opened. Tests pass one that hands out a fake line.
    using LineOpener = std::function<std::unique_ptr<ILine>(CProtocolSSM1& protocol)>;
    // Which adapter a device path leads to; tests look it up in a fake tree.
    using AdapterLookup = std::function<AdapterIdentity(const std::string& path)>;

    CProtocolSSM1(HWND hWndOwner, int nComPort, const VehicleDef* pVehicle, const ModuleDef* pModule);
    // A device path instead of a COM number (the command-line tool).
    CProtocolSSM1(HWND hWndOwner, const std::string& strPort, const VehicleDef* pVehicle, const ModuleDef* pModule);
    CProtocolSSM1(HWND hWndOwner, LineOpener openLine, const VehicleDef* pVehicle, const ModuleDef* pModule);
    ~CProtocolSSM1() override;

    bool Connect() override;
    bool Disconnect() override;

    bool ReadParameter(const ParameterDef* pParameter, HWND hWndTarget) override;
    bool ReadErrors(HWND hWndTarget) override;
    bool ReadAddress(int address, int count, HWND hWndTarget) override;
    bool WriteParameter(const ParameterDef* pParameter, int value, HWND hWndTarget) override;
    bool WriteAddress(int address, int value, int count, HWND hWndTarget) override;
    bool ClearErrors(HWND hWndTarget) override;
    bool ResetMemory(HWND hWndTarget) override;
    void ClearRequests() override;

    // A live poll of nSamples samples of one parameter (REQUEST_STREAM).
    bool StreamParameter(const ParameterDef* pParameter, int nSamples, HWND hWndTarget);
    // Before Connect: poll samples are posted in batches of up to this many,
    // so a reader that needs no exact arrival time is woken less often.
    void SetSampleBatch(int nSamples) { m_nSampleBatch = nSamples; }

    // The device last opened (a COM number is looked up at each opening).
    std::string PortPath() const;
    // Whether a worker thread exists (it may have ended on a break).
    bool HasWorker() const { return m_hThread.joinable(); }
    // A copy of the queue, taken under the mutex; empty when it is busy, so
    // no proof that the work is done: HasPendingRequests is.
    std::deque<ProtocolRequest> PendingRequests();
    // Whether requests wait in the queue; true also while its mutex stays
    // busy, when nothing is known to be done.
    bool HasPendingRequests();
    // Before Connect.
    void SetAdapterLookup(AdapterLookup lookup) { m_identifyAdapter = std::move(lookup); }

private:
    // The real port: OpenPath, Configure, then the termios line over it.
    static std::unique_ptr<ILine> OpenPortLine(CProtocolSSM1& protocol);
    // After an unplug: opens the line again only where the COM number points
    // now and only on the adapter of Connect; while another device holds the
    // path it is left alone and the user told.
    std::unique_ptr<ILine> ReopenPortLine();
    void SetPortPath(const std::string& path);
    // Closes m_port when it is open (a fake line opens none).
    void ClosePort();
    bool Enqueue(const ProtocolRequest& request);
    void WorkerThread();

    SSM1Frame m_rx{};
    SSM1Command m_tx{};
    std::string m_strPort;  // guarded by m_noticeMutex: the worker changes it on a reopen
    // The COM number or path given: a number is looked up at every opening,
    // so that an adapter or simulator that came back under it is found again.
    CPortBinding m_binding;
    COBDPort m_port;
    std::deque<ProtocolRequest> m_requests;
    int m_nSampleBatch = 1;

    LineOpener m_openLine;
    bool m_bRealPort = false;  // m_openLine opens m_port on the bound device; tests hand out lines
    AdapterLookup m_identifyAdapter;
    // The adapter the port led to at Connect; the worker reads it, Connect
    // writes it before the worker starts.
    AdapterIdentity m_adapter;
    // The worker's line while it runs; the worker replaces it when the
    // adapter comes back after an unplug.
    CLineSlot m_line;
    std::future<void> m_workerDone;  // ready once the worker has left its loop
};
