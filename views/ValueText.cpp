#include "views/ValueText.h"

#include "definitions/Definitions.h"

QString FormatValueText(float value, int decimals)
{
    return QString::fromStdString(FormatDecimal(value, decimals));
}
