#pragma once
// Degrees and radians: data files, layouts and scripts give angles in degrees.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
