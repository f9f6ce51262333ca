// Text over the display for what it cannot show, such as why a file did not open: a
// transparent child of the display that covers it, lets the mouse through and paints nothing
// while its text is empty.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace viewer {

class DisplayMessage : public QWidget {
  Q_OBJECT
 public:
  // The message of a display, made on first use.
  static DisplayMessage* of(QWidget* display);

  // Empty text hides the message.
  void setMessage(const QString& text, const QColor& ink);
  QString message() const { return text_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit DisplayMessage(QWidget* display);

  QString text_;
  QColor ink_;
};

}  // namespace viewer
