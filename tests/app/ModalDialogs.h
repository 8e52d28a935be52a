// Drives the modal dialogs that the program opens on its own, from inside
// their event loops.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

// Runs action on the next modal dialog that opens; gives up after the bound.
inline void OnNextModal(std::function<void(QDialog*)> action)
{
    constexpr int POLL_MS = 10;
    constexpr int BOUND_MS = 5000;
    auto* pTimer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(pTimer, &QTimer::timeout, [=] {
        *waited += POLL_MS;
        auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (pDialog || *waited > BOUND_MS) {
            pTimer->stop();
            pTimer->deleteLater();
            if (pDialog)
                action(pDialog);
        }
    });
    pTimer->start(POLL_MS);
}
