// The one freshness rule on a simulated tick clock: an ECU parameter lives for
// three of its sampling periods and at least a second, a wideband channel for
// five packet periods and at least half a second; ages right across the
// 32-bit tick's wrap; and a snapshot judged stale loses its number and word.
#include <gtest/gtest.h>

#include "live/FreshnessRule.h"
#include "live/ValueSnapshot.h"

namespace {

// One row holds the source, its sampling period (0 when none is known), the tick the value arrived
// at, the tick it is judged at, and the expected verdict.
struct FreshCase {
    const char* what;
    ValueSource source;
    std::uint32_t periodMs;
    std::uint32_t dwReceived;
    std::uint32_t dwNow;
    bool bFresh;
};

// T0 lies far from zero and from the wrap, so plain subtraction gives the age.
constexpr std::uint32_t T0 = 5'000'000;
constexpr std::uint32_t WRAP = 0xFFFF'FF00u;  // 256 ms before the tick count wraps

// The limit is the larger of the floor and the periods. A parameter gets max(1000, 3 × period):
// 333 ms gives 999, so the floor wins, while 800 ms gives 2400. A channel gets max(500, 5 ×
// period): 150 ms gives 750, while 14 or 82 ms stay on the floor. An age equal to the limit is
// still fresh and one more millisecond is not. A receive stamp 5 ticks after now counts as fresh.
const FreshCase CASES[] = {
    {"parameter, no period known: the floor", ValueSource::EcuParameter, 0, T0, T0 + 1000, true},
    {"parameter, no period known: past the floor", ValueSource::EcuParameter, 0, T0, T0 + 1001, false},
    {"parameter, fast cycle: still the floor", ValueSource::EcuParameter, 200, T0, T0 + 1000, true},
    {"parameter, fast cycle: past the floor", ValueSource::EcuParameter, 200, T0, T0 + 1001, false},
    {"parameter, 333 ms cycle: exactly the floor", ValueSource::EcuParameter, 333, T0, T0 + 1000, true},
    {"parameter, slow cycle: three periods", ValueSource::EcuParameter, 800, T0, T0 + 2400, true},
    {"parameter, slow cycle: past three periods", ValueSource::EcuParameter, 800, T0, T0 + 2401, false},
    {"parameter, received just now", ValueSource::EcuParameter, 800, T0, T0, true},
    {"parameter, stamped after the reader's time", ValueSource::EcuParameter, 0, T0 + 5, T0, true},
    {"parameter, across the wrap", ValueSource::EcuParameter, 0, WRAP, WRAP + 1000, true},
    {"parameter, across the wrap, stale", ValueSource::EcuParameter, 0, WRAP, WRAP + 1001, false},
    {"channel, ZT-2 packets: the floor", ValueSource::WidebandChannel, 14, T0, T0 + 500, true},
    {"channel, ZT-2 packets: past the floor", ValueSource::WidebandChannel, 14, T0, T0 + 501, false},
    {"channel, MTS polls: the floor", ValueSource::WidebandChannel, 82, T0, T0 + 500, true},
    {"channel, slow packets: five periods", ValueSource::WidebandChannel, 150, T0, T0 + 750, true},
    {"channel, slow packets: past five periods", ValueSource::WidebandChannel, 150, T0, T0 + 751, false},
    {"channel, across the wrap", ValueSource::WidebandChannel, 0, WRAP, WRAP + 500, true},
    {"channel, across the wrap, stale", ValueSource::WidebandChannel, 0, WRAP, WRAP + 501, false},
};

}  // namespace

TEST(FreshnessRule, TableOfCases)
{
    for (const FreshCase& c : CASES) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CFreshnessRule::IsFresh(c.source, c.periodMs, c.dwReceived, c.dwNow), c.bFresh);
        // The unsigned difference wraps before the cast. So WRAP + 1000 minus WRAP is 1000
        // although the later tick is numerically small, and T0 minus (T0 + 5) becomes -5. Both
        // functions must agree on every row.
        EXPECT_EQ(CFreshnessRule::IsAgeFresh(c.source, c.periodMs, static_cast<std::int32_t>(c.dwNow - c.dwReceived)),
                  c.bFresh);
    }
    EXPECT_EQ(CFreshnessRule::LimitMs(ValueSource::EcuParameter, 0), 1000u);
    EXPECT_EQ(CFreshnessRule::LimitMs(ValueSource::EcuParameter, 500), 1500u);
    EXPECT_EQ(CFreshnessRule::LimitMs(ValueSource::WidebandChannel, 0), 500u);
    EXPECT_EQ(CFreshnessRule::LimitMs(ValueSource::WidebandChannel, 200), 1000u);
}

TEST(ValueSnapshot, JudgedStaleItLosesItsValueAndWordButKeepsItsTime)
{
    ValueSnapshot snapshot;
    snapshot.value = 14.7;
    snapshot.stateWord = u"";
    snapshot.unit = u"AFR";
    snapshot.dwReceived = T0;
    snapshot.bReceived = true;

    // 14 ms packets leave the channel on its 500 ms floor, so an age of 500 is the last fresh one.
    snapshot.Judge(ValueSource::WidebandChannel, 14, T0 + 500);
    EXPECT_TRUE(snapshot.bFresh);
    EXPECT_EQ(snapshot.value, 14.7);

    snapshot.Judge(ValueSource::WidebandChannel, 14, T0 + 501);
    EXPECT_FALSE(snapshot.bFresh);
    EXPECT_FALSE(snapshot.value) << "no number, never the old one or 0";
    EXPECT_EQ(snapshot.unit, u"AFR");
    EXPECT_EQ(snapshot.dwReceived, T0) << "how old it is can still be told";

    ValueSnapshot heating;
    heating.stateWord = u"Heating";
    heating.dwReceived = T0;
    heating.bReceived = true;
    // An age of 100 is inside the 500 ms floor (5 × 82 is only 410), so the word survives.
    heating.Judge(ValueSource::WidebandChannel, 82, T0 + 100);
    EXPECT_TRUE(heating.bFresh);
    EXPECT_EQ(heating.stateWord, u"Heating");
    heating.Judge(ValueSource::WidebandChannel, 82, T0 + 501);
    EXPECT_EQ(heating.stateWord, u"") << "a stale word is not shown either";

    ValueSnapshot never;
    // With bReceived false, the age alone cannot make it fresh.
    never.Judge(ValueSource::EcuParameter, 0, 0);
    EXPECT_FALSE(never.bFresh) << "nothing received is never fresh, even at tick 0";
}
