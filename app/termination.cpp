/*
 * Turns SIGTERM into one callback on the event loop: the signal handler writes to a pipe whose
 * read end a socket notifier watches.
 */
#include "termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>

namespace {

int wakeFds[2] = {-1, -1};

void onSignal(int) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  const char byte = 't';
  (void)!::write(wakeFds[1], &byte, 1);
  errno = saved;
}

}  // namespace

bool InstallTerminationHandler(std::function<void()> onTerminate) {
  // A second call returns false; the non-blocking ends let the handler and the draining loop below
  // return at once.
  if (wakeFds[0] >= 0 || ::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, onTerminate] {
    char bytes[16];
    while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
    }
    notifier->setEnabled(false);
    if (onTerminate) onTerminate();
  });
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;  // a second signal, while the close hangs, ends the program
  return ::sigaction(SIGTERM, &action, nullptr) == 0;
}
