// The alarm engine on sequences of samples in simulated time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "live/AlarmEngine.h"

namespace {

// One sample: a value (none: a state word or nothing read), fresh or not,
// at a time in ms.
struct Step {
    std::optional<double> value;
    bool bFresh;
    std::int64_t t;
};

// V is a fresh number; Stale carries a number with the fresh flag off, so whatever the engine does
// with it rests on the flag; None is fresh but has no number.
Step V(double value, std::int64_t t) { return {value, true, t}; }
Step Stale(double value, std::int64_t t) { return {value, false, t}; }
Step None(std::int64_t t) { return {std::nullopt, true, t}; }

// The fourth field is the hysteresis, two percent of the limit in all three (2.0 of 100, 2.2 of
// 110, 0.24 of 12). The cases below expect an Above limit to start its clearing hold once the
// value is at or below limit minus hysteresis, 107.8 for the danger one.
const AlarmLimit WARN_HIGH_100{AlarmLevel::Warning, AlarmSide::Above, 100.0, 2.0};
const AlarmLimit DANGER_HIGH_110{AlarmLevel::Danger, AlarmSide::Above, 110.0, 2.2};
const AlarmLimit WARN_LOW_12{AlarmLevel::Warning, AlarmSide::Below, 12.0, 0.24};

struct Case {
    const char* what;
    std::vector<AlarmLimit> limits;
    int decimals;
    std::vector<Step> steps;
    // "raised 110 @t" / "cleared 110 @t", with the value that did it.
    std::vector<std::string> expected;
};

// %g prints 110.1 as it is and 110.0 as 110. The event's value is the one the engine judged,
// rounded to the case's decimals, as the display-precision case shows.
std::string Describe(const AlarmEvent& e)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s %g at %g @%lld", e.kind == AlarmEvent::Kind::Raised ? "raised" : "cleared",
                  e.limit.value, e.value, static_cast<long long>(e.timeMs));
    return text;
}

class AlarmSequence : public ::testing::TestWithParam<Case> {};

TEST_P(AlarmSequence, RaisesOnceAndClearsAfterTheHold)
{
    const Case& c = GetParam();
    CAlarmEngine engine;
    engine.SetLimits("X", c.limits, c.decimals);
    std::vector<std::string> events;
    for (const Step& s : c.steps) {
        // Each sample goes in as name, optional value, fresh flag and time. OnSample returns every
        // event that sample caused, possibly several, and the two-ended band expects the clear
        // before the raise.
        for (const AlarmEvent& e : engine.OnSample({"X", s.value, s.bFresh, s.t}))
            events.push_back(Describe(e));
    }
    EXPECT_EQ(events, c.expected) << c.what;
}

// A sample equal to the limit raises it (100 at 100, 12.0 at 100). In the third case the hold
// starts with 107.8 at 200; 1199 is only 999 ms in, so the clear comes at 1200. In the gap case
// the stale sample at 600, and the None at 1300, each leave the hold to start again at the next
// fresh value. So the hold runs from 1400 and clears at 2400, not at 1100 or 2300.
INSTANTIATE_TEST_SUITE_P(
    Table, AlarmSequence,
    ::testing::Values(
        Case{"rising into the danger band raises the warning, then the danger, once each",
             {WARN_HIGH_100, DANGER_HIGH_110}, 0,
             {V(95, 0), V(100, 100), V(104, 200), V(110, 300), V(112, 400), V(115, 500)},
             {"raised 100 at 100 @100", "raised 110 at 110 @300"}},
        Case{"a jump straight into the danger band raises both",
             {WARN_HIGH_100, DANGER_HIGH_110}, 0, {V(90, 0), V(112, 100)},
             {"raised 100 at 112 @100", "raised 110 at 112 @100"}},
        Case{"falling back clears only after a second back past the hysteresis",
             {DANGER_HIGH_110}, 1,
             {V(112, 0), V(108.0, 100), V(107.8, 200), V(107.5, 700), V(107.0, 1199), V(106.0, 1200)},
             {"raised 110 at 112 @0", "cleared 110 at 106 @1200"}},
        Case{"a value that returns within the hold restarts it",
             {DANGER_HIGH_110}, 0,
             {V(112, 0), V(100, 100), V(109, 900), V(100, 1000), V(100, 1999), V(100, 2000)},
             {"raised 110 at 112 @0", "cleared 110 at 100 @2000"}},
        Case{"dithering around the limit never flaps",
             {DANGER_HIGH_110}, 1,
             {V(109.9, 0), V(110.1, 100), V(109.9, 200), V(110.1, 300), V(109.0, 1500), V(110.2, 2600),
              V(108.5, 3700)},
             {"raised 110 at 110.1 @100"}},
        Case{"judged at display precision: 109.6 shown as 110 is in the band",
             {DANGER_HIGH_110}, 0, {V(109.4, 0), V(109.6, 100)}, {"raised 110 at 110 @100"}},
        Case{"stale samples raise nothing",
             {DANGER_HIGH_110}, 0, {Stale(130, 0), None(100), V(100, 200)}, {}},
        Case{"stale samples clear nothing, and a gap restarts the hold",
             {DANGER_HIGH_110}, 0,
             {V(120, 0), V(100, 100), Stale(100, 600), V(100, 1200), None(1300), V(100, 1400), V(100, 2300),
              V(100, 2400)},
             {"raised 110 at 120 @0", "cleared 110 at 100 @2400"}},
        Case{"a value that stays in the band after a gap is not raised again",
             {DANGER_HIGH_110}, 0, {V(120, 0), Stale(120, 5000), V(121, 9000)}, {"raised 110 at 120 @0"}},
        Case{"a band with both ends: low and high alarms of one value",
             {WARN_LOW_12, {AlarmLevel::Warning, AlarmSide::Above, 15.0, 0.3}}, 1,
             {V(13.5, 0), V(11.9, 100), V(12.3, 200), V(15.1, 1200), V(15.0, 1300), V(14.6, 2300), V(14.6, 3300)},
             {"raised 12 at 11.9 @100", "cleared 12 at 15.1 @1200", "raised 15 at 15.1 @1200",
              "cleared 15 at 14.6 @3300"}},
        Case{"falling into a low band and back",
             {WARN_LOW_12}, 1, {V(12.5, 0), V(12.0, 100), V(12.2, 200), V(12.2, 1200), V(12.3, 1300), V(12.4, 2300)},
             {"raised 12 at 12 @100", "cleared 12 at 12.4 @2300"}},
        Case{"raised again after it has cleared",
             {DANGER_HIGH_110}, 0, {V(111, 0), V(100, 100), V(100, 1100), V(111, 1200)},
             {"raised 110 at 111 @0", "cleared 110 at 100 @1100", "raised 110 at 111 @1200"}}));

// A name without limits is no error: its sample yields no events and no active alarm, whatever its
// value.
TEST(AlarmEngine, ValuesWithoutLimitsAreIgnored)
{
    CAlarmEngine engine;
    engine.SetLimits("Coolant", {DANGER_HIGH_110}, 0);
    EXPECT_TRUE(engine.OnSample({"Engine Speed", 9000.0, true, 0}).empty());
    EXPECT_TRUE(engine.ActiveAlarms().empty());
}

// 112 at 0 raises both limits. 113 at 100 raises nothing new but updates the active danger alarm's
// value. ActiveAlarms lists the warning before the danger. 90 at 200 starts the hold for both, and
// both clear at 1200.
TEST(AlarmEngine, ActiveAlarmsAndAcknowledge)
{
    CAlarmEngine engine;
    engine.SetLimits("Coolant", {WARN_HIGH_100, DANGER_HIGH_110}, 0);
    engine.OnSample({"Coolant", 112.0, true, 0});
    engine.OnSample({"Coolant", 113.0, true, 100});
    engine.Acknowledge();
    const std::vector<CAlarmEngine::Active> active = engine.ActiveAlarms();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].limit, WARN_HIGH_100);
    EXPECT_FALSE(active[0].bAcknowledged) << "only danger alarms are silenced";
    EXPECT_TRUE(active[1].bAcknowledged);
    EXPECT_EQ(active[1].value, 113.0);
    // Clearing ends the silence: the next time it is raised it sounds again.
    engine.OnSample({"Coolant", 90.0, true, 200});
    engine.OnSample({"Coolant", 90.0, true, 1200});
    EXPECT_TRUE(engine.ActiveAlarms().empty());
    engine.OnSample({"Coolant", 115.0, true, 1300});
    EXPECT_FALSE(engine.ActiveAlarms().back().bAcknowledged);
}

// Replacing a name's limits drops its active alarms, so the same 112 is judged afresh and raises
// the new warning once. An empty list leaves the name without limits.
TEST(AlarmEngine, NewLimitsReplaceTheOldAndTheirAlarms)
{
    CAlarmEngine engine;
    engine.SetLimits("Coolant", {DANGER_HIGH_110}, 0);
    engine.OnSample({"Coolant", 112.0, true, 0});
    engine.SetLimits("Coolant", {WARN_HIGH_100}, 0);
    EXPECT_TRUE(engine.ActiveAlarms().empty());
    EXPECT_EQ(engine.OnSample({"Coolant", 112.0, true, 100}).size(), 1u);
    engine.SetLimits("Coolant", {}, 0);
    EXPECT_FALSE(engine.HasLimits("Coolant"));
}

}  // namespace
