/*
 * Keeps the service in one pointer that starts at a static stderr printer, so instance() has
 * something to return before any install().
 */
#include "core/messages.h"

#include <cstdio>

namespace {

class StderrMessages : public MessageService {
public:
    void showMessage(const QString &text) override
    {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    }
    bool ask(const QString &text) override
    {
        // The question is printed and counts as answered no; no input is awaited.
        showMessage(text);
        return false;
    }
};

StderrMessages defaultService;
MessageService *current = &defaultService;

} // namespace

MessageService &MessageService::instance() { return *current; }

void MessageService::install(MessageService *service)
{
    current = service ? service : &defaultService;
}
