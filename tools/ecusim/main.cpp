// vorneth-ecusim: a simulated ECU on a pseudo-terminal, registered as a COM
// number, for trying the program and its tools without a car.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "serial/OpenFiles.h"
#include "serial/PortNames.h"
#include "tools/ecusim/ComAlias.h"
#include "tools/ecusim/EcuSimulator.h"
#include "tools/ecusim/MtsSimulator.h"
#include "tools/ecusim/SimCommandLine.h"
#include "tools/ecusim/Zt2Simulator.h"

namespace {

// How often the wait for Ctrl+C looks up; any bound will do.
constexpr long SIGNAL_WAIT_S = 1;

// Printed after SIM_USAGE in each usage and help text, because main takes --zt2 and --isp2 out of
// the arguments before the shared parser sees them.
const char* const OTHER_DEVICES_USAGE =
    "\n"
    "  --zt2            be a ZT-2 wideband controller instead: stream packets at 9600\n"
    "                   baud; --silent, --noise (stray bytes and damaged sync) and\n"
    "                   --short-frames (packets split by pauses) apply to it\n"
    "  --isp2           be an MTS chain instead (an LC-1 and four auxiliary inputs):\n"
    "                   a packet every 81.92 ms at 19200 baud, warming up for the\n"
    "                   first 3 s; --silent, --noise (stray bytes) and --short-frames\n"
    "                   (packets cut short) apply to it\n";

// The devices one command can be.
enum class SimKind { Ecu, Zt2, Mts };

// One line per kind of simulated device.
std::unique_ptr<CSimulatedDevice> MakeDevice(const SimCommandLine& options, int nComPort, SimKind kind,
                                             std::shared_ptr<const EcuVehicleProfile> vehicle)
{
    // Each device gets its own fault switches. --noise becomes stray bytes here, --short-frames
    // becomes cut packets, and the MTS options carry only the COM number.
    if (kind == SimKind::Mts) {
        auto mts = std::make_unique<CMtsSimulator>(MtsSimulatorOptions{.comPort = nComPort});
        mts->SetFaults({.silence = options.faults.silence,
                        .noise = options.faults.noise,
                        .cutPackets = options.faults.shortFrames});
        return mts;
    }
    // For the ZT-2, --noise turns on both stray bytes and damaged sync. --short-frames splits
    // after 8 bytes: of a 13-byte packet (3 sync bytes and 10 data bytes), that is the sync bytes
    // and the first 5 data bytes.
    if (kind == SimKind::Zt2) {
        auto zt2 = std::make_unique<CZt2Simulator>(Zt2SimulatorOptions{options.paced, nComPort});
        zt2->SetFaults({.silence = options.faults.silence,
                        .strayBytes = options.faults.noise,
                        .corruptSync = options.faults.noise,
                        .splitAfterBytes = options.faults.shortFrames ? 8 : 0});
        return zt2;
    }
    // Only the ECU takes the whole fault set, the live values and a vehicle profile.
    auto ecu = std::make_unique<CEcuSimulator>(EcuSimulatorOptions{options.paced, nComPort});
    ecu->SetFaults(options.faults);
    ecu->SetLiveValues(options.liveValues);
    // vehicle is empty unless --definitions or --vehicle was given. In that case no SetVehicle
    // call is made.
    if (vehicle)
        ecu->SetVehicle(std::move(vehicle));
    return ecu;
}

// Needs the stop signals blocked in every thread. sigtimedwait takes one pending signal from the
// set, and it returns -1 on the one-second timeout or an interruption, which matches none of the
// three, so the loop goes on.
void WaitForStopSignal(const sigset_t& signals)
{
    const timespec slice{SIGNAL_WAIT_S, 0};
    for (;;) {
        const int sig = sigtimedwait(&signals, nullptr, &slice);
        if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP)
            return;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    SimCommandLine options;
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    // std::erase removes every copy and returns how many were removed. Taking the switches out
    // first keeps ParseSimCommandLine from rejecting them.
    const bool bZt2 = std::erase(args, "--zt2") > 0;
    const bool bMts = std::erase(args, "--isp2") > 0;
    if (bZt2 && bMts) {
        std::fprintf(stderr, "vorneth-ecusim: --zt2 and --isp2 cannot go together\n\n%s%s", SIM_USAGE, OTHER_DEVICES_USAGE);
        return 2;
    }
    // Usage errors exit with 2; failures to load, find a port or start exit with 1.
    if (!ParseSimCommandLine(args, options, error)) {
        std::fprintf(stderr, "vorneth-ecusim: %s\n\n%s%s", error.c_str(), SIM_USAGE, OTHER_DEVICES_USAGE);
        return 2;
    }
    if (options.help) {
        std::fprintf(stdout, "%s%s", SIM_USAGE, OTHER_DEVICES_USAGE);
        return 0;
    }
    const bool bOtherVehicle = !options.definitionsFile.empty() || !options.vehicle.empty();
    if (bOtherVehicle && (bZt2 || bMts)) {
        std::fprintf(stderr, "vorneth-ecusim: --definitions and --vehicle are for the ECU, not --zt2 or --isp2\n");
        return 2;
    }
    std::shared_ptr<const EcuVehicleProfile> vehicle;
    // The profile is loaded only when asked for. On failure, error holds the reason.
    if (bOtherVehicle && !LoadEcuVehicleProfile(options.definitionsFile, options.vehicle, vehicle, error)) {
        std::fprintf(stderr, "vorneth-ecusim: %s\n", error.c_str());
        return 1;
    }
    // A simulator that was killed left its alias behind; the terminal it
    // names may belong to another program by now.
    for (const int nStale : CComAlias::DropStale(SIM_FIRST_COM_PORT, SIM_LAST_COM_PORT, ExecutableOf(getpid())))
        std::fprintf(stderr, "vorneth-ecusim: dropped COM%d, left behind by a simulator that has gone\n", nStale);
    int nComPort = options.comPort;
    // A --com number that is already taken is refused, not replaced by a free one. 0 means let the
    // program choose.
    if (nComPort != 0 && CComAlias::IsTaken(nComPort)) {
        std::fprintf(stderr, "vorneth-ecusim: COM%d is already %s; choose another number with --com\n", nComPort,
                     PortPath(nComPort).c_str());
        return 1;
    }
    // FirstFree also gives 0 when every number in the range is taken, which the next check
    // catches.
    if (nComPort == 0)
        nComPort = CComAlias::FirstFree(SIM_FIRST_COM_PORT, SIM_LAST_COM_PORT);
    if (nComPort == 0) {
        std::fprintf(stderr, "vorneth-ecusim: every COM number from %d to %d is taken\n",
                     SIM_FIRST_COM_PORT, SIM_LAST_COM_PORT);
        return 1;
    }

    // Block the stop signals before any thread starts, so that they all
    // inherit the mask and the signals are taken here alone.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);  // the terminal it ran in was closed
    // Must come before MakeDevice and Start create threads; a thread started earlier would keep a
    // mask that lets SIGINT kill the process without Stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // bMts is tested first, but the earlier check has ruled out both being set.
    auto device = MakeDevice(options, nComPort, bMts ? SimKind::Mts : bZt2 ? SimKind::Zt2 : SimKind::Ecu, vehicle);
    if (!device->Start()) {
        std::fprintf(stderr, "vorneth-ecusim: %s\n", device->LastError().c_str());
        return 1;
    }
    // The line "COM<n> <path>" goes to stdout and is flushed at once, so a program reading the
    // pipe can find the port. Every other message goes to stderr.
    std::printf("COM%d %s\n", nComPort, device->SlavePath().c_str());
    std::fflush(stdout);
    if (vehicle)
        std::fprintf(stderr, "vorneth-ecusim: answering as the ECU of '%s'\n", vehicle->name.c_str());
    WaitForStopSignal(signals);
    // Stop runs only after a stop signal, so the device is shut down before exit.
    device->Stop();
    return 0;
}
