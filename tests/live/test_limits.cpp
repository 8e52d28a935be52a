// Where limits come from and in which order they win, the definitions keys
// that give them, and their shape in the unit system in force.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "definitions/DefinitionText.h"
#include "live/Limits.h"
#include "tests/support/EmbeddedDefinitions.h"

namespace {

// Units convert as value × scale + offset, so °C becomes °F as × 1.8 + 32. An indented line
// continues the parameter above it with limit keys: Coolant gets only warnHigh, Oil three of the
// four, and Battery Voltage none.
constexpr const char* LIMITS_TEXT = R"DEF(unit metricName="°C" imperialName="°F" offset=32 scale=1.8
unit metricName="V" imperialName="V" offset=0 scale=1
vehicle name="Limits Car" manufacturer="Subaru" protocol=4
module name="ECU"
parameter name="Coolant Temperature" address=0x10 decimals=0 offset=-50 scale=1 unit="°C"
  warnHigh=95
parameter name="Oil Temperature" address=0x11 decimals=0 offset=-50 scale=1 unit="°C"
  warnLow=40 warnHigh=130 dangerHigh=140
parameter name="Battery Voltage" address=0x12 decimals=1 scale=0.08 unit="V"
group name="Logging" members=0,1,2
)DEF";

// The Limits check makes out-of-order limits fail the read. The database is returned whatever
// happened; the caller looks at error.message, which stays empty on success.
DefinitionDatabase ReadText(const std::string& text, DefinitionTextError& error)
{
    DefinitionDatabase db;
    ReadDefinitionText(text, db, error, DefinitionTextCheck::Limits);
    return db;
}

TEST(Limits, EmbeddedDefaultsForTheObviousValues)
{
    ModuleDef& module = FirstEmbeddedModule();
    const ParameterDef* coolant = FindParameter(module, u"Coolant Temperature");
    const ParameterDef* knock = FindParameter(module, u"Knock Retard");
    const ParameterDef* battery = FindParameter(module, u"Battery Voltage");
    const ParameterDef* speed = FindParameter(module, u"Engine Speed");
    ASSERT_TRUE(coolant && knock && battery && speed);
    // ValueLimits runs warnLow, warnHigh, dangerLow, dangerHigh, as the battery's 12, 15, 11.5 and
    // 15.5 show. Engine Speed gets no default at all.
    EXPECT_EQ(ResolveLimits(*coolant, std::nullopt), (ValueLimits{std::nullopt, 100.0f, std::nullopt, 110.0f}));
    EXPECT_EQ(ResolveLimits(*knock, std::nullopt).warnHigh, 1.0f);
    EXPECT_EQ(ResolveLimits(*battery, std::nullopt), (ValueLimits{12.0f, 15.0f, 11.5f, 15.5f}));
    EXPECT_FALSE(ResolveLimits(*speed, std::nullopt).Any());
    // A wideband channel is known by its unit, whatever its input calls it.
    UnitDef afr{{0, 1, 0}, u"AFR", u"AFR"};
    // The name is no embedded parameter's, so only the unit can select the AFR defaults.
    ParameterDef channel;
    channel.name = u"LC-1 AFR";
    channel.unit = &afr;
    EXPECT_EQ(ResolveLimits(channel, std::nullopt).dangerHigh, 16.5f);
}

TEST(Limits, DefinitionKeysWinOverDefaultsAndUserEditsOverBoth)
{
    DefinitionTextError error;
    DefinitionDatabase db = ReadText(LIMITS_TEXT, error);
    ASSERT_EQ(error.message, "");
    ModuleDef& module = db.vehicles.front().modules.front();
    const ParameterDef& coolant = *FindParameter(module, u"Coolant Temperature");
    const ParameterDef& oil = *FindParameter(module, u"Oil Temperature");
    // The parsed limits hold only what the file wrote; defaults join only in ResolveLimits.
    EXPECT_EQ(coolant.limits, (ValueLimits{std::nullopt, 95.0f, std::nullopt, std::nullopt}));
    // The file's warning replaces the default one; the default danger stays.
    EXPECT_EQ(ResolveLimits(coolant, std::nullopt), (ValueLimits{std::nullopt, 95.0f, std::nullopt, 110.0f}));
    EXPECT_EQ(ResolveLimits(oil, std::nullopt), (ValueLimits{40.0f, 130.0f, std::nullopt, 140.0f}));
    // The user's edit is the whole set: a limit left out of it is gone.
    const ValueLimits edited{std::nullopt, std::nullopt, std::nullopt, 105.0f};
    // std::nullopt means no user edit and lets the file and the defaults through. Any ValueLimits,
    // even an empty one, is taken as it stands.
    EXPECT_EQ(ResolveLimits(coolant, edited), edited);
    EXPECT_FALSE(ResolveLimits(coolant, ValueLimits{}).Any());
}

TEST(Limits, KeysSurviveTheTextRoundTrip)
{
    DefinitionTextError error;
    DefinitionDatabase db = ReadText(LIMITS_TEXT, error);
    std::ostringstream out;
    WriteDefinitionText(out, db);
    // The writer puts the keys on an indented continuation line in the order warnLow, warnHigh,
    // dangerHigh. Reading that back must give equal limits.
    EXPECT_NE(out.str().find("  warnLow=40 warnHigh=130 dangerHigh=140\n"), std::string::npos) << out.str();
    DefinitionDatabase again = ReadText(out.str(), error);
    ASSERT_EQ(error.message, "");
    EXPECT_EQ(FindParameter(again.vehicles.front().modules.front(), u"Oil Temperature")->limits,
              FindParameter(db.vehicles.front().modules.front(), u"Oil Temperature")->limits);
}

TEST(Limits, DefinitionsCheckRefusesLimitsOutOfOrder)
{
    struct Case {
        const char* keys;
        const char* message;  // empty: accepted
    };
    const Case cases[] = {
        {"warnHigh=100 dangerHigh=110", ""},
        {"warnHigh=110 dangerHigh=110", ""},
        {"dangerLow=10 warnLow=10 warnHigh=20", ""},
        {"warnHigh=120 dangerHigh=110",
         "parameter 'Oil' has warnHigh=120 and dangerHigh=110; the limits run dangerLow <= warnLow < warnHigh <= "
         "dangerHigh"},
        {"warnLow=50 warnHigh=50", "parameter 'Oil' has warnLow=50 and warnHigh=50; the limits run"},
        {"dangerLow=60 dangerHigh=40", "parameter 'Oil' has dangerLow=60 and dangerHigh=40"},
        {"warnHigh=inf", "parameter 'Oil' has warnHigh=inf; a limit is a finite number"},
        {"warnHigh=hot", "field 'warnHigh' needs a number, not 'hot'"},
    };
    // Equal warning and danger limits pass, but equal warnLow and warnHigh fail, in line with
    // dangerLow <= warnLow < warnHigh <= dangerHigh. Infinity and non-numbers fail with their own
    // messages. Messages are checked as prefixes, through rfind at position 0.
    for (const Case& c : cases) {
        const std::string text = std::string("vehicle name=\"C\" manufacturer=\"M\" protocol=4\nmodule name=\"ECU\"\n"
                                             "parameter name=\"Oil\" address=0x10 scale=1 ") +
                                 c.keys + "\n";
        DefinitionTextError error;
        ReadText(text, error);
        if (*c.message == '\0')
            EXPECT_EQ(error.message, "") << c.keys;
        else
            EXPECT_EQ(error.message.rfind(c.message, 0), 0u) << c.keys << ": " << error.message;
    }
}

TEST(Limits, ShownInTheUnitSystemInForce)
{
    ModuleDef& module = FirstEmbeddedModule();
    const ParameterDef& coolant = *FindParameter(module, u"Coolant Temperature");
    const ParameterDef& knock = *FindParameter(module, u"Knock Retard");
    const ValueLimits limits = ResolveLimits(coolant, std::nullopt);

    // Coolant resolves to a warning at 100 and a danger at 110, so the list has two entries,
    // warning first, each with two percent of its value as hysteresis.
    const std::vector<AlarmLimit> metric = AlarmLimitsOf(coolant, limits, false);
    ASSERT_EQ(metric.size(), 2u);
    EXPECT_EQ(metric[0], (AlarmLimit{AlarmLevel::Warning, AlarmSide::Above, 100.0, 2.0}));
    EXPECT_EQ(metric[1].value, 110.0);
    EXPECT_NEAR(metric[1].hysteresis, 2.2, 1e-9);

    // 110 °C is 230 °F, and the 2.2 °C of hysteresis are 3.96 °F.
    const std::vector<AlarmLimit> imperial = AlarmLimitsOf(coolant, limits, true);
    // The value is converted with the unit's offset, but the hysteresis, being a difference, by
    // the scale alone.
    EXPECT_NEAR(imperial[1].value, 230.0, 1e-4);
    EXPECT_NEAR(imperial[1].hysteresis, 3.96, 1e-4);
    EXPECT_NEAR(ToMetricUnit(coolant, 230.0, true), 110.0, 1e-4);

    // At least one display step: knock retard shows whole degrees.
    EXPECT_EQ(MakeAlarmLimit(knock, AlarmLevel::Warning, AlarmSide::Above, 1.0, false).hysteresis, 1.0);
    // Two percent of 1.0 or of 0.0 is under one whole degree, so both limits get the 1.0 step.
    EXPECT_EQ(MakeAlarmLimit(knock, AlarmLevel::Warning, AlarmSide::Above, 0.0, false).hysteresis, 1.0);
}

}  // namespace
