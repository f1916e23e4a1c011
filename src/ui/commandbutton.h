#pragma once
// A command picture button of the main window's left column: a dark face in its
// normal state and a blue one while the pointer is over it or it is pressed,
// both carrying the command's icon and Russian label.
#include <QAbstractButton>

class CommandButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int Width = 247;
    static constexpr int Height = 39;

    CommandButton(const QString &icon, const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {Width, Height}; }
    // The highlighted face is showing.
    bool highlighted() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
};
