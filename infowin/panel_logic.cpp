/*
 * Works out counter texts, index steps and window positions from plain numbers, so the panel's
 * rules need no widget. A step changes the caller's index in place, while the placement functions
 * take a rectangle and return the adjusted one. For a show the caller centres first, then picks
 * the screen, then pulls the panel inside it. No state is kept between calls.
 */
#include "panel_logic.h"

#include <algorithm>

namespace infowin {

std::string counterText(bool loaded, int32_t index, int32_t count) {
  if (!loaded) return "0/0";
  return std::to_string(int64_t{index} + 1) + "/" + std::to_string(count);
}

bool stepIndex(int tag, int32_t& index, int32_t count) {
  if (!isStepTag(tag) || count < 1) return false;
  // The sum is made in 64 bits so it cannot overflow. With index 4 and count 5, a forward step
  // wants 5 and is clamped back to 4.
  const int64_t wanted = int64_t{index} + (tag % 2 == 0 ? 1 : -1);
  index = static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, count - 1));
  return true;
}

int32_t clampUpperFirst(int32_t value, int32_t min, int32_t max) {
  if (value > max) return max;
  if (value < min) return min;
  return value;
}

int screenFor(const Rect& window, const std::vector<Rect>& screens, int primary) {
  int best = primary;
  int64_t bestArea = 0;
  for (size_t i = 0; i < screens.size(); ++i) {
    const Rect& s = screens[i];
    const int64_t w = std::min<int64_t>(int64_t{window.left} + window.width, int64_t{s.left} + s.width) -
                      std::max(window.left, s.left);
    const int64_t h = std::min<int64_t>(int64_t{window.top} + window.height, int64_t{s.top} + s.height) -
                      std::max(window.top, s.top);
    // Screens that merely touch the window have zero width or height in common and do not count.
    // On equal areas the earlier screen wins.
    if (w > 0 && h > 0 && w * h > bestArea) {
      bestArea = w * h;
      best = static_cast<int>(i);
    }
  }
  return best;
}

Rect centreIfUnplaced(Rect panel, const Rect& mainWindow) {
  if (panel.left == kUnplaced && panel.top == kUnplaced) {
    // Truncation toward zero, as the original's div.
    panel.left = mainWindow.left + mainWindow.width / 2 - panel.width / 2;
    panel.top = mainWindow.top + mainWindow.height / 2 - panel.height / 2;
  }
  return panel;
}

Rect keepInside(Rect panel, const Rect& screen) {
  // On a 1920-wide screen at 0, a 200-wide panel at 1800 moves to 1720.
  panel.left = clampUpperFirst(panel.left, screen.left, screen.left + screen.width - panel.width);
  panel.top = clampUpperFirst(panel.top, screen.top, screen.top + screen.height - panel.height);
  return panel;
}

}  // namespace infowin
