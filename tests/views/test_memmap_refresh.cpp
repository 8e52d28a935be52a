// A map read while the live data list polls, end to end: the real SSM1
// protocol over the simulated ECU at the real line speed, three ticked
// values on a real clock, a log being recorded. The read leaves the polling
// room: no ticked value goes stale, no field of the log is empty, and the map
// ends as a read that had the line to itself.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>

#include "live/FreshnessRule.h"
#include "protocols/ProtocolSSM1.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "tests/support/EventLoopWait.h"
#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuSimulator.h"
#include "views/LogView.h"
#include "views/LogWalk.h"
#include "views/MapInfoBar.h"
#include "views/MemMapView.h"

namespace {

// The link's start-up and two whole maps, with room for a loaded machine.
constexpr int LINK_AND_MAP_MS = 40000;
// Engine Speed, Vehicle Speed and Coolant Temperature of the first group.
constexpr int TICKED_ROWS[] = {0, 2, 3};
constexpr int SPARK_TRIM_MAP = 1;
constexpr int MAP_CELLS = EcuAddr::MAP_ROWS * EcuAddr::MAP_COLUMNS;

// The list on the real clock, recording to the file the test names.
class CRecordingLogView : public CLogView {
public:
    QString strLogPath;

protected:
    bool PromptLogPath(QString& strPath) override
    {
        strPath = strLogPath;
        return true;
    }
};

class MemMapRefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.Start()) << sim.LastError();
        sim.SetLiveValues(false);
        sim.Poke(EcuAddr::ENGINE_SPEED, 100);
        sim.Poke(EcuAddr::COOLANT_TEMPERATURE, 135);
        // The list owns the link, as the frame forwards its link-up there.
        pSsm1 = std::make_unique<CProtocolSSM1>(list.GetHwnd(), sim.SlavePath(), &EmbeddedDatabase().vehicles.front(),
                                                &FirstEmbeddedModule());
        list.SetLinks({.pProtocol = pSsm1.get()});
        list.SetGroup(&FirstEmbeddedModule().groups.front());
        for (int row : TICKED_ROWS)
            list.item(row, CLogView::COLUMN_PARAMETER)->setCheckState(Qt::Checked);
        list.resize(600, 400);
        list.show();
        for (CMemMapView* pView : {&followed, &plain}) {
            pView->SetLinks({.pProtocol = pSsm1.get()});
            pView->resize(1000, 400);
            pView->show();
        }
        followed.FollowList(&list);
    }
    void TearDown() override
    {
        followed.FollowList(nullptr);
        for (CMemMapView* pView : {&followed, &plain})
            pView->SetLinks({});
        if (pSsm1)
            pSsm1->Disconnect();
        list.SetGroup(nullptr);
        list.SetLinks({});
        pSsm1.reset();
        sim.Stop();
        DispatchMessages();
        for (ParameterDef& p : FirstEmbeddedModule().parameters)
            p.logged = false;
    }

    // Reads the map into the view and waits for its last cell; the time it took.
    qint64 ReadWhole(CMemMapView& view)
    {
        QElapsedTimer clock;
        clock.start();
        view.Refresh();
        const bool bDone = WaitForCondition(
            [&] {
                for (int r = 1; r <= EcuAddr::MAP_ROWS; ++r)
                    for (int c = 1; c <= EcuAddr::MAP_COLUMNS; ++c)
                        if (view.GetListText(r, c).isEmpty())
                            return false;
                return !view.IsRefreshing();
            },
            LINK_AND_MAP_MS);
        EXPECT_TRUE(bDone);
        return clock.elapsed();
    }

    CEcuSimulator sim;
    std::unique_ptr<CProtocolSSM1> pSsm1;
    CRecordingLogView list;
    CMemMapView followed;
    CMemMapView plain;
};

}  // namespace

TEST_F(MemMapRefreshTest, ARefreshLeavesTheTickedValuesFreshAndTheLogWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    list.strLogPath = dir.filePath("refresh.csv");
    ASSERT_TRUE(pSsm1->Connect());
    ASSERT_TRUE(WaitForCondition([&] { return list.IsRateKnown(); }, LINK_AND_MAP_MS));
    const MemoryMapDef& map = FirstEmbeddedModule().memoryMaps.at(SPARK_TRIM_MAP);
    plain.SetMap(&map);
    followed.SetMap(&map);
    // The plain view follows no list: it reads the whole map at once.
    const qint64 plainMs = ReadWhole(plain);

    ASSERT_TRUE(list.NewLogFile());
    list.StartRecording();
    ASSERT_TRUE(WaitForCondition([&] { return list.GetRowCount() >= 2; }, LINK_AND_MAP_MS));

    // Every value shown, when; and whether a ticked row ever stood empty.
    std::map<const ParameterDef*, qint64> lastShown;
    qint64 longestGapMs = 0;
    bool bStaleSeen = false;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&list, &CLogView::ValueShown, &list, [&](const ParameterDef* pParam, float value) {
        if (std::isnan(value)) {
            bStaleSeen = true;
            return;
        }
        const qint64 now = clock.elapsed();
        if (const auto it = lastShown.find(pParam); it != lastShown.end())
            longestGapMs = std::max(longestGapMs, now - it->second);
        lastShown[pParam] = now;
    });
    QStringList progress;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (int row : TICKED_ROWS)
            bStaleSeen = bStaleSeen || list.item(row, CLogView::COLUMN_VALUE)->text().isEmpty();
        const QString text = followed.InfoBar()->ProgressText();
        if (!text.isEmpty() && (progress.isEmpty() || progress.back() != text))
            progress << text;
    });
    watch.start(20);
    const std::int32_t rowsBefore = list.GetRowCount();
    const qint64 refreshMs = ReadWhole(followed);
    watch.stop();
    list.StopRecording();
    ASSERT_TRUE(WaitForCondition([&] { return !list.IsLogFileOpen(); }, LINK_AND_MAP_MS));
    std::cout << "plain read " << plainMs << " ms, interleaved refresh " << refreshMs << " ms, longest gap "
              << longestGapMs << " ms, sampling period " << list.GetSamplingPeriodMs(nullptr) << " ms, rows "
              << list.GetRowCount() - rowsBefore << "\n";

    EXPECT_FALSE(bStaleSeen);
    EXPECT_EQ(lastShown.size(), std::size(TICKED_ROWS));
    // Under the floor of the freshness limit, whatever the cycle measured.
    EXPECT_LT(longestGapMs, static_cast<qint64>(CFreshnessRule::PARAMETER_FLOOR_MS));
    // The list's cycles went on through the read.
    EXPECT_GE(list.GetRowCount() - rowsBefore, MAP_CELLS / CMemMapView::REFRESH_CHUNK_CELLS);

    // The progress counted up in the info bar, and went with the read.
    EXPECT_GE(progress.size(), 3);
    const QRegularExpression shape(QString("^Reading (\\d+) of %1 cells\\.\\.\\.$").arg(MAP_CELLS));
    int lastCount = -1;
    for (const QString& text : progress) {
        const QRegularExpressionMatch match = shape.match(text);
        ASSERT_TRUE(match.hasMatch()) << text.toStdString();
        EXPECT_GT(match.captured(1).toInt(), lastCount);
        lastCount = match.captured(1).toInt();
    }
    EXPECT_TRUE(followed.InfoBar()->ProgressText().isEmpty());
    EXPECT_FALSE(followed.InfoBar()->LineText().startsWith("Reading"));

    for (int r = 1; r <= EcuAddr::MAP_ROWS; ++r)
        for (int c = 1; c <= EcuAddr::MAP_COLUMNS; ++c)
            EXPECT_EQ(followed.GetListText(r, c), plain.GetListText(r, c)) << r << "," << c;

    // Every whole row of the log holds a value for each ticked parameter.
    std::ifstream in(list.GetLogPath().toStdString(), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t units = file.find("hh:mm:ss.sss");
    ASSERT_NE(units, std::string::npos) << file;
    int rows = 0;
    for (std::size_t pos = file.find("\r\n", units); pos != std::string::npos;) {
        const std::size_t next = file.find("\r\n", pos + 2);
        if (next == std::string::npos)
            break;
        const std::string row = file.substr(pos + 2, next - pos - 2);
        EXPECT_EQ(row.find(",,"), std::string::npos) << row;
        EXPECT_NE(row.back(), ',') << row;
        EXPECT_EQ(std::count(row.begin(), row.end(), ','), 3) << row;
        ++rows;
        pos = next;
    }
    EXPECT_GE(rows, MAP_CELLS / CMemMapView::REFRESH_CHUNK_CELLS);
}
