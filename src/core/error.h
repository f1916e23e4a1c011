#pragma once
// The one error type of the core: file, recorder image and database failures.
// what() holds the message as UTF-8; text() gives it back as a QString.
#include <QString>
#include <stdexcept>

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};
