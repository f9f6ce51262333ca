#include "message_box.h"

#include <cstdio>

namespace platform {
namespace {
MessageBoxHook& hook() {
  static MessageBoxHook h;
  return h;
}
bool noQuestions = false;

QMessageBox::StandardButton escapeButton(QMessageBox::StandardButtons buttons) {
  for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
    if (buttons & b) return b;
  return QMessageBox::NoButton;
}
}  // namespace

void SetNoQuestions(bool on) { noQuestions = on; }

MessageBoxHook SetMessageBoxHook(MessageBoxHook next) {
  MessageBoxHook old = std::move(hook());
  hook() = std::move(next);
  return old;
}

QMessageBox::StandardButton ShowMessageBox(QWidget* owner, const MessageBoxRequest& request,
                                           QMessageBox::StandardButton defaultButton) {
  if (noQuestions) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(request.text));
    return escapeButton(request.buttons);
  }
  if (hook()) return hook()(request);
  QMessageBox box(request.icon, request.caption, request.text, request.buttons, owner);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  // Plain text: a file name must never be read as markup.
  box.setTextFormat(Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace platform
