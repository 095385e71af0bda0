/*
 * VersusScreen plugs into MenuScreen's task through FirstPhase, and each static phase callback
 * finds its screen through ScreenOf. The setup block is copied at construction, and its flags may
 * be cut down there. The screen owns its layouts, sprite list, music handle and both sides, and
 * the destructor releases them after stopping tasks and unbinding.
 */
#pragma once
// The versus screen shown while a battle loads: both portraits, both players' plates, the stage
// panel (or the trial panel) and, for event battles, the event's panel. It plays the versus
// jingle and a menu voice, runs 462 frames and then stays on its last picture.
#include <cstdint>

#include "menu/MenuScreen.h"
#include "menu/PortraitItem.h"
#include "menu/UserPlate.h"

class BattleSetupBuilder;
class LayoutNode;
class MenuLayout;
class MenuSoundHandle;
class SpriteList;
class TextureList;
struct PlayerSetup;

// Setup flags.
constexpr uint32_t kVersusVoiceKind3 = 0x2;
// Shows the trial panel in place of the stage frame and stage info.
constexpr uint32_t kVersusTrialPanel = 0x8;
// The constructor clears this flag when the event data fails to load.
constexpr uint32_t kVersusEventPanel = 0x10;
constexpr uint32_t kVersusJingle3 = 0x20;
// Takes effect only for sides whose player kind is 2.
constexpr uint32_t kVersusExtraPortrait = 0x40;

// 1 intro + 380 show + 1 turn + 80 hold frames.
constexpr int32_t kVersusFrames = 462;

struct VersusSetupBlock {
  uint32_t flags = 0;
  // Only bit 0 is used: the screen reads players[localSide & 1].
  int32_t localSide = 0;
  BattleSetupBuilder* builder = nullptr;
  // Indexed by side; a side's plate shows this profile unless its player kind is 2.
  PlayerSetup* players[2] = {nullptr, nullptr};
  // The frame number put on the trial panel's stage number.
  int32_t trialBattle = 0;
  int32_t trialTimeLeft = 0;  // 16.16 seconds
};

struct VersusSide {
  int32_t active = 0;
  // Set by ShowSide, cleared by HideSide and Stop.
  int32_t bound = 0;
  int32_t side = 0;
  int32_t character = 0;
  int32_t playerKind = 0;
  PortraitItem portrait;
  UserPlate plate;
};

class VersusScreen : public MenuScreen {
 public:
  explicit VersusScreen(const VersusSetupBlock& setup);
  ~VersusScreen() override;

  bool IsReady() override;
  bool Start() override;
  void Stop() override;
  bool IsMenuActive() const override;
  void DestroyTasks() override;
  bool IsFinished() const { return finished_ != 0; }
  void SetDrawGroups(uint32_t bits, bool on);
  uint32_t GetDrawGroups() const { return drawGroups_; }
  void Render(RenderCore& core) override;

  // side & 1 keeps the index in range.
  VersusSide& GetSide(int32_t side) { return sides_[side & 1]; }
  SpriteList* GetList() const { return list_; }
  uint32_t GetFlags() const { return setup_.flags; }
  LayoutNode* GetNode(int32_t i) const { return nodes_[i]; }
  int32_t GetStrokeAlpha() const { return strokeAlpha_; }

  enum Node : int32_t { kBack, kStroke, kGlare, kSpray, kStageMap, kStagePoint, kStageFrame, kStageInfo, kTrialInfo, kNodeCount };

 protected:
  const char* TaskName() const override { return "VERSUS"; }
  uint32_t TaskAttribute() const override { return 2048; }
  TaskCallback FirstPhase() const override { return &VersusScreen::IntroPhase; }
  void OpeningActions() override;

 private:
  static VersusScreen* ScreenOf(TaskHandle* handle);
  static void IntroPhase(TaskHandle* handle);
  static void ShowPhase(TaskHandle* handle);
  static void TurnPhase(TaskHandle* handle);
  static void HoldPhase(TaskHandle* handle);

  void CommonUpdate();
  void PlayIntroSound();
  void ShowSide(VersusSide& side);
  void HideSide(VersusSide& side);
  bool BindEventPanel();
  void ShowEventPanel();
  int32_t StageType() const;
  void DrawNode(RenderCore& core, LayoutNode* node);

  VersusSetupBlock setup_;
  int32_t finished_ = 0;
  // Render draws a group only when its bit is set here and in internalMask_, which also filters
  // the list's updates.
  uint32_t drawGroups_ = 0xFFFFFFFFu;
  uint32_t internalMask_ = 0xFFFFFFFFu;
  VersusSide sides_[2];
  MenuLayout* layout_ = nullptr;
  MenuLayout* eventLayout_ = nullptr;
  SpriteList* list_ = nullptr;
  MenuSoundHandle* music_ = nullptr;
  LayoutNode* nodes_[kNodeCount] = {};
  LayoutNode* eventNodes_[4] = {};  // "event_info", "vs_title", "vs_cond", "vs_pay"
  TextureList* eventTextures_ = nullptr;
  int32_t eventBound_ = 0;
  int32_t strokeAlpha_ = -1;
  int32_t sprayAlpha_ = -1;
  // Stays -2 until CommonUpdate looks up the MrtSprite program.
  int32_t mrtTechnique_ = -2;
};
