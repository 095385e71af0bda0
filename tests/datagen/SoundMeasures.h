#pragma once
// Measures of synthesised sounds that the sample-data tests check by: the loudness of a stretch
// and the frequency of a grid that holds the most power over it (single-bin transforms with a
// Hann window, enough to tell a bell's pitch or a voice's buzz).
#include <cmath>
#include <cstddef>
#include <vector>

namespace sound_measures {

// The mean square of `count` samples from `from`; samples past the end count as silence.
inline double MeanSquare(const std::vector<float>& s, size_t from, size_t count) {
  double sum = 0.0;
  for (size_t i = from; i < from + count && i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
  return sum / static_cast<double>(count);
}

// The power at one frequency over a stretch of a sound sampled at `rate`, per sample squared.
inline double PowerAt(const std::vector<float>& s, size_t from, size_t count, double hertz, double rate) {
  constexpr double kPi = 3.14159265358979323846;
  double re = 0.0, im = 0.0;
  for (size_t i = 0; i < count && from + i < s.size(); ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * i / count);
    const double a = 2.0 * kPi * hertz * static_cast<double>(i) / rate;
    re += w * s[from + i] * std::cos(a);
    im -= w * s[from + i] * std::sin(a);
  }
  return (re * re + im * im) / (static_cast<double>(count) * count);
}

// The frequency of the grid from `low` below `high`, each step `ratio` times the last, that
// holds the most power over the stretch.
inline double Strongest(const std::vector<float>& s, size_t from, size_t count, double rate, double low,
                        double high, double ratio) {
  double best = 0.0, bestHz = 0.0;
  for (double hz = low; hz < high; hz *= ratio) {
    const double p = PowerAt(s, from, count, hz, rate);
    if (p > best) {
      best = p;
      bestHz = hz;
    }
  }
  return bestHz;
}

}  // namespace sound_measures
