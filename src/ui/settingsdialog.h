#pragma once
// The settings dialog: work mode, the server's connection string, and the
// database user name and password.
#include "db/settings.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;

// The radio item of a work mode (mode minus one, the last item for larger
// modes, none (-1) for mode 0) and back (a confirmed dialog with no item
// selected gives mode 0).
int radioIndexOfWorkMode(quint8 workMode);
quint8 workModeOfRadioIndex(int index);

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget *parent = nullptr);

    void setSettings(const ProgramSettings &s);
    // The settings with the dialog's values applied.
    ProgramSettings settings(ProgramSettings s) const;

private:
    // Creates the database of the typed connection string with the typed user
    // and password when it does not exist (on a server: made there), brings its
    // schema up to date and says what it did.
    void createDatabase();
    QButtonGroup *m_workModeButtons;      // ids 0 "Прямой" (directModeRadio), 1 "Сетевой" (networkModeRadio)
    QLineEdit *m_serverEdit;              // the server's connection string
    QLineEdit *m_userEdit;
    QLineEdit *m_passwordEdit;            // masked
    QPushButton *m_okButton;              // the only way to confirm
    QPushButton *m_cancelButton;
    QPushButton *m_createDatabaseButton;  // "Создать базу на сервере"
};

// Runs the dialog modally. True when confirmed: s then holds the new values;
// otherwise s is unchanged.
bool editProgramSettings(ProgramSettings &s, QWidget *parent = nullptr);
