// Delivers posted notifications inside a Qt event loop: the queue's wake
// descriptor is watched by a socket notifier on the GUI thread.
#pragma once

#include <QObject>

class QSocketNotifier;

class CMessagePump : public QObject {
    Q_OBJECT
public:
    explicit CMessagePump(QObject* parent = nullptr);

private:
    QSocketNotifier* m_pNotifier;
};
