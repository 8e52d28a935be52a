// Channels > New Computed Channel...: a name, a unit, the digits shown and an
// expression over the log's channels, with the first values it gives and its
// error as it is typed. OK only while the expression works on the log.
#pragma once

#include <QDialog>

#include "logfile/ComputedChannel.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class CComputedChannelDlg : public QDialog {
    Q_OBJECT
public:
    // Rows of the log the preview computes over: enough for its first
    // values, few enough to follow every key.
    static constexpr std::size_t PREVIEW_ROWS = 500;
    // Values the preview shows.
    static constexpr std::size_t PREVIEW_VALUES = 8;

    explicit CComputedChannelDlg(const LogData& log, QWidget* pParent = nullptr);

    ComputedChannelDef Definition() const;
    // Whether the user wants the channel kept in the library for other logs.
    bool KeepInLibrary() const;

    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* UnitEdit() const { return m_pUnit; }
    QSpinBox* DecimalsBox() const { return m_pDecimals; }
    QLineEdit* ExpressionEdit() const { return m_pExpression; }
    QCheckBox* KeepBox() const { return m_pKeep; }
    QLabel* Preview() const { return m_pPreview; }
    QLabel* ErrorLabel() const { return m_pError; }
    QDialogButtonBox* Buttons() const { return m_pButtons; }

private:
    void UpdatePreview();

    LogData m_head;  // the log's first rows, for the preview
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pUnit = nullptr;
    QSpinBox* m_pDecimals = nullptr;
    QLineEdit* m_pExpression = nullptr;
    QCheckBox* m_pKeep = nullptr;
    QLabel* m_pPreview = nullptr;
    QLabel* m_pError = nullptr;
    QDialogButtonBox* m_pButtons = nullptr;
};
