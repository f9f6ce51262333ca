// The work area: the splitter between the browser and the view, and the window colour.
#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>

// A TColor ($00BBGGRR, or $FF0000nn for a system colour) as the colour to paint now.
QColor windowColour(int32_t color);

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
