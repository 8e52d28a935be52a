// Report: how long the memory map view takes to show a whole map and the
// trouble code view to list the codes, against the simulated ECU at the real
// 1953 baud, beside vorneth-cli reading the same 176 bytes. A report of
// figures, not a test.
//
//   bench_memmap [--smoke]   (one read of the map; vorneth-cli reads 1 byte only)
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/ReportRun.h"
#include "bench/ReportStart.h"
#include "platform/MessagePump.h"
#include "protocols/ProtocolSSM1.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "tests/support/EventLoopWait.h"
#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuSimulator.h"
#include "views/ErrorView.h"
#include "views/MemMapView.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int LIMIT_MS = 60000;
constexpr int MAP_RUNS = 3, SMOKE_MAP_RUNS = 1;
constexpr int ERROR_LINES = 5;  // the codes the simulated ECU holds

// Forwards link-ups to the view on screen, as the frame does, so that a read
// lost to a dropped link is started again.
class CFrameStandIn : public IMessageReceiver {
public:
    void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_PROTOCOL_CONNECTED)
            return;
        bLinkUp = bLinkUp || wParam != 0;
        if (pVisibleView)
            pVisibleView->OnMessage(message, wParam, lParam);
    }
    bool bLinkUp = false;
    IMessageReceiver* pVisibleView = nullptr;
    CWindowRegistration registration{this};
};

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool AllCellsFilled(const CMemMapView& view)
{
    for (int r = 1; r <= view.GetRows(); ++r)
        for (int c = 1; c <= view.GetCols(); ++c)
            if (view.GetListText(r, c).isEmpty())
                return false;
    return true;
}

double TimeCommand(const std::string& command)
{
    const Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) != 0)
        return -1.0;
    return SecondsSince(start);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::CReportRun report("bench_memmap", argc, argv);
    bench::PreferOffscreenPlatform();
    QApplication app(argc, argv);
    CMessagePump pump;

    CEcuSimulator sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "simulator: %s\n", sim.LastError().c_str());
        return 1;
    }
    sim.SetLiveValues(false);
    CFrameStandIn frame;
    auto pSsm1 = std::make_unique<CProtocolSSM1>(frame.registration.Handle(), sim.SlavePath(),
                                                 &EmbeddedDatabase().vehicles.front(), &FirstEmbeddedModule());

    Clock::time_point start = Clock::now();
    if (!pSsm1->Connect() || !WaitForCondition([&] { return frame.bLinkUp; }, LIMIT_MS)) {
        std::fprintf(stderr, "no link\n");
        return 1;
    }
    std::printf("link up after connect:            %6.2f s\n", SecondsSince(start));

    CMemMapView mapView;
    mapView.resize(900, 400);
    mapView.show();
    mapView.SetLinks({.pProtocol = pSsm1.get()});
    mapView.SetMap(&FirstEmbeddedModule().memoryMaps.at(1));
    frame.pVisibleView = &mapView;
    const int mapRuns = report.Length(MAP_RUNS, SMOKE_MAP_RUNS);
    for (int run = 0; run < mapRuns; ++run) {
        start = Clock::now();
        mapView.Refresh();
        const bool bDone = WaitForCondition([&] { return AllCellsFilled(mapView); }, LIMIT_MS, 1);
        std::printf("map view, 176 cells shown:        %6.2f s%s\n", SecondsSince(start), bDone ? "" : " (incomplete)");
        report.ExpectDone("the map view's cells", bDone);
    }

    CErrorView errorView;
    errorView.SetLinks({.pProtocol = pSsm1.get()});
    errorView.show();
    frame.pVisibleView = &errorView;
    start = Clock::now();
    errorView.Refresh();
    const bool bListed = WaitForCondition([&] { return errorView.topLevelItemCount() == ERROR_LINES &&
                                                       pSsm1->PendingRequests().empty(); }, LIMIT_MS, 1);
    std::printf("trouble code view, 44 bits read:  %6.2f s%s\n", SecondsSince(start), bListed ? "" : " (incomplete)");
    report.ExpectDone("the trouble code view's list", bListed);

    frame.pVisibleView = nullptr;
    mapView.SetLinks({});
    errorView.SetLinks({});
    pSsm1->Disconnect();
    pSsm1.reset();

    // The command-line tool on the same device; its one-byte read is its start-up.
    const std::string cli = std::string(VORNETH_CLI_PATH) + " ecu --port " + sim.SlavePath() + " read 0x1690 ";
    const double oneByte = TimeCommand(cli + "1 > /dev/null");
    std::printf("vorneth-cli read of 1 byte:       %6.2f s\n", oneByte);
    report.ExpectDone("vorneth-cli's read of 1 byte", oneByte >= 0);
    // Its whole map takes as long as the view's: a smoke run has seen the line work by now.
    if (!report.IsSmoke()) {
        const double wholeMap = TimeCommand(cli + "176 > /dev/null");
        std::printf("vorneth-cli read of 176 bytes:    %6.2f s (%.2f s beyond its one-byte read)\n", wholeMap,
                    wholeMap - oneByte);
        report.ExpectDone("vorneth-cli's read of 176 bytes", wholeMap >= 0);
    }
    sim.Stop();
    return report.ExitStatus();
}
