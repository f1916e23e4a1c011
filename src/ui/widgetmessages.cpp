/*
 * Puts texts and yes/no questions before the user in modal boxes over the active window, each call
 * returning once its box is closed.
 */
#include "ui/widgetmessages.h"

#include <QApplication>
#include <QMessageBox>

void WidgetMessages::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, kProgramCaption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool WidgetMessages::ask(const QString &text)
{
    return QMessageBox::question(QApplication::activeWindow(), kProgramCaption, text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}
