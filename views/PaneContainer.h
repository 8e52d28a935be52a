// A titled pane: a title bar with an optional close button above one client
// window. Other children may sit in the pane hidden; the client is the one
// that fills it.
#pragma once

#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

class CPaneContainer : public QWidget {
    Q_OBJECT
public:
    CPaneContainer(const QString& title, bool bCloseButton, QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    QString GetTitle() const;
    // Puts the client into the pane (once) and makes it the one that fills it.
    void SetClient(QWidget* pClient);
    QWidget* GetClient() const { return m_pClient; }
    bool HasCloseButton() const;
    // The height the title bar takes above the client.
    int TitleBarHeight() const;

signals:
    // The close button was pressed; the owner decides what closing means.
    void closeRequested(CPaneContainer* pPane);

private:
    QLabel* m_pTitle;
    QToolButton* m_pClose = nullptr;
    QVBoxLayout* m_pLayout;
    QWidget* m_pClient = nullptr;
};
