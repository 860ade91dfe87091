#include "shell/window_snap.h"

#include <cstdlib>

namespace {

// One axis of a rectangle: [low, high) with the rectangle's other edges
// untouched when it is shifted.
struct Axis {
  int& low;
  int& high;

  void ShiftLowTo(int value) {
    high += value - low;
    low = value;
  }
  void ShiftHighTo(int value) {
    low += value - high;
    high = value;
  }
};

bool Near(int a, int b, int distance) { return std::abs(a - b) < distance; }

void SnapAxisToScreen(Axis r, int screenLow, int screenHigh, int distance) {
  if (Near(r.low, screenLow, distance)) r.ShiftLowTo(screenLow);
  if (Near(r.high, screenHigh, distance)) r.ShiftHighTo(screenHigh);
}

// The four steps along one axis, each seeing the result of the one before:
// outside of the other window first, then flush with its edges.
void SnapAxisToWindow(Axis r, int otherLow, int otherHigh, int distance) {
  if (Near(otherLow, r.high, distance)) r.ShiftHighTo(otherLow);
  if (Near(otherLow, r.low, distance)) r.ShiftLowTo(otherLow);
  if (Near(otherHigh, r.low, distance)) r.ShiftLowTo(otherHigh);
  if (Near(otherHigh, r.high, distance)) r.ShiftHighTo(otherHigh);
}

void SnapToWindow(SnapRect& r, const SnapRect& other, int distance) {
  if (r.bottom >= other.top && r.top <= other.bottom) {
    SnapAxisToWindow({r.left, r.right}, other.left, other.right, distance);
  }
  if (r.right >= other.left && other.right >= r.left) {
    SnapAxisToWindow({r.top, r.bottom}, other.top, other.bottom, distance);
  }
}

}  // namespace

SnapRect SnapWindowRect(SnapRect proposed, SnapRect screen, std::span<const SnapRect> others, int distance) {
  SnapRect r = proposed;
  SnapAxisToScreen({r.top, r.bottom}, screen.top, screen.bottom, distance);
  SnapAxisToScreen({r.left, r.right}, screen.left, screen.right, distance);
  for (const SnapRect& other : others) SnapToWindow(r, other, distance);
  return r;
}
