#include "tools/datagen/SoundContent.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/BattleCallContent.h"
#include "tools/datagen/BattleSfx.h"
#include "tools/datagen/CpkWriter.h"
#include "tools/datagen/CueSheetWriter.h"

namespace datagen {

namespace {

constexpr uint32_t kRate = 48000;

// One cue playing one in-sheet sound: cue, synth and element share the name.
void AddSound(CueSheetWriter& sheet, const std::string& name, uint32_t id, const std::vector<float>& sound,
              const std::string& group) {
  sheet.AddCue(name, id, EncodeAdx({sound, sound}, AdxEncodeOptions()), static_cast<uint32_t>(sound.size()), group);
}

void AddTone(CueSheetWriter& sheet, const std::string& name, uint32_t id, float hertz, float seconds,
             const std::string& group) {
  AddSound(sheet, name, id, MakeTone(hertz, seconds, 0.5f, kRate), group);
}

// Impacts by strength (light, heavy, strongest): longer, lower and with more body as they grow.
ImpactSpec HitImpact(uint32_t strength, uint32_t seed) {
  const ImpactSpec specs[3] = {
      {0.16f, 3200.0f, 0.018f, 110.0f, 0.035f, 0.8f, 0.7f, 0},
      {0.24f, 2400.0f, 0.028f, 80.0f, 0.055f, 1.1f, 0.8f, 0},
      {0.32f, 1800.0f, 0.040f, 62.0f, 0.080f, 1.3f, 0.9f, 0},
  };
  ImpactSpec spec = specs[strength];
  spec.seed = seed;
  return spec;
}

// A knockout blow: the impact of its strength with a longer, deeper tail.
ImpactSpec KnockoutImpact(uint32_t strength, uint32_t seed) {
  ImpactSpec spec = HitImpact(strength, seed);
  spec.seconds += 0.12f;
  spec.noiseDecay *= 1.5f;
  spec.thumpHertz *= 0.8f;
  spec.thumpDecay *= 1.8f;
  spec.peak = 0.95f;
  return spec;
}

// A blocked blow: muffled noise, a short mid knock and little tail.
ImpactSpec GuardKnock(uint32_t seed) { return {0.14f, 900.0f, 0.012f, 170.0f, 0.025f, 0.9f, 0.6f, seed}; }

// A body or object meeting the floor: hardly any crack, a deep soft thump.
ImpactSpec GroundThud(uint32_t seed) { return {0.22f, 420.0f, 0.030f, 58.0f, 0.060f, 1.6f, 0.7f, seed}; }

std::vector<float> Impact(const ImpactSpec& spec) { return MakeImpact(spec, kRate); }

Bytes StreamedTone() {
  const std::vector<float> tone = MakeTone(330.0f, 0.75f, 0.5f, kRate);
  return EncodeAdx({tone, tone}, AdxEncodeOptions());
}

// The cue whose waveform the sheet's archive holds rather than the sheet itself.
void AddStreamedCue(CueSheetWriter& sheet) {
  sheet.cues.push_back({"BTL_STREAM", kBattleCommonStreamCue, "BTL_STREAM", "", 0});
  SynthDef stream;
  stream.name = "BTL_STREAM";
  stream.element = kBattleCommonStreamName;
  sheet.synths.push_back(stream);
  ElementDef element;
  element.name = kBattleCommonStreamName;  // no data: read from the sheet's archive
  sheet.elements.push_back(element);
}

}  // namespace

Bytes MakeGameSeSheet() {
  CueSheetWriter sheet;
  const float pitches[kGameSeCues] = {523.25f, 587.33f, 659.25f, 698.46f,
                                      783.99f, 880.0f,  987.77f, 1046.5f};
  for (uint32_t id = 0; id < kGameSeCues; ++id) {
    AddTone(sheet, "SE_" + std::to_string(id), id, pitches[id], 0.12f, "SE");
  }
  sheet.voiceLimitGroups = {{"SE", 8}};
  return sheet.Build();
}

namespace {

// The fight's common sounds that the sheet holds in itself, in cue-ID order: the hit and guard
// cues, hits by strength from the damage rows (and their knockout forms 50 IDs on), the throw
// break, the clash of two attacks, an object or body landing, an armoured hit and the swings that
// start moves. Sorted by ID, with the streamed cue (ID 2) going between the second and third.
struct CommonSound {
  const char* name;
  uint32_t id;
};

const CommonSound kCommonSounds[] = {
    {"BTL_HIT", kBattleHitCue},
    {"BTL_GUARD", kBattleGuardCue},
    {"BTL_HIT_LIGHT", kBattleStrikeCue},
    {"BTL_HIT_HEAVY", kBattleStrikeCue + 1},
    {"BTL_HIT_STRONG", kBattleStrikeCue + 2},
    {"BTL_KO_LIGHT", kBattleKnockoutCue},
    {"BTL_KO_HEAVY", kBattleKnockoutCue + 1},
    {"BTL_KO_STRONG", kBattleKnockoutCue + 2},
    {"BTL_THROW_BREAK", kBattleThrowBreakCue},
    {"BTL_CLASH", kBattleClashCue},
    {"BTL_GROUND", kBattleGroundCue},
    {"BTL_ARMOUR", kBattleArmourCue},
    {"BTL_SWING_LIGHT", kBattleSwingCue},
    {"BTL_SWING_HEAVY", kBattleSwingCue + 1},
    {"BTL_SWING_STRONG", kBattleSwingCue + 2},
};

}  // namespace

std::vector<float> MakeBattleCommonSound(uint32_t id) {
  const uint32_t seed = 11 + id;  // each cue its own noise
  switch (id) {
    case kBattleHitCue:
      return Impact(HitImpact(0, seed));
    case kBattleGuardCue:
    case kBattleThrowBreakCue:
    case kBattleArmourCue:
      return Impact(GuardKnock(seed));
    case kBattleClashCue:
      return Impact(HitImpact(2, seed));
    case kBattleGroundCue:
      return Impact(GroundThud(seed));
    default:
      break;
  }
  if (id >= kBattleStrikeCue && id < kBattleStrikeCue + 3) return Impact(HitImpact(id - kBattleStrikeCue, seed));
  if (id >= kBattleKnockoutCue && id < kBattleKnockoutCue + 3) {
    return Impact(KnockoutImpact(id - kBattleKnockoutCue, seed));
  }
  if (id >= kBattleSwingCue && id < kBattleSwingCue + 3) {
    const uint32_t s = id - kBattleSwingCue;
    const float seconds[3] = {0.16f, 0.22f, 0.3f};
    const float from[3] = {700.0f, 500.0f, 380.0f};
    const float to[3] = {2600.0f, 1900.0f, 1400.0f};
    return MakeWhoosh(seconds[s], from[s], to[s], 0.45f, seed, kRate);
  }
  return {};
}

namespace {

// The game plays a cue of a sheet only when its ID is below the sheet's cue count, so a sheet's
// IDs must run unbroken from 0: every ID nobody asks for gets a cue of one shared moment of
// silence, in ID order.
void FillCueIdGaps(CueSheetWriter& sheet) {
  std::vector<bool> present;
  for (const CueDef& cue : sheet.cues) {
    if (cue.id >= present.size()) present.resize(cue.id + 1, false);
    present[cue.id] = true;
  }
  bool any = false;
  for (uint32_t id = 0; id < present.size(); ++id) {
    if (present[id]) continue;
    sheet.cues.push_back({"BTL_UNUSED_" + std::to_string(id), id, "BTL_QUIET", "", 0});
    any = true;
  }
  if (!any) return;
  std::stable_sort(sheet.cues.begin(), sheet.cues.end(),
                   [](const CueDef& a, const CueDef& b) { return a.id < b.id; });
  const std::vector<float> quiet(kRate / 100, 0.0f);
  sheet.AddElement("BTL_QUIET", EncodeAdx({quiet, quiet}, AdxEncodeOptions()), static_cast<uint32_t>(quiet.size()));
}

// A call of the round flow, the judge or the gauges: mono at the calls' rate.
void AddCall(CueSheetWriter& sheet, const BattleCall& call, bool speech) {
  const std::vector<float> sound = MakeBattleCallSound(call.id, speech);
  AdxEncodeOptions options;
  options.sampleRate = kBattleCallRate;
  sheet.AddCue(call.name, call.id, EncodeAdx({sound}, options), static_cast<uint32_t>(sound.size()));
}

}  // namespace

namespace {

Bytes BuildBattleCommonSheet(bool speech) {
  CueSheetWriter sheet;
  // The fight sounds and the calls, merged in ID order.
  size_t call = 0;
  for (const CommonSound& sound : kCommonSounds) {
    while (call < BattleCallCount() && BattleCallAt(call).id < sound.id) AddCall(sheet, BattleCallAt(call++), speech);
    if (sound.id > kBattleCommonStreamCue && sheet.cues.size() == 2) AddStreamedCue(sheet);
    AddSound(sheet, sound.name, sound.id, MakeBattleCommonSound(sound.id), "");
  }
  while (call < BattleCallCount()) AddCall(sheet, BattleCallAt(call++), speech);
  FillCueIdGaps(sheet);
  return sheet.Build();
}

}  // namespace

// Speaking the calls takes a while and the sheet never changes within a run: it is made once
// per kind and handed out as copies.
Bytes MakeBattleCommonSheet(bool speech) {
  static std::mutex lock;
  static Bytes made[2];
  std::lock_guard<std::mutex> guard(lock);
  Bytes& sheet = made[speech ? 1 : 0];
  if (sheet.empty()) sheet = BuildBattleCommonSheet(speech);
  return sheet;
}

Bytes MakeBattleCommonArchive() {
  CpkWriter archive;
  archive.itoc = true;
  archive.Add({"", kBattleCommonStreamName, 0, StreamedTone(), true, 0, ""});
  return archive.Build();
}

void BuildSoundContent(DataTree& tree) {
  tree.Write("Game\\Sound\\GAME_SE.csb", MakeGameSeSheet());
  tree.Write("Battle\\System\\BTL_CMN.csb", MakeBattleCommonSheet());
  tree.Write("Battle\\System\\BTL_CMN.cpk", MakeBattleCommonArchive());
}

}  // namespace datagen
