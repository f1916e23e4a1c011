#pragma once
// SIGTERM and SIGINT end the program through its event loop, so that the
// database connection is closed on the way out. The database client installs
// handlers of its own that would take these signals and leave the program
// running; so the signals are blocked in every thread and read from a file
// descriptor instead.

// Call first in main(), before any thread starts.
void blockTerminationSignals();
// Call once the application object exists: the signals then quit its event loop.
void quitOnTerminationSignals();
