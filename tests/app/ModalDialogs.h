// Drives the modal dialogs that the program opens on its own, from inside
// their event loops.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QStringList>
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

// Answers every message box that opens while it lives with one button (OK
// where the box has not that one), and keeps their texts. A box that never
// comes leaves nothing waiting once it goes.
class CMessageBoxAnswer {
public:
    explicit CMessageBoxAnswer(QMessageBox::StandardButton answer) : m_answer(answer)
    {
        constexpr int POLL_MS = 10;
        m_timer.callOnTimeout([this] {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!pBox || !pBox->isVisible())
                return;
            m_texts << pBox->text();
            if (QAbstractButton* pButton = pBox->button(m_answer))
                pButton->click();
            else
                pBox->accept();
        });
        m_timer.start(POLL_MS);
    }
    const QStringList& Texts() const { return m_texts; }

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
    QStringList m_texts;
};
