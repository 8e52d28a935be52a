// Help > Vehicle Definitions: every vehicle the program knows with where its
// definition comes from (embedded, or a definitions file), the definitions
// that another took the place of, every skipped file with its reason, and
// the folders that are searched.
#pragma once

#include <QDialog>

class DefinitionDatabase;

class CVehicleDefinitionsDlg : public QDialog {
    Q_OBJECT
public:
    CVehicleDefinitionsDlg(const DefinitionDatabase& database, QWidget* pOwner);
};

// Shows the dialog for the program's definitions (g_pDatabase), owned by pOwner.
void ShowVehicleDefinitions(QWidget* pOwner);
