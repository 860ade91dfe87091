// Snapping arithmetic of windows being dragged: edges that come within the
// snap distance of a screen edge or of another window's edge jump onto it.
//
// Rectangles use exclusive right and bottom edges, so "touching" windows
// share an edge value (one window's bottom equals the other's top).
#pragma once

#include <span>

struct SnapRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  friend bool operator==(const SnapRect&, const SnapRect&) = default;
};

inline constexpr int kSnapDistance = 8;

// Snaps the proposed rectangle to the edges of the screen, then to each of
// the other windows in turn. The size of the rectangle never changes.
SnapRect SnapWindowRect(SnapRect proposed, SnapRect screen, std::span<const SnapRect> others,
                        int distance = kSnapDistance);
