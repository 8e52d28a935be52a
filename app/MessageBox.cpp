/*
 * Both functions block in a modal QMessageBox parented to the given window until it closes.
 */
#include "app/MessageBox.h"

#include <QMessageBox>
#include <QString>

bool AskYesNo(QWidget* pOwner, const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, pOwner);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Any close other than Yes returns false.
    return box.exec() == QMessageBox::Yes;
}

void ShowMessageBox(QWidget* pOwner, const QString& text, const QString& caption)
{
    // No icon here, unlike the question box.
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, pOwner);
    box.exec();
}
