#include "views/ValueText.h"

#include <cstdio>
#include <string>

#include "auxinputs/AuxProtocol.h"

QString FormatValueText(float value, int decimals)
{
    // "%.*f" is the "%%.%df" template filled with the decimals; a negative
    // count is defined by printf (as if none were given).
    const double widened = value;
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, widened);
    if (length <= 0)
        return QString();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", decimals, widened);
    text.resize(static_cast<std::size_t>(length));
    return QString::fromLatin1(text.data(), length);
}

QString AuxChannelText(CAuxProtocol& input, int index, bool bImperial)
{
    const std::u16string status = input.GetChannelStatus(index);
    if (!status.empty())
        return QString::fromStdU16String(status);
    return FormatValueText(input.GetChannelValue(index, bImperial), input.GetChannel(index).decimals);
}
