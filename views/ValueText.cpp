#include "views/ValueText.h"

#include "definitions/Definitions.h"

#include "auxinputs/AuxProtocol.h"

QString FormatValueText(float value, int decimals)
{
    return QString::fromStdString(FormatDecimal(value, decimals));
}

QString AuxChannelText(const AuxChannelReading& reading, int decimals)
{
    if (!reading.status.empty())
        return QString::fromStdU16String(reading.status);
    return reading.value ? FormatValueText(*reading.value, decimals) : QString();
}
