/*
 * Lets the user edit the printout header as plain text in a modal dialog. The constructor builds
 * the window and loads the stored text, turning its line ends into the single LF the text box
 * works with; save hands the box's text to the database and closes. The close button leaves by
 * reject and writes nothing, so edits not saved are dropped with the dialog.
 */
#include "ui/printheaderdialog.h"

#include "db/datamodule.h"
#include "db/printoutheader.h"
#include "ui/pictures.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

// CustomizeWindowHint turns the default window decorations off, so the title and the close button
// have to be asked for by name.
PrintHeaderDialog::PrintHeaderDialog(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("printHeaderDialog"));
    setWindowTitle(QStringLiteral("Конфигурация рапорта"));
    resize(583, 402);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new QFrame(this);
    top->setFrameShape(QFrame::StyledPanel);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(12, 8, 12, 8);
    auto *label = new QLabel(QStringLiteral("Верхний колонтитул"), top);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    topLayout->addWidget(label);
    layout->addWidget(top);

    m_headerEdit = new QPlainTextEdit(this);
    m_headerEdit->setObjectName(QStringLiteral("headerEdit"));
    m_headerEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    label->setBuddy(m_headerEdit);
    layout->addWidget(m_headerEdit, 1);

    auto *bottom = new QFrame(this);
    bottom->setFrameShape(QFrame::StyledPanel);
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(8, 6, 8, 6);
    m_saveButton = dialogPictureButton(bottom, QStringLiteral("saveButton"), QStringLiteral("save"));
    m_saveButton->setToolTip(QStringLiteral("Сохрани"));
    m_closeButton = dialogPictureButton(bottom, QStringLiteral("closeButton"), QStringLiteral("cancel"));
    m_closeButton->setToolTip(QStringLiteral("Закрой"));
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_closeButton);
    buttons->addStretch();
    layout->addWidget(bottom);

    connect(m_saveButton, &QToolButton::clicked, this, &PrintHeaderDialog::save);
    connect(m_closeButton, &QToolButton::clicked, this, &QDialog::reject);

    // The stored lines, each ended by CR LF; the last line break opens no empty line.
    QString text = readPrintoutHeader(dataModule()).value_or(QString());
    // "A CR LF B CR LF" becomes "A LF B". Just one break is cut at the end: a header that really
    // ends in an empty line still shows it.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    m_headerEdit->setPlainText(text);

    // The size is already set, so rect() can be used: on a free area of 1920 x 1080 at 0, 0 the
    // centres are (959, 539) and (291, 200), which puts the window's corner at (668, 339).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void PrintHeaderDialog::save()
{
    try {
        writePrintoutHeader(dataModule(), m_headerEdit->toPlainText());
    } catch (const std::exception &) {
        // Rolled back; the header stays as it was.
    }
    accept();
}

void editPrintHeader(QWidget *parent)
{
    PrintHeaderDialog dialog(parent);
    dialog.exec();
}
