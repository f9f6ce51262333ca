#include "message_box.h"

namespace platform {
namespace {
MessageBoxHook& hook() {
  static MessageBoxHook h;
  return h;
}
}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook next) {
  MessageBoxHook old = std::move(hook());
  hook() = std::move(next);
  return old;
}

QMessageBox::StandardButton ShowMessageBox(QWidget* owner, const MessageBoxRequest& request,
                                           QMessageBox::StandardButton defaultButton) {
  if (hook()) return hook()(request);
  QMessageBox box(request.icon, request.caption, request.text, request.buttons, owner);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  // Plain text: a file name must never be read as markup.
  box.setTextFormat(Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace platform
