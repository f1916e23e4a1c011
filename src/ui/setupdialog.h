#pragma once
// The recorder set-up dialog: shows the settings held in the connected
// recorder's header block and sends edited settings back to the recorder drive
// as "config11.bin".
#include "recorder/configblock.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class NumberEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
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
    // searchRunning: true while a drive search is under way; the dialog reads
    // the drive only once it has ended. None: no search ever runs.
    explicit SetupDialog(std::function<bool()> searchRunning = {}, QWidget *parent = nullptr);

    // One tick of the opening: waits for a running search, then loads.
    void Timer1Timer();
    // Reads the header block from the recorder drive and fills the controls;
    // without a drive, an image file or a readable block the user is told to
    // connect the recorder and the dialog closes.
    void loadSettings();
    // Sends the settings as they stand.
    void BitBtn1Click();
    void SpeedButton1Click();  // centres the footer lines
    void SpeedButton2Click();  // centres the header lines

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

    NumberEdit *IntEdit1;                // "Частота регистрации"
    QTabWidget *PageControl1;
    std::array<std::array<AlarmColumn, 4>, 3> alarms;  // [tab][probe]
    std::array<QLineEdit *, 4> probeNames;  // Edit7 .. Edit10
    std::array<QLineEdit *, 4> doorNames;   // Edit11 .. Edit14
    QLineEdit *Edit1;                    // header lines
    QLineEdit *Edit2;
    QLineEdit *Edit5;                    // footer lines
    QLineEdit *Edit6;
    QToolButton *SpeedButton1;           // "Центрировать" the footer
    QToolButton *SpeedButton2;           // "Центрировать" the header
    QPushButton *BitBtn1;                // "Отправить"
    QLabel *Panelwait;                   // "Ожидайте..." over the page control
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool refuse(NumberEdit *field);

    std::function<bool()> m_searchRunning;
    HeaderBlock m_header;   // as read from the drive: the base of every block sent
    QString m_driveRoot;    // where the block is sent
};

// Creates the dialog, runs it modally and releases it.
void showSetupDialog(std::function<bool()> searchRunning, QWidget *parent = nullptr);
