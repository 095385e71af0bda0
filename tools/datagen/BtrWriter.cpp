/*
 * Lays out "#BTR" trail data in a zero-filled buffer: the 20-byte header, one 192-byte record per
 * item at fixed offsets, then each item's texture layers (at most two, 28 bytes each) appended
 * behind the whole item table. Each item records where its layers sit, as offsets from the item's
 * own start.
 */
#include "tools/datagen/BtrWriter.h"

#include <cstring>

namespace datagen {

namespace {

constexpr size_t kHeaderBytes = 20;
constexpr size_t kItemBytes = 192;
constexpr size_t kLayerBytes = 28;

template <typename T>
void Put(Bytes& out, size_t at, T v) {
  // Copies the value's bytes in the host's byte order; the field must fit inside the buffer, which
  // holds because every offset lies inside a zero-filled item or layer.
  std::memcpy(&out[at], &v, sizeof v);
}

void PutFloats(Bytes& out, size_t at, const float* v, int n) {
  for (int i = 0; i < n; ++i) Put(out, at + 4 * static_cast<size_t>(i), v[i]);
}

}  // namespace

// Layout: header, the items, then each item's layers.
Bytes WriteBtr(const std::vector<BtrItemSpec>& items) {
  // The buffer starts zeroed, so unwritten gaps stay zero: header bytes 6-11 and item bytes 60-63,
  // 140-143 and 184-191.
  Bytes out(kHeaderBytes + kItemBytes * items.size(), 0);
  std::memcpy(out.data(), "#BTR", 4);
  Put<int16_t>(out, 4, -2);
  Put<int32_t>(out, 12, static_cast<int32_t>(items.size()));
  // The first item's offset, equal to the header size, since the items follow the header directly.
  Put<int32_t>(out, 16, static_cast<int32_t>(kHeaderBytes));
  for (size_t i = 0; i < items.size(); ++i) {
    const BtrItemSpec& t = items[i];
    const size_t at = kHeaderBytes + i * kItemBytes;
    Put(out, at, t.flags);
    Put(out, at + 4, t.node1);
    Put(out, at + 6, t.node2);
    Put(out, at + 8, t.format);
    Put(out, at + 12, t.normalBend);
    PutFloats(out, at + 16, t.colorA, 4);
    PutFloats(out, at + 32, t.colorB, 4);
    Put(out, at + 48, t.width);
    Put(out, at + 52, t.drift);
    Put(out, at + 56, t.wave);
    PutFloats(out, at + 64, t.colorAEnd, 4);
    PutFloats(out, at + 80, t.colorBEnd, 4);
    Put(out, at + 96, t.widthEnd);
    Put(out, at + 100, t.driftEnd);
    Put(out, at + 104, t.waveEnd);
    PutFloats(out, at + 112, t.offset, 4);
    PutFloats(out, at + 128, t.rotation, 3);
    Put(out, at + 144, t.delay);
    Put(out, at + 148, t.interval);
    Put(out, at + 152, t.duration);
    Put(out, at + 156, t.life);
    Put(out, at + 160, t.subdivisions);
    Put<int16_t>(out, at + 162, static_cast<int16_t>(t.layers.size()));
    Put(out, at + 172, t.tangentScale);
    Put(out, at + 176, t.cameraPull);
    Put(out, at + 180, t.waveFrequency);
    for (size_t j = 0; j < t.layers.size() && j < 2; ++j) {
      // Each layer goes at the current end, so item 0's layers come before item 1's, all after the
      // item table; indices, not pointers, survive the resize.
      const size_t layer = out.size();
      out.resize(layer + kLayerBytes, 0);
      // Stored relative to the item, not the file: with two items, item 0's first layer lands at
      // 20 + 384 = 404 and is stored as 384.
      Put<int32_t>(out, at + 164 + 4 * j, static_cast<int32_t>(layer - at));
      const BtrLayerSpec& l = t.layers[j];
      out[layer + 1] = l.texture;
      out[layer + 2] = l.address;
      out[layer + 3] = l.filter;
      Put(out, layer + 10, l.uvMode);
      PutFloats(out, layer + 12, l.data, 4);
    }
  }
  return out;
}

}  // namespace datagen
