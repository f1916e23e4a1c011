/*
 * Lets the user pick a recorder and a period, and hands them on as signals. The chart and print
 * buttons both go through checkRequest, and only a complete request is emitted. Neither button
 * closes the dialog, so several requests can be made from one selection. The free functions that
 * build the recorder box and the date and time fields don't depend on the dialog.
 */
#include "ui/perioddialog.h"

#include "core/messages.h"
#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/recorders.h"
#include "ui/elidedlabel.h"
#include "ui/pictures.h"
#include "ui/wholetyping.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QStylePainter>
#include <QTimeEdit>
#include <QToolButton>

namespace {


// Both request buttons share row and size; only x differs.
QToolButton *requestButton(QWidget *parent, const QString &name, const QString &picture, const QString &hint, int x)
{
    QToolButton *b = pictureButton(parent, name, picture, 26);
    b->setToolTip(hint);
    b->setGeometry(x, 149, 34, 34);
    return b;
}

// The name on its own, kept beside the whole line so that it can be shortened separately. UserRole
// itself is taken by the recorder number, which addItem stores there.
constexpr int kNameRole = Qt::UserRole + 1;


// The recorder box. Its lines are "name   number"; where a long name does not
// fit the closed box, the name gives way and the number stays in view.
class RecorderBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    // addItem appends, so count() - 1 is the line just added. The tooltip role holds the
    // unshortened line, for the list and for the closed box.
    void addRecorder(const RecorderRow &r)
    {
        const QString line = r.name + QStringLiteral("   ") + QString::number(r.number);
        addItem(line, r.number);
        setItemData(count() - 1, r.name, kNameRole);
        setItemData(count() - 1, line, Qt::ToolTipRole);
    }

protected:
    // Paints as QComboBox does but swaps the text in the style option, so the item itself keeps
    // its full line.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        if (currentIndex() >= 0)
            option.currentText = shownRecorderLine(*this);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

} // namespace

// Expects a box filled by makeRecorderBox, as it reads the name and the number from the item's
// data roles. The paint code uses the same function, so the result is what the closed box
// displays.
QString shownRecorderLine(const QComboBox &box)
{
    QStyleOptionComboBox option;
    // initStyleOption is protected in QComboBox and out of reach here, so the option is filled by
    // hand; the frame is set because it can change the size of the text field.
    option.initFrom(&box);
    option.frame = box.hasFrame();
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
    const QString number = QStringLiteral("   ") + box.currentData().toString();
    // The number is measured first and the name gets the rest: in a field 250 wide with a number
    // part of 25, 250 - 4 - 25 = 221 pixels remain for the name.
    const int room = field.width() - 4 - box.fontMetrics().horizontalAdvance(number);
    return elidedText(box.font(), box.currentData(kNameRole).toString(), room) + number;
}

// The recorders are read once, when the box is made; later changes in the database do not reach
// it.
QComboBox *makeRecorderBox(QWidget *parent)
{
    auto *box = new RecorderBox(parent);
    box->setObjectName(QStringLiteral("recorderBox"));
    box->setMaxVisibleItems(8);
    for (const RecorderRow &r : listRecordersByName(dataModule()))
        box->addRecorder(r);
    // The list drops down as wide as its lines; the closed box tells the whole line
    // in its tooltip.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
    const auto showTip = [box] { box->setToolTip(box->currentData(Qt::ToolTipRole).toString()); };
    // Connected after filling, so the first line, which Qt selects by itself on insertion, sets no
    // tooltip. A caller has to set the initial one, as the dialog does.
    QObject::connect(box, &QComboBox::currentIndexChanged, box, showTip);
    return box;
}

// Hands both new fields back through the reference parameters; `parent` owns them.
void makeMomentFields(QWidget *parent, const QDateTime &moment, QDateEdit *&date, QTimeEdit *&time)
{
    date = new QDateEdit(moment.date(), parent);
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    time = new QTimeEdit(moment.time(), parent);
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    allowWholeTyping(date);
    allowWholeTyping(time);
}

PeriodDialog::PeriodDialog(int recorder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("periodDialog"));
    setWindowTitle(QStringLiteral("Обзор регистрации"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(302, 190);

    auto *recorderLabel = new QLabel(QStringLiteral("Регистратор"), this);
    recorderLabel->setGeometry(16, 6, 200, 18);
    m_recorderBox = makeRecorderBox(this);
    m_recorderBox->setGeometry(8, 24, 281, 24);
    // findData searches the recorder numbers and gives -1 for an unknown one, which leaves nothing
    // selected. The explicit -1 is needed as well, because a filled box starts on its first line.
    m_recorderBox->setCurrentIndex(recorder > 0 ? m_recorderBox->findData(recorder) : -1);
    // If the wanted recorder is the first line, the index does not change and no signal sets the
    // tooltip, so it is set here.
    m_recorderBox->setToolTip(m_recorderBox->currentData(Qt::ToolTipRole).toString());

    auto *group = new QGroupBox(QStringLiteral("Диапазон дат анализа"), this);
    group->setGeometry(8, 50, 281, 96);
    // Read once, so that both rows start from the same day even around midnight.
    const QDate today = wallTimeNow().date();
    // The field pointers are taken by reference, so each call fills two members of the dialog.
    // Positions are relative to the group box.
    const auto addRow = [group, today](int y, const QString &label, QDateEdit *&date, QTimeEdit *&time, QTime at) {
        auto *l = new QLabel(label, group);
        l->setGeometry(8, y, 52, 24);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        makeMomentFields(group, wallTime(today, at), date, time);
        date->setGeometry(67, y, 121, 24);
        time->setGeometry(195, y, 76, 24);
    };
    // Today, the whole of it.
    addRow(24, QStringLiteral("От"), m_fromDateEdit, m_fromTimeEdit, QTime(0, 0, 0));
    // The fields count whole seconds, so 23:59:59 is the last moment of the day they can express.
    addRow(60, QStringLiteral("До"), m_toDateEdit, m_toTimeEdit, QTime(23, 59, 59));
    m_fromDateEdit->setObjectName(QStringLiteral("fromDateEdit"));
    m_fromTimeEdit->setObjectName(QStringLiteral("fromTimeEdit"));
    m_toDateEdit->setObjectName(QStringLiteral("toDateEdit"));
    m_toTimeEdit->setObjectName(QStringLiteral("toTimeEdit"));

    m_chartButton = requestButton(this, QStringLiteral("chartButton"), QStringLiteral("chart"), QStringLiteral("Рисунок"), 12);
    m_printButton = requestButton(this, QStringLiteral("printButton"), QStringLiteral("print"), QStringLiteral("Печать"), 52);
    m_closeButton = pictureButton(this, QStringLiteral("closeButton"), QStringLiteral("cancel"), 30);
    m_closeButton->setGeometry(253, 147, 40, 40);
    m_closeButton->setToolTip(QStringLiteral("Закрой"));
    // The fields are read at the click, after the check has passed, so the signal carries what is
    // on display.
    connect(m_chartButton, &QToolButton::clicked, this, [this] {
        if (checkRequest())
            emit chartRequested(selectedRecorder(), periodStart(), periodEnd());
    });
    connect(m_printButton, &QToolButton::clicked, this, [this] {
        if (checkRequest())
            emit printRequested(selectedRecorder(), periodStart(), periodEnd());
    });
    connect(m_closeButton, &QToolButton::clicked, this, &QDialog::reject);
}

// Gives 0 when nothing is selected, which checkRequest turns down.
int PeriodDialog::selectedRecorder() const
{
    return m_recorderBox->currentIndex() < 0 ? 0 : m_recorderBox->currentData().toInt();
}

QDateTime PeriodDialog::periodStart() const
{
    return wallTime(m_fromDateEdit->date(), m_fromTimeEdit->time());
}

QDateTime PeriodDialog::periodEnd() const
{
    return wallTime(m_toDateEdit->date(), m_toTimeEdit->time());
}

// Reports just the first problem found, the missing recorder before the period.
bool PeriodDialog::checkRequest()
{
    if (selectedRecorder() <= 0) {
        MessageService::instance().showMessage(QStringLiteral("Выберите регистратор"));
        return false;
    }
    // Equal moments pass, so a period may be a single second; only a start later than the end is
    // refused.
    if (periodStart() > periodEnd()) {
        MessageService::instance().showMessage(QStringLiteral("Выберите нужный диапазон дат"));
        return false;
    }
    return true;
}
