#include "views/ValueText.h"

#include <cstdio>
#include <string>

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
