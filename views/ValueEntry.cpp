/*
 * Parses typed text and fits it to a parameter, then uses a balloon on the editor to tell the user
 * when that fit is not exact. The result of FitEnteredText is what ShowValueFitBalloon takes.
 */
#include "views/ValueEntry.h"

#include <QLineEdit>
#include <QString>

#include "definitions/Definitions.h"
#include "views/BalloonTip.h"
#include "views/UiText.h"

TypedValue FitEnteredText(const ParameterDef& param, bool bImperial, const QString& strText)
{
    return FitTypedValue(param, ParseDecimal(strText.toStdU16String()), bImperial);
}

void ShowValueFitBalloon(QLineEdit& edit, const ParameterDef& param, bool bImperial, const TypedValue& typed)
{
    if (typed.fit == TypedValueFit::Exact)
        return;
    const ValueRange range = GetValueRange(param, bImperial);
    // Each number shown is formatted at the range's step and the parameter's decimals.
    auto told = [&](float value) { return QString::fromStdString(FormatStepValue(value, range.step, param.decimals)); };
    const QString strTitle = QString::fromLatin1(UiText::EDIT_BALLOON_TITLE);
    // Any fit other than Exact or OutOfRange is shown as the rounded value, with an information
    // icon instead of an error.
    if (typed.fit == TypedValueFit::OutOfRange)
        CBalloonTip::Show(&edit, strTitle,
                          QString::fromLatin1(UiText::VALUE_RANGE_FMT).arg(told(range.lowest), told(range.highest)),
                          CBalloonTip::IconError);
    else
        CBalloonTip::Show(&edit, strTitle, QString::fromLatin1(UiText::VALUE_ROUNDED_FMT).arg(told(typed.value)),
                          CBalloonTip::IconInformation);
}
