#pragma once
// Compares a drawn frame with a picture kept in the source tree: a frame that drifts from the
// kept picture by more than a small share of its pixels fails the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/image/ImageDecoder.h"
#include "support/SourceTree.h"

// The share of pixels whose colour channels all lie within `tolerance` of the other's (alpha
// is not compared).
inline double MatchingShare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  size_t same = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    bool close = true;
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF);
      close = close && std::abs(d) <= tolerance;
    }
    same += close ? 1 : 0;
  }
  return static_cast<double>(same) / static_cast<double>(a.size());
}

// Success when more than `share` of the frame's pixels match the kept picture `fixture` (a path
// from the source root) within `tolerance` per channel.
inline ::testing::AssertionResult MatchesFixturePicture(const std::vector<uint32_t>& frame, uint32_t width,
                                                         const char* fixture, int tolerance, double share) {
  const std::filesystem::path path = SourceTreeFile(fixture);
  std::ifstream in(path, std::ios::binary);
  if (!in.good()) return ::testing::AssertionFailure() << "missing " << path;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::ArgbImage image;
  if (!platform::DecodePng(bytes.data(), bytes.size(), &image)) {
    return ::testing::AssertionFailure() << "undecodable " << path;
  }
  if (image.width != width || image.pixels.size() != frame.size()) {
    return ::testing::AssertionFailure() << path << " is " << image.width << " wide, the frame " << width;
  }
  const double matching = MatchingShare(frame, image.pixels, tolerance);
  if (matching > share) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << matching << " of the pixels match " << path << ", wanted over " << share;
}
