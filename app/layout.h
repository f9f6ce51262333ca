// The work area: the splitter between the browser and the view.
#pragma once

#include <QWidget>

// The 12-pixel bar right of the browser; dragging it resizes the browser live.
class TSplitterBar : public QWidget {
  Q_OBJECT
 public:
  explicit TSplitterBar(QWidget* parent);
  // Flat while the editor is shown, the track look otherwise.
  bool Flat() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  bool dragging_ = false;
  int grab_ = 0;
};
