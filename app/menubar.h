// The skinned menu bar: a strip with image buttons drawn in three looks
// (1 normal, 2 hot, 3 pressed) from their own mouse events.
#pragma once

#include <QWidget>

class TWin_Vantor;

class TMenuBarButton : public QWidget {
  Q_OBJECT
 public:
  enum Id { File, Edit, View, Config, About };
  TMenuBarButton(Id id, QWidget* parent);

  Id ButtonId() const { return id_; }
  QString Text() const { return text_; }
  void SetText(const QString& text);
  // 1 while the left button is held on it, else 0.
  int Tag = 0;
  int Look() const { return look_; }
  void Paint(int look);
  // The leave notification: a button that is not held goes back to its normal look.
  void MouseLeave();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  Id id_;
  QString text_;
  int look_ = 1;
};

// The strip behind the buttons.
class TMenuBarStrip : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override;
};
