// The skinned menu bar: a strip with image buttons drawn in three looks
// (1 normal, 2 hot, 3 pressed) from their own mouse events.
#pragma once

#include "skin.h"

class TWin_Vantor;

class TMenuBarButton : public SkinImage {
  Q_OBJECT
 public:
  enum Id { File, Edit, View, Config, About };
  // bar is the strip the button sits on; its colours show through the normal look.
  TMenuBarButton(Id id, const SkinImage* bar, QWidget* parent);

  Id ButtonId() const { return id_; }
  QString Text() const { return text_; }
  void SetText(const QString& text);
  // 1 while the left button is held on it, else 0.
  int Tag = 0;
  int Look() const { return look_; }
  // Draws the look with the skin and the window's font.
  void Paint(int look);
  // The leave notification: a button that is not held goes back to its normal look.
  void MouseLeave();
  // Underlines the caption's first letter, the key that opens the button with Alt.
  void UnderlineKey(const QFont& font);

 protected:
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  Id id_;
  const SkinImage* bar_;
  QString text_;
  int look_ = 1;
};
