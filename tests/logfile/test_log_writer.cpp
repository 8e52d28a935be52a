// The log writer's bytes: header blocks, row starts, fields held until a
// flush, short rows ended before the next, and what counts as whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logfile/LogWriter.h"

namespace {

class LogWriterTest : public ::testing::Test {
protected:
    std::vector<std::string> pieces;
    bool bSinkFails = false;
    CLogWriter writer{[this](std::string_view piece) {
        if (bSinkFails)
            return false;
        pieces.emplace_back(piece);
        return true;
    }};

    std::string All() const
    {
        std::string all;
        for (const std::string& piece : pieces)
            all += piece;
        return all;
    }
};

TEST_F(LogWriterTest, HeaderBlockNamesQuotedAndUnitsInTheCodePage)
{
    ASSERT_TRUE(writer.WriteHeader({{u"Engine Speed", u"RPM"}, {u"Say \"hi\"", std::nullopt}, {u"Coolant", u"°C"}}));
    ASSERT_EQ(pieces.size(), 1u);  // one write, the names and the units together
    EXPECT_EQ(pieces[0], "\r\n\r\nTime,\"Engine Speed\",\"Say \"hi\"\",\"Coolant\"\r\n"
                         "hh:mm:ss.sss,\"RPM\",,\"\xB0"
                         "C\"");
    EXPECT_EQ(writer.WholeBytes(), writer.BytesWritten());
}

TEST_F(LogWriterTest, TimeOfDayField)
{
    struct Case {
        LogTimeOfDay time;
        const char* text;
    };
    for (const Case& c : {Case{{0, 5, 3, 7}, "\r\n 0:05:03.007"}, Case{{9, 41, 7, 250}, "\r\n 9:41:07.250"},
                          Case{{23, 59, 59, 999}, "\r\n23:59:59.999"}})
        EXPECT_EQ(CLogWriter::RowStart(c.time), c.text);
}

// A row reaches the sink with its first value, then field by field; it is
// whole, and counted, once every column has its field.
TEST_F(LogWriterTest, RowGrowsFieldByFieldAndIsWholeWithItsLastField)
{
    writer.WriteHeader({{u"A"}, {u"B"}, {u"C"}});
    pieces.clear();
    const long long header = writer.BytesWritten();
    writer.BeginRow({9, 41, 7, 250});
    writer.AddField("14.7");
    writer.AddField("2500");
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(pieces, (std::vector<std::string>{"\r\n 9:41:07.250,14.7,2500"}));
    EXPECT_FALSE(writer.IsRowWhole());
    EXPECT_EQ(writer.WholeBytes(), header);
    EXPECT_EQ(writer.WholeRows(), 0);

    writer.AddField("");  // a value that was not there: an empty field
    ASSERT_TRUE(writer.Flush());
    EXPECT_TRUE(writer.IsRowWhole());
    EXPECT_EQ(writer.WholeRows(), 1);
    EXPECT_EQ(writer.WholeBytes(), writer.BytesWritten());
    writer.AddField("99");  // a row never gets more fields than its header
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(All(), "\r\n 9:41:07.250,14.7,2500,");
}

TEST_F(LogWriterTest, ShortRowIsEndedBeforeTheNextRowButNotBeforeAHeader)
{
    writer.WriteHeader({{u"A"}, {u"B"}});
    pieces.clear();
    writer.BeginRow({10, 0, 0, 0});
    writer.AddField("1");
    writer.Flush();
    writer.BeginRow({10, 0, 0, 250});  // the link came back: a new cycle
    writer.AddField("3");
    writer.AddField("4");
    writer.Flush();
    EXPECT_EQ(All(), "\r\n10:00:00.000,1,\r\n10:00:00.250,3,4");
    EXPECT_EQ(writer.WholeRows(), 2);

    writer.BeginRow({10, 0, 0, 500});
    writer.AddField("5");
    writer.Flush();
    writer.WriteHeader({{u"A"}});  // the selection changed in mid-row
    EXPECT_EQ(All(), "\r\n10:00:00.000,1,\r\n10:00:00.250,3,4\r\n10:00:00.500,5\r\n\r\nTime,\"A\"\r\nhh:mm:ss.sss,");
    EXPECT_EQ(writer.WholeRows(), 2);
    EXPECT_EQ(writer.WholeBytes(), writer.BytesWritten());
}

TEST_F(LogWriterTest, FailedPieceLeavesTheWholeBytesWhereTheyWere)
{
    writer.WriteHeader({{u"A"}, {u"B"}});
    writer.BeginRow({10, 0, 0, 0});
    writer.AddField("1");
    writer.AddField("2");
    writer.Flush();
    const long long whole = writer.WholeBytes();
    writer.BeginRow({10, 0, 0, 250});
    writer.AddField("3");
    bSinkFails = true;
    EXPECT_FALSE(writer.Flush());
    EXPECT_EQ(writer.WholeBytes(), whole);
    EXPECT_EQ(writer.BytesWritten(), whole);
    EXPECT_EQ(writer.WholeRows(), 1);
}

}  // namespace
