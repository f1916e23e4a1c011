/*
 * Lets a date or time be typed as one run of digits instead of section by section. An event filter
 * on the edit collects the keys in a buffer of its own and shows them in the edit's line, while
 * the edit keeps its old value. When the buffer is as long as the display format it is parsed, and
 * a valid result is set; otherwise the old value returns.
 */
#include "ui/wholetyping.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

class WholeTyping : public QObject {
public:
    explicit WholeTyping(QDateTimeEdit *edit)
        : QObject(edit), m_edit(edit), m_line(edit->findChild<QLineEdit *>())
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut && typing())
            restore();
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString format = m_edit->displayFormat();
        const QChar c = key->text().size() == 1 ? key->text().at(0) : QChar();
        // Typing begins only with a digit, and only when the whole text is selected or the cursor
        // stands at the start. Other keys go to the edit as usual.
        if (!typing()) {
            if (!c.isDigit() || !atStart())
                return false;
            m_typed.clear();
            m_typing = true;
        }
        if (key->key() == Qt::Key_Escape) {
            restore();
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            // Separators were added by the filter, so they go together with the digit before them:
            // "12." becomes "1".
            while (!m_typed.isEmpty() && !m_typed.back().isDigit())
                m_typed.chop(1);
            m_typed.chop(1);
            show();
            return true;
        }
        if (c.isDigit()) {
            m_typed += c;
            // The separators that follow, as the format has them.
            while (m_typed.size() < format.size() && !isDigitPlace(format, m_typed.size()))
                m_typed += format.at(m_typed.size());
        } else if (!c.isNull() && c.isPrint()) {
            return true;  // a typed separator: already in place
        } else {
            // Enter, Tab, arrows: a half-typed value gives way to the one before.
            restore();
            return false;
        }
        // Lengths are compared, so the format needs fixed-width sections: with "dd.MM.yyyy" the
        // eighth digit completes the ten characters.
        if (m_typed.size() >= format.size()) {
            const QDateTime value = QDateTime::fromString(m_typed, format);
            // Must follow the parsing, since it clears m_typed. It also puts the old value back,
            // which then stands if the typed one is invalid, such as 31.02.
            restore();
            if (value.isValid()) {
                if (m_edit->displayedSections() & QDateTimeEdit::DateSections_Mask)
                    m_edit->setDate(value.date());
                else
                    m_edit->setTime(value.time());
            }
            m_edit->selectAll();
            return true;
        }
        show();
        return true;
    }

private:
    bool typing() const { return m_typing; }

    bool atStart() const
    {
        return m_line->selectedText() == m_line->text() || (!m_line->hasSelectedText() && m_line->cursorPosition() == 0);
    }

    static bool isDigitPlace(const QString &format, qsizetype at)
    {
        const QChar f = format.at(at);
        return f == u'd' || f == u'M' || f == u'y' || f == u'H' || f == u'h' || f == u'm' || f == u's';
    }

    // The typed text in the field, unseen by the edit until it is whole.
    void show()
    {
        const QSignalBlocker block(m_line);
        m_line->setText(m_typed);
        m_line->setCursorPosition(int(m_typed.size()));
    }

    void restore()
    {
        m_typing = false;
        m_typed.clear();
        const QSignalBlocker block(m_line);
        m_line->setText(m_edit->dateTime().toString(m_edit->displayFormat()));
    }

    QDateTimeEdit *m_edit;
    QLineEdit *m_line;  // the edit's own
    bool m_typing = false;  // a whole value is being typed
    QString m_typed;
};

} // namespace

void allowWholeTyping(QDateTimeEdit *edit)
{
    // The filter is a child of the edit and is deleted with it, so no pointer is kept.
    new WholeTyping(edit);
}
