// Runs the Qt event loop (and with it the posted protocol notifications)
// until a condition holds or a time limit has passed.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

// Checks done() every checkMs; true when it held before limitMs ran out.
template <typename Done>
bool WaitForCondition(Done done, int limitMs, int checkMs = 10)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(checkMs);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Runs the event loop until a marker timer started now, ms away, has fired.
// A thread's timers fire in the order they fall due, so every timer due
// before the marker has had its turn by then, however late a loaded machine
// runs them: a check that nothing happened means something afterwards.
// False when the marker did not come within limitMs (a stuck loop).
inline bool RunEventLoopPast(int ms, int limitMs = 60000)
{
    bool bArrived = false;
    QEventLoop loop;
    QTimer marker;
    marker.setSingleShot(true);
    marker.setTimerType(Qt::PreciseTimer);  // never earlier than asked
    QObject::connect(&marker, &QTimer::timeout, &loop, [&] {
        bArrived = true;
        loop.quit();
    });
    marker.start(ms);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return bArrived;
}
