/*
 * Builds the schema that maps each field of a row to a role, and reads a time field as seconds in
 * the dialect's time form. Add hands out value indices in field order and tracks where the main
 * time sits. It also tracks the width up to the last field that is not ignored, which Row uses to
 * judge a cut last line.
 */
#include "logfile/RowSchema.h"

#include "logfile/LogText.h"

RowSchema RowSchema::TimeThenValues(std::size_t valueCount)
{
    RowSchema schema;
    schema.Add({FieldRole::Time, 0});
    for (std::size_t i = 0; i < valueCount; ++i)
        schema.Add({FieldRole::Value, static_cast<std::uint32_t>(i)});
    return schema;
}

void RowSchema::Add(FieldRole role)
{
    // Value and ClockValue share one index sequence and the given index is replaced, so
    // TimeThenValues(2) puts values 0 and 1 in fields 1 and 2.
    if (role.kind == FieldRole::Value || role.kind == FieldRole::ClockValue)
        role.index = static_cast<std::uint32_t>(valueCount++);
    if (role.kind == FieldRole::Time && role.index == 0)
        mainTimeField = fields.size();
    fields.push_back(role);
    if (role.kind != FieldRole::Ignore)
        usedWidth = fields.size();
}

bool TimeFormat::Parse(std::string_view field, double& seconds) const
{
    switch (form) {
    case LogTimeForm::TimeOfDay:
        if (dateOrder == DateOrder::None)
            return ParseTimeOfDay(field, seconds);
        {
            std::int64_t day = 0;
            double secondsOfDay = 0.0;
            if (!ParseDateTime(field, dateOrder, day, secondsOfDay))
                return false;
            // Times with a date count from firstDay, so a row one day past it adds SECONDS_PER_DAY
            // to its seconds of day.
            seconds = static_cast<double>(day - firstDay) * SECONDS_PER_DAY + secondsOfDay;
            return true;
        }
    case LogTimeForm::Seconds:
    case LogTimeForm::Milliseconds: {
        int decimals = 0;
        if (!ParseNumber(field, decimalComma, seconds, decimals))
            return false;
        if (form == LogTimeForm::Milliseconds)
            seconds /= 1000.0;
        return true;
    }
    }
    return false;
}
