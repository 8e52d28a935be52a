// What the log viewer shows while a log is read: the file's name, a
// progress bar and Cancel, in the window's status bar.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class CLogLoadBar : public QWidget {
    Q_OBJECT
public:
    explicit CLogLoadBar(QWidget* pParent = nullptr);

    void Start(const QString& fileName);
    // share: 0 to 1
    void SetProgress(double share);
    QPushButton* CancelButton() const { return m_pCancel; }

signals:
    void CancelClicked();

private:
    QLabel* m_pLabel;
    QProgressBar* m_pBar;
    QPushButton* m_pCancel;
};
