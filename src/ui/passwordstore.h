#pragma once
// The database password in the desktop keyring (through QtKeychain), under the
// database user's name. Where no keyring runs (no session bus, no secret
// service) nothing is stored: the password then lives in the running program
// only, or comes from the environment variable KRIOTRAKR_PASSWORD.
#include <QString>

#include <optional>

// The stored password of the user; nothing when none is stored or no keyring runs.
std::optional<QString> readStoredPassword(const QString &userName);

// Stores the password (an empty one removes the entry); false when no keyring took it.
bool storePassword(const QString &userName, const QString &password);
