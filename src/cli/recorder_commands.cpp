#include "cli/commands.h"

namespace cli {
int cmdHeader(const Options &) { err(QStringLiteral("not yet built")); return ExitError; }
int cmdConfig(const Options &) { err(QStringLiteral("not yet built")); return ExitError; }
int cmdSimulate(const Options &) { err(QStringLiteral("not yet built")); return ExitError; }
} // namespace cli
