// SIGTERM (the session ending) taken into the event loop: the handler only writes a byte to a
// pipe, and the loop calls back once it reads it.
#pragma once

#include <functional>

// Call once a QCoreApplication exists; the callback runs on its thread, once.
bool InstallTerminationHandler(std::function<void()> onTerminate);
