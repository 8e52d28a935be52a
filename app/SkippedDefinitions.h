// The start-up notice about definitions files that were skipped: one message
// with every reason, shown once at start, until the user ticks "Do not show
// again for these files".
#pragma once

#include <QStringList>

class QWidget;
struct DefinitionSources;

// Shows the notice when a file was skipped for a reason the user has not
// dismissed; nothing otherwise. Whether it was shown.
bool ShowSkippedDefinitions(QWidget* pOwner, const DefinitionSources& sources);

// The reasons as the settings remember them: each with the file's path.
QStringList SkippedDefinitionReasons(const DefinitionSources& sources);
