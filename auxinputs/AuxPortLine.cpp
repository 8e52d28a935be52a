#include "auxinputs/AuxPortLine.h"

#include "serial/PortFailure.h"
#include "serial/PortLine.h"
#include "serial/PortNames.h"

std::string AuxPortPath(int nPort, const std::string& strPath)
{
    return strPath.empty() ? PortPath(nPort) : strPath;
}

std::unique_ptr<ILine> OpenAuxLine(COBDPort& port, const std::string& strDevice, const AuxLineSettings& settings,
                                   std::string& strFailure)
{
    std::unique_ptr<ILine> line;
    if (!strDevice.empty() && port.OpenPath(strDevice, true) && port.Configure(settings.mode, &settings.timeouts, 0))
        line = CreatePortLine(port);
    if (line) {
        strFailure.clear();
        return line;
    }
    // Said before Close, which may leave a reason of its own.
    strFailure = DescribePortFailure(strDevice, port.GetLastError(), port.GetLastErrorText());
    if (port.IsOpen())
        port.Close();
    return nullptr;
}
