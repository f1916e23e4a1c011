#pragma once
// The recorder dialog: the one way a recorder is registered or its
// registration edited.
#include <QDialog>

class HeaderBlock;
class QLineEdit;
class QToolButton;

class RecorderDialog : public QDialog {
    Q_OBJECT
public:
    explicit RecorderDialog(QWidget *parent = nullptr);

    // Fills the dialog before it is shown:
    //  - number > 0: that recorder's registration (empty texts when it is gone), number read-only;
    //  - else presetSerial > 0: that number, read-only, and the texts proposed by the header;
    //  - else: empty, the number typed by the user.
    void fill(int number, int presetSerial, const HeaderBlock &header);

    // Validates and saves; on success the dialog closes with the saved flag set.
    // A refused change keeps it open.
    void save();
    // Cancels: the saved flag stays clear.
    void cancel();
    bool saved() const { return m_saved; }

protected:
    void reject() override;  // Escape cancels

private:
    void refuse(const QString &message, QLineEdit *focus);
    void setNumberFixed(int number);

    int m_number = 0;  // the recorder being edited; 0 or less for a new one
    bool m_saved = false;
    QLineEdit *m_numberEdit;
    QLineEdit *m_channelEdits[4];  // the names of measuring channels 1 .. 4
    QLineEdit *m_nameEdit;
    QLineEdit *m_registrationEdit;
    QLineEdit *m_trailerEdit;
    QToolButton *m_saveButton;
    QToolButton *m_cancelButton;
};

// Runs the dialog modally; true when the user saved. Uses:
//  - number > 0: edit that recorder;
//  - number <= 0, presetSerial > 0: register that recorder with texts from its header;
//  - both <= 0: register a recorder whose number the user types.
bool editRecorder(int number, int presetSerial, const HeaderBlock &header);

// The registration call-out of the import: registers an unknown recorder read
// from an image; true when it was saved.
bool askToRegisterRecorder(int serialNumber, const HeaderBlock &header);
