#pragma once
// The recorder set-up dialog: shows the settings held in the connected
// recorder's header block and sends edited settings back to the recorder drive
// as "config11.bin".
#include "recorder/configblock.h"

#include <QDialog>

#include <array>
#include <optional>

class DriveSearch;
class NumberEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// A header or footer line centred for the recorder's 32 columns: trimmed of
// blanks and control characters at both ends, then led by spaces. A line of at
// most 27 characters is centred within the last 27 columns (5 + (27 - L) div 2
// spaces), a longer one within all 32 ((32 - L) div 2, none when negative). No
// spaces are added at the end.
QString centredLine(const QString &line);

class SetupDialog : public QDialog {
    Q_OBJECT
public:
    // search: the drive search whose running search the dialog waits for before
    // it reads the drive; none: no search runs.
    explicit SetupDialog(DriveSearch *search = nullptr, QWidget *parent = nullptr);

    // Reads the header block from the recorder drive and fills the controls;
    // without a drive, an image file or a readable block the user is told to
    // connect the recorder and the dialog closes.
    void loadSettings();
    // Sends the settings as they stand.
    void sendSettings();
    void centreHeaderLines();
    void centreFooterLines();

    void showSettings(const RecorderSettings &s);
    // The settings the controls hold; nothing, after a message naming the
    // field, when a value does not fit its field.
    std::optional<RecorderSettings> settingsFromControls();

    const HeaderBlock &header() const { return m_header; }
    const QString &driveRoot() const { return m_driveRoot; }

    // The alarm controls of one probe column on one tab.
    struct AlarmColumn {
        QCheckBox *enabled;
        NumberEdit *max;
        NumberEdit *min;
        NumberEdit *delay;
    };
    enum AlarmTab { MainAlarms, ExtraAlarms, PreAlarms };

    std::array<std::array<AlarmColumn, 4>, 3> alarms;  // [tab][probe]
    std::array<QLineEdit *, 4> probeNames;
    std::array<QLineEdit *, 4> doorNames;
    QLineEdit *headerLine1Edit;
    QLineEdit *headerLine2Edit;
    QLineEdit *footerLine1Edit;
    QLineEdit *footerLine2Edit;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool refuse(NumberEdit *field);

    DriveSearch *m_search;
    bool m_loadRequested = false;
    HeaderBlock m_header;   // as read from the drive: the base of every block sent
    QString m_driveRoot;    // where the block is sent
    NumberEdit *m_intervalEdit;
    QTabWidget *m_tabs;
    QToolButton *m_centreHeaderButton;
    QToolButton *m_centreFooterButton;
    QPushButton *m_sendButton;
    QLabel *m_waitPanel;  // over the tabs while the settings load or are sent
};

// Creates the dialog, runs it modally and releases it.
void showSetupDialog(DriveSearch *search, QWidget *parent = nullptr);
