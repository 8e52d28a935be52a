/*
 * Turns a value or a snapshot into the text that the views show.
 */
#include "views/ValueText.h"

#include "definitions/Definitions.h"
#include "live/ValueSnapshot.h"

QString FormatValueText(float value, int decimals)
{
    return QString::fromStdString(FormatDecimal(value, decimals));
}

QString SnapshotText(const ValueSnapshot& snapshot, int decimals)
{
    // A state word wins over any number the snapshot also holds.
    if (!snapshot.stateWord.empty())
        return QString::fromStdU16String(snapshot.stateWord);
    return snapshot.value ? FormatValueText(static_cast<float>(*snapshot.value), decimals) : QString();
}
