// The ZT-2 wideband controller on a serial port: six channels decoded from the
// controller's continuous 9600-baud stream. The worker only listens.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "auxinputs/AuxProtocol.h"
#include "auxinputs/Zt2Decoder.h"
#include "protocols/LineSlot.h"
#include "serial/COBDPort.h"
#include "serial/ILine.h"
#include "serial/PortBinding.h"

class DefinitionDatabase;

// The divisor the main frame passes: the controller counts the engine speed
// period against 4608080 / 4 per minute.
constexpr int ZT2_RPM_DIVISOR = 4;
// A packet and its sync are 13 bytes, 13.5 ms on the wire at 9600 baud (10
// bits a byte): about 70 packets a second.
constexpr std::uint32_t ZT2_PACKET_PERIOD_MS = 14;

class CProtocolZT2 : public CAuxProtocol, public COBDPort {
public:
    // Units are looked up in pDatabase by metric name; without a database the
    // channels have none.
    CProtocolZT2(HWND hWndOwner, int nPort, int nRpmDivisor, const DefinitionDatabase* pDatabase);
    ~CProtocolZT2() override;

    bool Connect() override;
    bool Disconnect() override;
    std::uint32_t GetPacketPeriodMs() const override { return ZT2_PACKET_PERIOD_MS; }

    // Opens this device instead of COM port m_nPort (a path given by the user).
    void SetPortPath(const std::string& strPath) { m_binding = CPortBinding::OfPath(strPath); }
    // Tests: Connect takes its line from the factory and opens no port.
    using LineFactory = std::function<std::unique_ptr<ILine>()>;
    void SetLineFactory(LineFactory factory) { m_lineFactory = std::move(factory); }

protected:
    int m_nPort;
    CZt2Decoder m_decoder;  // m_nSync and m_frame: worker thread only

private:
    // Null when the port cannot be opened or configured; m_strOpenFailure
    // then says why. Connect opens, and the worker while no other thread
    // touches the port.
    std::unique_ptr<ILine> OpenLine();
    // Closes the port when it is open (a line from the factory opens none).
    void ClosePort();
    void WorkerThread();
    // Listens on line until stopped or until the line hangs up; false when,
    // on a port opened again, what came was no controller's stream.
    bool Listen(ILine& line, bool bReopened);
    // Joins an ended or stopped worker, then drops its line and closes the port.
    void ReleaseWorker();
    // Writes a reading into the raw value table; dropped when the table stays busy.
    void Publish(const Zt2Reading& reading);

    CPortBinding m_binding;  // the COM number, looked up at every opening, or the path given
    LineFactory m_lineFactory;
    std::string m_strOpenFailure;
    UnitDef m_afrUnit;  // the ratio has no unit in the definitions, nor an imperial form
    // Holds a line while a worker may run; the worker replaces it when the
    // adapter comes back after an unplug.
    CLineSlot m_line;
};
