#pragma once
// The message service of the windowed program: message boxes captioned with
// the program's name.
#include "core/messages.h"

#include <QString>

inline const QString kProgramCaption = QStringLiteral("Termavia KT");

class WidgetMessages : public MessageService {
public:
    void showMessage(const QString &text) override;
    bool ask(const QString &text) override;
};
