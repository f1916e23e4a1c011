#include "cli/commands.h"

namespace cli {
int cmdInitDb(const Options &) { err(QStringLiteral("not yet built")); return ExitError; }
int cmdUpgrade(const Options &) { err(QStringLiteral("not yet built")); return ExitError; }
} // namespace cli
