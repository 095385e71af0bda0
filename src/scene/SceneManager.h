#pragma once
// The spine of the program outside a battle's inner loop. Scenes are requested from the scene
// table into a ring of 16 slots, loaded while the current scene runs, started when activated and
// ready, stopped, unloaded and deleted. Every scene adds its per-frame work to the two task lists
// "EVENT UPDATE" and "EVENT RENDER". Full-screen transitions cover the screen while one scene
// hands over to the next, and an interlude fills the frames in which no scene runs.
//
// The game module calls Update once per frame after the pads were read, and Render once while
// the frame is recorded. Main thread only; scenes call back into the manager from their tasks,
// which is safe because the slot passes are finished by then and task releases are deferred.
#include <cstdint>

#include "scene/Scene.h"
#include "scene/SceneManagerBase.h"
#include "scene/SceneSlot.h"

enum SceneFadeState : int32_t {
  kFadeIdle = 0,
  kFadeIn = 1,
  kFadeOut = 2,
  kFadeHeld = 3,
};

class SceneManager : public SceneManagerBase {
 public:
  static constexpr int32_t kSlotCount = 16;
  static constexpr int32_t kTransitionCount = 16;
  static constexpr int32_t kInterludeCount = 16;

  // Creates and names both task lists (either is null when the task manager has no list left)
  // over the table of `count` factories, which must outlive the manager.
  SceneManager(const SceneFactory* table, int32_t count);
  // Unloads and releases every scene still held, gives both task lists back, frees the
  // transitions and interludes.
  ~SceneManager() override;

  void Update() override;
  void Render() override;
  TaskList* GetTaskGroup(int32_t index) override;
  int32_t GetCurrentState() override;
  SceneSlot* GetSlot(int32_t index) override;
  int32_t GetSlotCount() override { return kSlotCount; }
  // Creates the scene of `id` in the next slot of the ring. Flags bit 0: load only once the
  // current slot is empty. Nothing for an id outside the table or without a factory.
  void Request(int32_t id, int32_t param, int32_t flags) override;
  void ActivateNext() override;
  void StopCurrent() override;
  void StopAll() override;
  void CancelNext() override;
  // 1 when installed (the manager owns it from then on); 0 for an index outside 0..15 or an
  // occupied entry (the caller keeps it).
  int32_t SetTransition(int32_t index, SceneTransition* transition) override;
  int32_t GetTransitionIndex() override { return transitionIndex_; }
  void ClearTransitions() override;
  int32_t GetFadeState() override { return fadeState_; }
  // Covers the screen with transition `index` at |speed| per frame; with activateWhenCovered the
  // current scene is stopped and its successor activated once the cover is complete.
  void FadeOut(int32_t index, float speed, int32_t activateWhenCovered) override;
  // Uncovers the screen from full cover at |speed| per frame.
  void FadeIn(int32_t index, float speed) override;
  void HoldFade() override;
  int32_t SetInterlude(int32_t index, SceneInterlude* interlude) override;
  int32_t SelectInterlude(int32_t index) override;
  int32_t GetInterludeIndex() override { return interludeIndex_; }
  void ClearInterludes() override;

  // Whether the table has a scene for the id (a request for it creates one).
  bool HasFactory(int32_t id) const {
    return id >= 0 && id < tableCount_ && table_ != nullptr && table_[id] != nullptr;
  }
  // Told the id of every scene as it starts (null: nobody). Tools that follow the running game,
  // such as the simulated panel's script, install one before the game starts.
  using StartObserver = void (*)(int32_t id);
  static void SetStartObserver(StartObserver observer);

  float GetFadeAlpha() const { return fadeAlpha_; }
  float GetFadeSpeed() const { return fadeSpeed_; }
  int32_t GetLastRequested() const { return lastRequested_; }
  int32_t GetCurrent() const { return current_; }

 private:
  void RunSlotPass();
  void StepSlot(SceneSlot& slot);
  void RunActivationPass();
  void AdvanceFade();
  void StepInterlude();
  // Stop on the slot's scene (when live and present), then state 6 and mode 0.
  void StopSlot(SceneSlot& slot);
  void UnloadSlot(SceneSlot& slot);
  SceneSlot& SlotAfter(int32_t base, int32_t k) { return slots_[(base + k) % kSlotCount]; }
  SceneTransition* ActiveTransition() const;
  SceneInterlude* SelectedInterlude() const;
  // A newer request exists than the scene of the current slot.
  bool HasNewerRequest() const { return current_ >= 0 && current_ != lastRequested_; }

  TaskList* updateList_ = nullptr;
  TaskList* renderList_ = nullptr;
  SceneSlot slots_[kSlotCount];
  int32_t lastRequested_ = 0;
  int32_t current_ = 0;
  const SceneFactory* table_;
  int32_t tableCount_;
  int32_t fadeState_ = kFadeIdle;
  float fadeAlpha_ = 1.0f;          // 0 picture visible, 1 covered
  float fadeSpeed_ = 1.0f / 60.0f;  // per frame; > 0 out, < 0 in, 0 idle
  int32_t activateWhenCovered_ = 0;
  SceneTransition* transitions_[kTransitionCount] = {};
  int32_t transitionIndex_ = -1;
  SceneInterlude* interludes_[kInterludeCount] = {};
  int32_t interludeIndex_ = 0;
  int32_t observedState_ = kSceneStateNone;
};
