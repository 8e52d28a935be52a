// The live data list for the reports: its file prompt answered with a path
// the report chose, as a user would in the save dialog.
#pragma once

#include <QString>

#include "views/LogView.h"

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
