// The log viewer's map table on the offscreen platform: a log binned on the
// axes of the first vehicle's knock count map or on typed breakpoints, the
// statistic and filter chosen, faded cells, hover figures and the export.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "logfile/LogSampleSource.h"
#include "tests/logfile/LogFixtures.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "views/HeatLegend.h"
#include "views/LogViewerWindow.h"
#include "views/MapTableWindow.h"

using namespace LogFixtures;

namespace {

// Engine Load and Engine Speed around the cells of the knock count map
// (rows 44, 46, ...; columns 1075, 1150, ...), Knock Retard in the cells:
//   row 44 / column 1075: 0, 2, 4 (mean 2), one row at exactly the 44/46
//   boundary 45 and 1112.5 (row 46, column 1150), Knock Retard 6;
//   load 120 and speed 9000 fall in the last cells: Knock Retard 1.
//   A row without Engine Load is skipped.
std::string KnockLog()
{
    return Block(R"(,"Engine Load","Engine Speed","Knock Retard","Coolant Temperature")",
                 ",\"%\",\"RPM\",\"\xB0" "BTDC\",\"\xB0" "C\"") +
           Row("10:00:00.000,44.0,1075,0,85") + Row("10:00:00.250,43.0,1100,2,85") +
           Row("10:00:00.500,44.9,1112,4,70") + Row("10:00:00.750,45.0,1112.5,6,90") +
           Row("10:00:01.000,120,9000,1,95") + Row("10:00:01.250,,1500,9,95");
}

class MapTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pSource = std::make_unique<CLogSampleSource>(ParseOk(KnockLog()));
        m_pWindow = std::make_unique<CMapTableWindow>([this] { return m_pSource.get(); }, &EmbeddedDatabase());
    }

    int MapIndex(const QString& name) const { return m_pWindow->AxesChoice()->findText(name, Qt::MatchStartsWith); }
    QString Cell(int row, int col) const { return m_pWindow->Grid()->GetListText(row + 1, col + 1); }

    std::unique_ptr<CLogSampleSource> m_pSource;
    std::unique_ptr<CMapTableWindow> m_pWindow;
};

}  // namespace

TEST_F(MapTableTest, BinsOnTheMapsAxesWithTheMean)
{
    const int knock = MapIndex("Memory - Knock Counts");
    ASSERT_GT(knock, 0);
    m_pWindow->AxesChoice()->setCurrentIndex(knock);
    m_pWindow->ValueChannel()->setCurrentIndex(m_pWindow->ValueChannel()->findText("Knock Retard (\xC2\xB0" "BTDC)"));
    EXPECT_EQ(Cell(0, 0), "2.00") << m_pWindow->StatusText().toStdString();
    EXPECT_EQ(Cell(1, 1), "6.00");
    EXPECT_EQ(Cell(10, 15), "1.00");
    EXPECT_EQ(Cell(0, 1), "");
}
