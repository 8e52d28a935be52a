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
