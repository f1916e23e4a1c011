#pragma once
// Message boxes of the system go through one service, so that the program shows
// them in windows, the command-line tool on stderr, and tests read them.
#include <QString>
#include <QStringList>

class MessageService {
public:
    virtual ~MessageService() = default;
    virtual void showMessage(const QString &text) = 0;
    // A yes/no question; true for yes.
    virtual bool ask(const QString &text) = 0;

    // The service in use; a stderr printer unless one was installed.
    static MessageService &instance();
    // Installs a service (not owned); nullptr restores the default.
    static void install(MessageService *service);
};

// Keeps the messages shown and answers questions with a fixed answer.
class RecordingMessages : public MessageService {
public:
    void showMessage(const QString &text) override { shown << text; }
    bool ask(const QString &text) override
    {
        asked << text;
        return answer;
    }
    QStringList shown;
    QStringList asked;
    bool answer = true;
};
