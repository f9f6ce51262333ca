#include "display_message.h"

#include <QEvent>
#include <QPainter>

namespace viewer {

DisplayMessage::DisplayMessage(QWidget* display) : QWidget(display) {
  setObjectName(QStringLiteral("DisplayMessage"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(display->rect());
  display->installEventFilter(this);
  hide();
}

DisplayMessage* DisplayMessage::of(QWidget* display) {
  if (!display) return nullptr;
  if (auto* existing = display->findChild<DisplayMessage*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
  return new DisplayMessage(display);
}

void DisplayMessage::setMessage(const QString& text, const QColor& ink) {
  if (text == text_ && ink == ink_) return;
  text_ = text;
  ink_ = ink;
  setVisible(!text_.isEmpty());
  update();
}

bool DisplayMessage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void DisplayMessage::paintEvent(QPaintEvent*) {
  if (text_.isEmpty()) return;
  QPainter painter(this);
  painter.setPen(ink_);
  painter.setFont(font());
  const int margin = 12;
  painter.drawText(rect().adjusted(margin, margin, -margin, -margin), Qt::AlignCenter | Qt::TextWordWrap, text_);
}

}  // namespace viewer
