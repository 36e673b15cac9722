// Screen coordinates of the toolkit's boxes.
//
// Automatic placement centres a box by moving both of its edges by half the
// free space, so a coordinate may hold a half. It is cut to a whole cell
// (towards zero) only where something is drawn.
#pragma once

namespace vok {

// Asks for automatic placement when given as a coordinate.
inline constexpr double kAutomatic = 100;

// The cell of a coordinate: the fraction cut off.
constexpr int cellOf(double coordinate) { return static_cast<int>(coordinate); }

}  // namespace vok
