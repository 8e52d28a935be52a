#include "auxinputs/AuxPortLine.h"

#include <cerrno>

#include "serial/PortFailure.h"
#include "serial/PortLine.h"

std::unique_ptr<ILine> OpenBoundAuxLine(COBDPort& port, CPortBinding& binding, const AuxLineSettings& settings,
                                        std::string& strFailure)
{
    // A number that names nothing fails to open with the reason that says so.
    const std::string path = binding.PathToOpen();
    std::unique_ptr<ILine> line = OpenAuxLine(port, path, settings, strFailure);
    if (line && !binding.StillNames(path)) {
        line.reset();
        port.Close();
        strFailure = DescribePortFailure({}, ENODEV);
    }
    return line;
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
