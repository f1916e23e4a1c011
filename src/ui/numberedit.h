#pragma once
// An integer or decimal entry field. It holds an optional sign followed by
// digits and, for decimals, one decimal separator: a comma and a point are both
// taken as the separator whatever the locale and shown as the locale's own. Any
// other key, or one that would make the text no number (a second sign or
// separator), is refused with a beep. A field with a range brings a value
// outside it to the nearer bound when the user leaves it; a field with limits
// keeps what was typed and reports a value beyond them as not fitting.
#include <QLineEdit>

#include <optional>

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    enum Kind { Integer, Decimal };

    // emptyValue: what an empty field counts as; without one an empty field has no value.
    NumberEdit(Kind kind, std::optional<double> emptyValue, QWidget *parent = nullptr);

    void setRange(double min, double max);   // brought into range
    void setLimits(double min, double max);  // refused beyond them
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }

    // Shows a value: an integer, or a decimal in its shortest form with the
    // locale's separator (25.3, 25, -4.5). A ranged field brings it into range.
    void setValue(double value);
    // The value typed, brought into range; nothing when the text is not a
    // number (a sign or a separator alone, an empty field without a value) or
    // lies beyond the limits.
    std::optional<double> value() const;
    // Empty, and an empty field has no value.
    bool missing() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool allowed(QChar c) const;
    std::optional<double> typed() const;  // the text as a number, out of range or not
    void bringIntoRange();

    Kind m_kind;
    std::optional<double> m_emptyValue;
    double m_min;
    double m_max;
    bool m_clamp = false;
};
