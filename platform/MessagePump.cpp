/*
 * Each time the queue's wake descriptor turns readable, the notifier calls DispatchMessages on
 * this object's thread.
 */
#include "platform/MessagePump.h"

#include <QSocketNotifier>

#include "platform/Window.h"

CMessagePump::CMessagePump(QObject* parent)
    : QObject(parent),
      m_pNotifier(new QSocketNotifier(MessageWakeDescriptor(), QSocketNotifier::Read, this))
{
    connect(m_pNotifier, &QSocketNotifier::activated, this, [] { DispatchMessages(); });
}
