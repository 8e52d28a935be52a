/*
 * Checks BuildCommDCB, which parses a mode string of key=value pairs into a DCB. Parsed cases
 * start from Base and check the four fields a string may set; failing cases check that a refused
 * string leaves all four as Base had them.
 */
#include <gtest/gtest.h>

#include "serial/COBDPort.h"

namespace {

// The base values are chosen so that any key a string leaves out shows up as one of these values
// after parsing.
DCB Base()
{
    DCB dcb;
    dcb.BaudRate = 9600;
    dcb.ByteSize = 7;
    dcb.Parity = 'O';
    dcb.StopBits = 2;
    return dcb;
}

// One row: the mode string and the four fields expected after parsing it over Base.
struct ParsedCase {
    const char* mode;
    std::uint32_t baud;
    int data;
    char parity;
    int stop;
};

class ModeStringParses : public testing::TestWithParam<ParsedCase> {};

TEST_P(ModeStringParses, AppliesNamedKeysOverTheBase)
{
    const ParsedCase& c = GetParam();
    DCB dcb = Base();
    // ASSERT stops the test, because after a failed parse there is nothing meaningful to compare.
    ASSERT_TRUE(BuildCommDCB(c.mode, dcb)) << c.mode;
    EXPECT_EQ(dcb.BaudRate, c.baud);
    EXPECT_EQ(dcb.ByteSize, c.data);
    EXPECT_EQ(dcb.Parity, c.parity);
    EXPECT_EQ(dcb.StopBits, c.stop);
}

// 4294967295 is the largest value a std::uint32_t holds and is accepted, while the failing list
// refuses 4294967296, one above it.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeStringParses,
    testing::Values(ParsedCase{"baud=1953 parity=E data=8 stop=1", 1953, 8, 'E', 1},
                    ParsedCase{"baud=9600 parity=N data=8 stop=1", 9600, 8, 'N', 1},
                    // keys the string does not name keep the port's values
                    ParsedCase{"baud=1953", 1953, 7, 'O', 2},
                    ParsedCase{"parity=n", 9600, 7, 'N', 2},
                    // any letter case, any blanks between pairs, last one wins
                    ParsedCase{"  BAUD=19200\tParity=e   DATA=5 Stop=2 ", 19200, 5, 'E', 2},
                    ParsedCase{"baud=300 baud=4800", 4800, 7, 'O', 2},
                    ParsedCase{"parity=m", 9600, 7, 'M', 2},
                    ParsedCase{"parity=S", 9600, 7, 'S', 2},
                    ParsedCase{"baud=4294967295", 4294967295u, 7, 'O', 2}));

class ModeStringFails : public testing::TestWithParam<const char*> {};

TEST_P(ModeStringFails, LeavesTheSettingsUntouched)
{
    // The same Base, so the untouched fields can be checked against the literals below.
    DCB dcb = Base();
    EXPECT_FALSE(BuildCommDCB(GetParam(), dcb)) << GetParam();
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.Parity, 'O');
    EXPECT_EQ(dcb.StopBits, 2);
}

// The refused forms are: a key with no value, zero, a negative rate, junk inside a number, rates
// past 32 bits, unknown parity letters or words, data=4 and data=9, stop bits other than 1 or 2,
// unknown keys, and blanks around '='.
INSTANTIATE_TEST_SUITE_P(Modes, ModeStringFails,
                         testing::Values("", "   ", "baud", "=1953", "baud=", "baud=0", "baud=-1953",
                                         "baud=19x53", "baud=4294967296", "baud=99999999999",
                                         "parity=X", "parity=even", "parity=", "data=4", "data=9",
                                         "data=eight", "stop=0", "stop=3", "stop=1.5", "speed=9600",
                                         "baud = 1953",
                                         // one bad pair spoils the good ones before it
                                         "baud=1953 parity=E data=8 stop=1 xon=on",
                                         "baud=1953 parity=Q"));

}  // namespace
