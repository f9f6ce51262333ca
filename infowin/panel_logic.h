// The control panel's rules without a widget: which index a step button moves, the counter
// texts, the auto-repeat's tick counting and where the panel goes when it is shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace infowin {

// Step buttons are tagged 1 to 8: odd steps back, even forward; rows frame, face, slice, mip.
inline constexpr int kFirstStepTag = 1;
inline constexpr int kLastStepTag = 8;
inline bool isStepTag(int tag) { return tag >= kFirstStepTag && tag <= kLastStepTag; }

// "index+1/count", or "0/0" when nothing is loaded.
std::string counterText(bool loaded, int32_t index, int32_t count);

// Moves the index of the tag's row by one within 0 .. count-1, without wrapping. False when
// there is nothing to step: an unknown tag, or a row whose count is below 1 (clamping into
// 0 .. -1 would give -1, which must never reach the library).
bool stepIndex(int tag, int32_t& index, int32_t count);

// The texture record's index and count for a tag's row; the slice row counts the current
// level's depth. Works on any record with the texture record's field names.
template <class S>
bool stepRow(S& st, int tag) {
  switch (tag) {
    case 1: case 2: return stepIndex(tag, st.Frame, st.FrameCount);
    case 3: case 4: return stepIndex(tag, st.Face, st.FaceCount);
    case 5: case 6: return stepIndex(tag, st.Slice, st.Depth);
    case 7: case 8: return stepIndex(tag, st.Mip, st.MipCount);
    default: return false;
  }
}

// The repeat of a held step button, ticked every kRepeatIntervalMs: the first
// kRepeatDelayTicks ticks only count, then every tick repeats the step.
inline constexpr int kRepeatIntervalMs = 80;
inline constexpr int kRepeatDelayTicks = 4;

class AutoRepeat {
 public:
  void press(int tag) {
    tag_ = tag;
    ticks_ = 0;
    running_ = true;
  }
  void stop() { running_ = false; }
  bool running() const { return running_; }
  int pressedTag() const { return tag_; }
  // One tick: the tag to step now, or 0 while stopped or still counting.
  int tick() {
    if (!running_) return 0;
    if (ticks_ < kRepeatDelayTicks) {
      ++ticks_;
      return 0;
    }
    return tag_;
  }

 private:
  int tag_ = 0;
  int ticks_ = 0;
  bool running_ = false;
};

struct Rect {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// The position the panel never placed by the user has.
inline constexpr int32_t kUnplaced = -200;

// Value clamped with the upper bound tested first (a panel wider than its screen ends at the
// screen's right edge, its left part off the screen).
int32_t clampUpperFirst(int32_t value, int32_t min, int32_t max);

// The screen of `screens` that holds the largest part of `window`; `primary` when it lies on
// none of them.
int screenFor(const Rect& window, const std::vector<Rect>& screens, int primary);

// On a show the panel is centred on the main window (truncating) when it stands at
// (-200, -200), then pulled inside the screen that holds it.
Rect centreIfUnplaced(Rect panel, const Rect& mainWindow);
Rect keepInside(Rect panel, const Rect& screen);

}  // namespace infowin
