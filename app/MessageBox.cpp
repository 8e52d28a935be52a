#include "app/MessageBox.h"

#include <QMessageBox>
#include <QString>

void ShowMessageBox(QWidget* pOwner, const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, pOwner);
    box.exec();
}
