/*
 * Checks input in stages: keyPressEvent refuses characters that can't occur in a number, the
 * validator judges the text as a whole, and typed() parses what is there. value() then applies the
 * bounds, in one of two modes chosen by m_clamp: clamping to them or giving no value beyond them.
 * Text set by setValue skips the first two stages, so typed() does its own full check.
 */
#include "ui/numberedit.h"

#include "recorder/headerblock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',') || QLocale().decimalPoint() == QString(c);
}

// Typed and pasted text alike: a sign first, then digits with at most one
// decimal separator, which becomes the locale's. A sign or a separator alone
// is a number still being typed.
class NumberValidator : public QValidator {
public:
    NumberValidator(bool decimal, QObject *parent) : QValidator(parent), m_decimal(decimal) {}

    State validate(QString &input, int &) const override
    {
        const QString point = QLocale().decimalPoint();
        bool digits = false;
        bool separator = false;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input[i];
            // isDigit also accepts digits of other scripts; the limit to ASCII matches the [0-9]
            // that typed() parses.
            if (c.isDigit() && c.unicode() < 128) {
                digits = true;
            } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && i == 0) {
            } else if (m_decimal && !separator && isSeparator(c) && point.size() == 1) {
                separator = true;
                // One character replaces one, so the length and the cursor position stay right.
                // Where the locale's separator is longer than one character, the condition above
                // refuses separators.
                input[i] = point[0];
            } else {
                return Invalid;
            }
        }
        // Empty text is acceptable, so the field can be left empty. A lone "-" is Intermediate,
        // and QLineEdit then holds back editingFinished.
        return digits || input.isEmpty() ? Acceptable : Intermediate;
    }

private:
    bool m_decimal;
};

} // namespace

// With infinite bounds and m_clamp off, any finite number passes until setRange or setLimits is
// called.
NumberEdit::NumberEdit(Kind kind, std::optional<double> emptyValue, QWidget *parent)
    : QLineEdit(parent), m_kind(kind), m_emptyValue(emptyValue), m_min(-std::numeric_limits<double>::infinity()),
      m_max(std::numeric_limits<double>::infinity())
{
    setValidator(new NumberValidator(kind == Decimal, this));
    connect(this, &QLineEdit::editingFinished, this, &NumberEdit::bringIntoRange);
}

// min must not exceed max, as std::clamp requires. Text already in the field is corrected only
// when editing finishes or setValue is called.
void NumberEdit::setRange(double min, double max)
{
    m_min = min;
    m_max = max;
    m_clamp = true;
}

void NumberEdit::setLimits(double min, double max)
{
    m_min = min;
    m_max = max;
    m_clamp = false;
}

// Clamping comes before rounding. An Integer field rounds to the nearest whole number, a Decimal
// one to tenths: 25.34 becomes 253 tenths. The tenths have to fit an int.
void NumberEdit::setValue(double value)
{
    if (m_clamp)
        value = std::clamp(value, m_min, m_max);
    if (m_kind == Integer)
        setText(QString::number(qRound64(value)));
    else
        setText(formatTenths(int(qRound64(value * 10))).replace(QLatin1Char('.'), QLocale().decimalPoint()));
}

std::optional<double> NumberEdit::typed() const
{
    QString t = text().trimmed();
    if (t.isEmpty())
        return m_emptyValue;
    // Either separator, as the validator takes both (text set by the program is not validated).
    for (QChar &c : t)
        if (m_kind == Decimal && isSeparator(c))
            c = QLatin1Char('.');
    // The patterns below know only a minus sign, so a leading plus is dropped first.
    if (t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
    // "5." and ".5" are numbers, a lone "." is not.
    static const QRegularExpression decimal(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!(m_kind == Integer ? integer : decimal).match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const QLocale c = QLocale::c();
    const double v = m_kind == Integer ? double(c.toLongLong(t, &ok)) : c.toDouble(t, &ok);
    // An integer too large for 64 bits clears ok and so counts as no number.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The bounds apply at once, before the text is corrected: with a range of 0 to 100, a typed 150
// already gives 100, while limits of 0 to 100 give nothing. The value of an empty field is held to
// them too.
std::optional<double> NumberEdit::value() const
{
    const std::optional<double> typedValue = typed();
    if (!typedValue)
        return std::nullopt;
    const double v = *typedValue;
    if (m_clamp)
        return std::clamp(v, m_min, m_max);
    if (v < m_min || v > m_max)
        return std::nullopt;
    return v;
}

// Tells an empty field from an unusable one: for "-" value() gives nothing, yet missing() is
// false.
bool NumberEdit::missing() const
{
    return text().trimmed().isEmpty() && !m_emptyValue;
}

bool NumberEdit::allowed(QChar c) const
{
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || (m_kind == Decimal && isSeparator(c));
}

void NumberEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Backspace and similar keys carry a control character as text; they are not printable and go
    // straight to QLineEdit.
    const bool printable = !typed.isEmpty() && std::none_of(typed.begin(), typed.end(), [](QChar c) {
        return c.category() == QChar::Other_Control;
    });
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (printable && !shortcut && !std::all_of(typed.begin(), typed.end(), [this](QChar c) { return allowed(c); })) {
        QApplication::beep();
        event->accept();
        return;
    }
    const QString before = text();
    // Typing 5 over a selected 5 leaves the text equal although the key was taken, so a replaced
    // selection never beeps below.
    const bool replacing = hasSelectedText();
    QLineEdit::keyPressEvent(event);
    // The validator turned the key down: the text would be no number.
    if (printable && !shortcut && !replacing && text() == before)
        QApplication::beep();
}

void NumberEdit::bringIntoRange()
{
    // Text within the range is left exactly as typed. The test for empty text is needed because
    // typed() returns the empty value there, which must not be written into the field.
    if (const std::optional<double> v = typed(); m_clamp && !text().trimmed().isEmpty() && v && (*v < m_min || *v > m_max))
        setValue(*v);
}
