// What the live data list's reports share: the four parameters they poll,
// and the list with its file prompt answered with a path the report chose,
// as a user would in the save dialog.
#pragma once

#include <QString>

#include "definitions/Definitions.h"
#include "views/LogView.h"

inline const char* const REPORT_PARAMETER_NAMES[] = {"Engine Speed", "Vehicle Speed", "Coolant Temperature",
                                                     "TPS Voltage"};
inline constexpr int REPORT_PARAMETER_COUNT = 4;

// Ticks the report's parameters among the module's, as the list will show them.
inline void TickReportParameters(ModuleDef& module)
{
    for (const char* name : REPORT_PARAMETER_NAMES) {
        for (ParameterDef& p : module.parameters)
            p.logged = p.logged || p.name == QString::fromUtf8(name).toStdU16String();
    }
}

class CReportLogView : public CLogView {
public:
    QString strLogPath;

protected:
    bool PromptLogPath(QString& strPath) override
    {
        strPath = strLogPath;
        return true;
    }
};
