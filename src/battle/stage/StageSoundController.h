#pragma once
// The stage's own sounds. Two voices play positional one-shots that other parts ask for (the
// separator area picks the variant); seven slots play the cues the stage scripts start, each on
// a voice of its own. A cue may carry parameters that turn where a source stands relative to the
// camera (distance, direction, side) into values of the cue's named controls every frame. A cue
// marked automatic starts with every match and is never pushed out by another cue.
#include <cstdint>

#include "core/Vec4.h"

struct StageFiles;
class StageObject;

constexpr int32_t kStageCommonSheet = 13;
constexpr int32_t kStageAmbienceSheet = 14;
constexpr int32_t kStagePositionalVoice = 21;  // channels 0 and 1
constexpr int32_t kStageSlotVoice = 23;        // slot i plays on voice 23 + i
constexpr int32_t kStageSoundSlots = 7;

constexpr uint32_t kStageSlotChanged = 0x1;
constexpr uint32_t kStageCueAutomatic = 0x1;

enum StageSoundParamKind : int32_t {
  kSoundParamNone = 0,
  kSoundParamDistance = 1,
  kSoundParamInvDistance = 2,
  kSoundParam2dPan = 3,
  kSoundParam3dPan = 4,
  kSoundParamXPos = 5,
};

struct StageSoundSlot {
  Vec4 position;  // where the cue was played (w 1)
  uint32_t flags;
  int32_t cue;      // -1: free
  int32_t counter;  // frames the cue has played
};

struct StageSoundParamInfo {
  char name[32];  // the cue's control
  int32_t kind;
  StageObject* object;  // whose node is the source; null: the slot's position
  int32_t node;
  float range;
};

struct StageSoundCue {
  uint32_t flags;
  int32_t slot;  // fixed slot 0..6, or -1 for any free one
  int32_t parameterCount;
  StageSoundParamInfo* parameters;
};

// What the listener is: the battle camera's eye and its flat forward direction (unit, y 0).
struct StageListener {
  Vec4 eye;
  Vec4 forward;
};

class StageSoundController {
 public:
  // Loads the common cue sheet into slot 13 and then the ambience sheet into slot 14; without
  // both the controller does nothing.
  explicit StageSoundController(const StageFiles* files);
  virtual ~StageSoundController();
  StageSoundController(const StageSoundController&) = delete;
  StageSoundController& operator=(const StageSoundController&) = delete;

  int32_t IsLoaded() const { return loaded_; }
  void InitCueTable(int32_t n);
  void PlayCue(int32_t cue, const Vec4* position);
  // The first free slot; else the non-automatic slot that has played longest (the later of
  // equals), stopped and cleared; -1 when all seven hold automatic cues.
  int32_t AllocateSlot();
  void StopCue(int32_t cue);
  void SetParameter(int32_t cue, const char* name, float value);
  void StartAutoCues();
  void StopAll();
  void HaltSlots();
  void PlayPositional(int32_t channel, int32_t cue, int32_t area, float pan);
  // Every frame: the round's level on the slot voices, finished slots freed, parameters.
  void Update();
  // The round's level: 0 while the round is being decided or the results show, fading in phase 5.
  float StepLevel(int32_t phase, uint32_t roundFlags, float frameStep);
  void UpdateSlotParameters(int32_t slot, const StageListener& listener);

  // Script set-up of the cue table.
  StageSoundCue* Cue(int32_t cue);
  // Replaces the cue's parameters with count zeroed records.
  void SetCueInfo(int32_t cue, int32_t slot, int32_t automatic, int32_t count);
  StageSoundParamInfo* Param(int32_t cue, int32_t parameter);

  const StageSoundSlot& Slot(int32_t i) const { return slots_[i]; }
  // The slots themselves (play counters advance only while a voice sounds; tests age them).
  StageSoundSlot* Slots() { return slots_; }
  int32_t GetCueCount() const { return cueCount_; }
  // The last value each parameter of a slot was set to (for the parameters in order).
  float LastValue(int32_t slot, int32_t parameter) const;

  // Where the listener is, from the battle camera; false without a camera.
  static bool Listener(StageListener* out);
  static float Calc3DPan(const Vec4& eye, const Vec4& point);
  static float Calc2DPan(const Vec4& eye, const Vec4& point);
  static float CalcDistance(const Vec4& eye, const Vec4& point);
  // A parameter's value for a source at s.
  static float ParameterValue(const StageSoundParamInfo& info, const Vec4& s, const StageListener& listener);

 private:
  static constexpr int32_t kRememberedValues = 8;

  void ClearSlot(int32_t i);
  void FreeCueTable();
  int32_t AmbienceCueCount() const;

  StageSoundSlot slots_[kStageSoundSlots];
  StageSoundCue* cues_ = nullptr;
  int32_t loaded_ = 0;
  int32_t cueCount_ = 0;
  float lastValues_[kStageSoundSlots][kRememberedValues] = {};
};

// The round level of the slot voices, kept over frames (1.0 at program start).
float& StageSoundLevel();
