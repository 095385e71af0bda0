/*
 * Each override appends a RecordedCall to calls, whose kind field tells the callbacks apart: -1
 * for start, -2 for frame, 1 for motion, 2 for blend, 7 for box and 10 for command. A test runs a
 * script through the object, reads the order and count of calls with Count, and uses Clear to
 * reset between steps. Track and Entry wrap the datagen spec types so a script block can be
 * written as nested calls.
 */
#pragma once
// A battle object that records what its action-script player asks of it, and helpers to build
// small script blocks with the data generator's writer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleObject.h"
#include "tools/datagen/ActionScriptWriter.h"

struct RecordedCall {
  int32_t kind;  // track kind, or -1 start, -2 frame
  int32_t a;
  int32_t b;
  float value;
};

class ScriptTestOwner : public BattleObject {
 public:
  std::vector<RecordedCall> calls;
  int32_t conditionResult = 0;
  int32_t mirrored = 0;

  Vec4 points[4] = {};
  Vec4 previousPoints[4] = {};

  int32_t IsMirrored() override { return mirrored; }
  // An index outside 0..3 falls back to point 0, so index 5 returns &points[0] rather than reading
  // past the array.
  const Vec4* GetPointPosition(int32_t i) override { return &points[i >= 0 && i < 4 ? i : 0]; }
  const Vec4* GetPreviousPointPosition(int32_t i) override { return &previousPoints[i >= 0 && i < 4 ? i : 0]; }
  // Swaps parts 1 and 2 and leaves every other index as it is: 1 gives 2, 2 gives 1, 0 gives 0, 3
  // gives 3.
  int32_t GetMirroredPartIndex(int32_t i) override { return i == 1 ? 2 : (i == 2 ? 1 : i); }
  void OnScriptStart(int32_t chained) override { calls.push_back({-1, chained, 0, 0.0f}); }
  void OnScriptFrame() override { calls.push_back({-2, 0, 0, 0.0f}); }
  int32_t TestScriptCondition(const void*) override { return conditionResult; }
  // The motion goes in a and the layer in b.
  void OnMotionTrack(int32_t layer, int32_t motion, int32_t, float frame) override {
    calls.push_back({1, motion, layer, frame});
  }
  void OnBlendTrack(int32_t id, int32_t, const float*, const float* weights, float) override {
    // Only the first weight is recorded, so weights must hold at least one value.
    calls.push_back({2, id, 0, weights[0]});
  }
  void OnCommandTrack(const void* record) override {
    int32_t value;
    // Takes the 32-bit value at byte offset 4 of the record; memcpy reads it without needing the
    // pointer to be aligned.
    std::memcpy(&value, static_cast<const uint8_t*>(record) + 4, 4);
    calls.push_back({10, value, 0, 0.0f});
  }
  void OnBoxTrack(const ScriptBoxRecord* record, int32_t hitClass, int32_t key) override {
    calls.push_back({7, hitClass, key, 0.0f});
    // The base handler still runs after recording, so box behaviour is kept and not only logged.
    BattleObject::OnBoxTrack(record, hitClass, key);
  }

  int32_t Count(int32_t kind) const {
    int32_t n = 0;
    // The comparison adds 1 for each matching call.
    for (const RecordedCall& call : calls) n += call.kind == kind;
    return n;
  }
  void Clear() { calls.clear(); }
};

inline datagen::ScriptTrackSpec Track(uint16_t kind,
                                      std::vector<datagen::ScriptRangeSpec> ranges) {
  datagen::ScriptTrackSpec track;
  track.kind = kind;
  track.ranges = std::move(ranges);
  return track;
}

inline datagen::ScriptEntrySpec Entry(int16_t length, uint32_t flags,
                                      std::vector<datagen::ScriptTrackSpec> tracks) {
  datagen::ScriptEntrySpec entry;
  entry.length = length;
  entry.flags = flags;
  entry.tracks = std::move(tracks);
  return entry;
}
