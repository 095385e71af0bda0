#pragma once
// The 32-bit key every recorded run carries. Runs play in ascending unsigned order, so the fields
// that decide the frame order sit highest: level, then render layer, then pass, then depth.
#include <cstdint>

using DrawSortKey = uint32_t;

constexpr uint32_t kSortLevelShift = 29;  // 0-7; the HUD uses 7
constexpr uint32_t kSortLayerShift = 24;  // 0-29, index into the post-effect layer table
constexpr uint32_t kSortPassShift = 20;   // 0 opaque, 5 additive, 6 subtractive, 7 alpha-blended
constexpr uint32_t kSortDepthMask = 0xFFFFF;  // far objects small; 0 and 0xFFFFF frame passes

constexpr DrawSortKey PackDrawSortKey(uint32_t level, uint32_t layer, uint32_t pass,
                                      uint32_t depth) {
  return level << kSortLevelShift | (layer & 31) << kSortLayerShift |
         (pass & 15) << kSortPassShift | (depth & kSortDepthMask);
}
constexpr uint32_t SortKeyLevel(DrawSortKey key) { return key >> kSortLevelShift; }
constexpr uint32_t SortKeyLayer(DrawSortKey key) { return key >> kSortLayerShift & 31; }
constexpr uint32_t SortKeyPass(DrawSortKey key) { return key >> kSortPassShift & 15; }
constexpr uint32_t SortKeyDepth(DrawSortKey key) { return key & kSortDepthMask; }
