#pragma once
// The printout header dialog "Конфигурация рапорта": edits the one free text
// that heads every report and chart title, stored in the database for every
// workstation.
#include <QDialog>

class QPlainTextEdit;
class QToolButton;

class PrintHeaderDialog : public QDialog {
    Q_OBJECT
public:
    // Reads the stored header into the text box.
    explicit PrintHeaderDialog(QWidget *parent = nullptr);

    // Stores the text and closes. A save the database refuses is rolled back
    // without a message and the header stays as it was; the dialog closes anyway.
    void save();

private:
    QPlainTextEdit *m_headerEdit;
    QToolButton *m_saveButton;
    QToolButton *m_closeButton;
};

// Runs the dialog modally.
void editPrintHeader(QWidget *parent);
