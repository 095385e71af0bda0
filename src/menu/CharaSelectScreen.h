#pragma once
// The character select: both sides choose a character (and a colour) on the grid against an
// optional countdown; a challenger may join in arcade play. The screen reports cursor changes
// and decisions through the setup's callback and asks the battle setup builder for the stage
// prefetch once both sides are ready. Phases: intro (55 frames), main, challenger (30 frames),
// time-out, exit (20 frames).
#include <cstdint>

#include "menu/CharaSelectLink.h"
#include "menu/CountdownTimer.h"
#include "menu/MenuScreen.h"
#include "menu/PlayerSlot.h"
#include "menu/SelectSetupBlock.h"

class LayoutNode;
class MenuLayout;
class MenuSoundHandle;
class Sprite;
class SpriteList;

constexpr int32_t kSelectIntroFrames = 55;
constexpr int32_t kSelectChallengerFrames = 30;
constexpr int32_t kSelectExitFrames = 20;

class CharaSelectScreen : public MenuScreen {
 public:
  explicit CharaSelectScreen(const SelectSetupBlock& setup);
  ~CharaSelectScreen() override;

  bool IsReady() override;
  bool Start() override;
  void Stop() override;
  void DestroyTasks() override;
  bool IsSelectionDone() const { return selectionDone_ != 0; }
  bool IsAborted() const { return 0; }
  bool IsFinished() const { return finished_ != 0; }
  // The arcade host keeps its challenger watch armed while this holds.
  bool AcceptsChallenger() const;
  bool IsSideReady(int32_t side) const { return side >= 0 && side < 2 && slots_[side].ready != 0; }
  void SetDrawGroups(uint32_t bits, bool on);
  uint32_t GetDrawGroups() const { return drawGroups_; }

  PlayerSlot& GetSlot(int32_t side) { return slots_[side & 1]; }
  CountdownTimer& GetCountdown() { return countdown_; }
  CharaSelectLink& GetLink() { return link_; }
  SpriteList* GetList() const { return list_; }
  bool IsStageDecided() const { return stageDecided_ != 0; }
  bool IsChallengerShown() const { return challengerShown_ != 0; }
  // The phase callback now running (for tests): 0 intro, 1 main, 2 challenger, 3 time-out,
  // 4 exit, -1 none.
  int32_t GetPhase() const;
  // Advances the challenger entry flag (the arcade host sets it when a second player joins).
  void SetChallengerEntry(bool on) { challengerEntry_ = on ? 1 : 0; }
  void Render(RenderCore& core) override;

 protected:
  const char* TaskName() const override { return "CHARA SELECT"; }
  uint32_t TaskAttribute() const override { return 1024; }
  TaskCallback FirstPhase() const override { return &CharaSelectScreen::IntroPhase; }
  void OpeningActions() override;

 private:
  static CharaSelectScreen* ScreenOf(TaskHandle* handle);
  static void IntroPhase(TaskHandle* handle);
  static void MainPhase(TaskHandle* handle);
  static void ChallengerPhase(TaskHandle* handle);
  static void TimeOutPhase(TaskHandle* handle);
  static void ExitPhase(TaskHandle* handle);

  void OpenSlots();
  void EnableInput();
  void DisableInput();
  void ShowChallenger();
  void TimeOut();
  void BeginExit();
  bool BothReady() const;
  void ExchangeState();
  bool PlaysPeer() const { return setup_.sides[(setup_.localSide & 1) ^ 1].playerKind == kSidePeer; }
  void ApplyPeerBlock();
  void FillLocalBlock();
  void UpdateSceneNodes();
  void UpdatePass(uint32_t mask, Sprite* carrier);
  void ReleaseNodes();

  SelectSetupBlock setup_;
  int32_t stageDecided_ = 0;
  int32_t selectionDone_ = 0;
  int32_t finished_ = 0;
  int32_t challengerShown_ = 0;
  int32_t acceptsChallenger_ = 0;
  int32_t challengerEntry_ = 0;
  uint32_t drawGroups_ = 0xFFFFFFFFu;
  uint32_t internalMask_ = 0xFFFFFFFFu;
  CountdownTimer countdown_;
  CharaSelectLink link_;
  PlayerSlot slots_[2];
  MenuLayout* layout_ = nullptr;
  SpriteList* list_ = nullptr;
  MenuSoundHandle* music_ = nullptr;
  LayoutNode* fadein_ = nullptr;
  LayoutNode* playerSelect_ = nullptr;
  LayoutNode* faceIn_ = nullptr;
  LayoutNode* faceOut_ = nullptr;
  LayoutNode* faceOut2_ = nullptr;
  Sprite* challengerFrame_ = nullptr;
  Sprite* challengerChara_ = nullptr;
};
