#include "ui/numberedit.h"

#include "recorder/headerblock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>
#include <limits>

NumberEdit::NumberEdit(Kind kind, double emptyValue, QWidget *parent)
    : QLineEdit(parent), m_kind(kind), m_emptyValue(emptyValue), m_min(-std::numeric_limits<double>::infinity()),
      m_max(std::numeric_limits<double>::infinity())
{
    // Pasted text keeps to the same characters as typed text.
    QString chars = QStringLiteral("0-9+\\-");
    if (kind == Decimal)
        chars += QRegularExpression::escape(QLocale().decimalPoint());
    setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1Char('[') + chars + QStringLiteral("]*")), this));
    connect(this, &QLineEdit::editingFinished, this, &NumberEdit::bringIntoRange);
}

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
    const QString t = text().trimmed();
    if (t.isEmpty())
        return m_emptyValue;
    bool ok = false;
    const QLocale locale;
    const double v = m_kind == Integer ? double(locale.toLongLong(t, &ok)) : locale.toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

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

bool NumberEdit::allowed(QChar c) const
{
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') ||
           (m_kind == Decimal && QLocale().decimalPoint() == QString(c));
}

void NumberEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && std::none_of(typed.begin(), typed.end(), [](QChar c) {
        return c.category() == QChar::Other_Control;
    });
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (printable && !shortcut && !std::all_of(typed.begin(), typed.end(), [this](QChar c) { return allowed(c); })) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumberEdit::bringIntoRange()
{
    if (const std::optional<double> v = typed(); m_clamp && !text().trimmed().isEmpty() && v && (*v < m_min || *v > m_max))
        setValue(*v);
}
