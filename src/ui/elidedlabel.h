#pragma once
// A label for a text that may not fit its place, a recorder's or a probe's name:
// cut with "…" at a character boundary to the label's width, the whole text in
// the tooltip whenever it is cut.
#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_fullText;
};

// `text` cut with "…" so that it takes at most `width` pixels in `font`.
QString elidedText(const QFont &font, const QString &text, int width);
