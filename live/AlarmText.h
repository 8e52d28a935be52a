// What an alarm says, in vorneth-cli's lines and the window's status bar and
// alarms file: numbers as the value's display shows them, texts in UTF-8.
#pragma once

#include <string>

#include "live/AlarmEngine.h"

// How a value is shown: name, decimals and unit label in the unit system in force.
struct AlarmValueFormat {
    std::string name;
    int decimals = 0;
    std::string unit;  // empty: none
};

// The value with its display decimals; a limit gets more digits when the
// decimals would change it (90.5 on a whole-degree value).
std::string AlarmNumberText(double value, int decimals);
std::string AlarmLimitText(const AlarmLimit& limit, int decimals);

// "alarm: Coolant Temperature 112 °C above 110" / "alarm cleared: Coolant Temperature 104 °C"
std::string AlarmLineText(const AlarmEvent& event, const AlarmValueFormat& format);
// "Coolant Temperature 112 °C: above the danger limit 110 °C"
std::string AlarmStatusText(const AlarmEvent& event, const AlarmValueFormat& format);
