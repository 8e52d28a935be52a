#include "views/ValueText.h"

#include "definitions/Definitions.h"

#include "auxinputs/AuxProtocol.h"

QString FormatValueText(float value, int decimals)
{
    return QString::fromStdString(FormatDecimal(value, decimals));
}

QString AuxChannelText(CAuxProtocol& input, int index, bool bImperial)
{
    const std::u16string status = input.GetChannelStatus(index);
    if (!status.empty())
        return QString::fromStdU16String(status);
    return FormatValueText(input.GetChannelValue(index, bImperial), input.GetChannel(index).decimals);
}
