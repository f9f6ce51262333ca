// Modal message boxes, with a seam through which tests see them instead of a blocking window.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

namespace platform {

struct MessageBoxRequest {
  QMessageBox::Icon icon;
  QString caption;
  QString text;
  QMessageBox::StandardButtons buttons;
};

// Returns the button pressed. While a hook is set, it answers instead of a window.
using MessageBoxHook = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// While set (a close that cannot wait for an answer), no box is shown: its text goes to the
// standard error and it answers with its escape button (Cancel, else No, else Ok).
void SetNoQuestions(bool on);

QMessageBox::StandardButton ShowMessageBox(QWidget* owner, const MessageBoxRequest& request,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

}  // namespace platform
