/*
 * Makes up the battle HUD module from seven parts kept in one array. The enum index of each slot
 * matches the concrete type created there, which lets the typed getters cast safely. Lifecycle
 * calls, ready checks and visibility go to every non-null part, and the pause queries go to the
 * pause part alone. The sprite filters are registered before any part exists and removed only
 * after all parts are deleted.
 */
#include "battle/hud/BattleHud.h"

#include "battle/hud/HudAnnouncePart.h"
#include "battle/hud/HudCockpitPart.h"
#include "battle/hud/HudContinuePart.h"
#include "battle/hud/HudFilters.h"
#include "battle/hud/HudIconPart.h"
#include "battle/hud/HudMessagePart.h"
#include "battle/hud/HudPausePart.h"
#include "battle/hud/HudResultPart.h"
#include "graphics/2d/SpriteManager.h"

namespace {

// These indices must match both the creation order in the constructor and the order of kPartBits.
enum : int32_t { kCockpit = 0, kAnnounce, kMessage, kResult, kPause, kContinue, kIcon };

// The visibility bit of each part in storage order.
constexpr uint32_t kPartBits[kHudPartCount] = {kHudBitCockpit, kHudBitAnnouncements,
                                               kHudBitMessages, kHudBitResult,
                                               kHudBitPause,   kHudBitContinue,
                                               kHudBitIcons};

}  // namespace

BattleModule* BattleHud::Create() { return new BattleHud(); }

BattleHud::BattleHud() {
  SpriteManager& manager = SpriteManager::Instance();
  // The sprite manager is started only if nothing has started it already, and it gets no argument.
  if (!manager.IsStarted()) manager.Start(nullptr);
  RegisterHudFilters();
  parts_[kCockpit] = new HudCockpitPart();
  parts_[kAnnounce] = new HudAnnouncePart();
  parts_[kMessage] = new HudMessagePart();
  parts_[kResult] = new HudResultPart();
  parts_[kPause] = new HudPausePart();
  parts_[kContinue] = new HudContinuePart();
  parts_[kIcon] = new HudIconPart();
}

BattleHud::~BattleHud() {
  // Each slot is nulled after deletion, so any later loop over the parts skips it.
  for (HudPart*& part : parts_) {
    delete part;
    part = nullptr;
  }
  UnregisterHudFilters();
}

void BattleHud::Load(const BattleSetup* setup) {
  for (HudPart* part : parts_) {
    if (part != nullptr) part->Load(setup);
  }
}

// Returns 1 only when every existing part reports ready. Empty slots count as ready.
int32_t BattleHud::IsReady() {
  for (HudPart* part : parts_) {
    if (part != nullptr && !part->IsReady()) return 0;
  }
  return 1;
}

void BattleHud::Start(const RoundStartInfo* info) {
  for (HudPart* part : parts_) {
    if (part != nullptr) part->Start(info);
  }
}

void BattleHud::Stop() {
  for (HudPart* part : parts_) {
    if (part != nullptr) part->Stop();
  }
}

void BattleHud::Unload() {
  for (HudPart* part : parts_) {
    if (part != nullptr) part->Unload();
  }
}

// The whole mask is stored, but only parts whose bit is set get SetVisible with all bits. Parts
// outside the mask keep their state: mask 0x6 with on=0 hides the announcement and message parts
// and leaves the rest as they are.
void BattleHud::SetVisibleParts(uint32_t mask, int32_t on) {
  visible_ = mask;
  for (int32_t i = 0; i < kHudPartCount; ++i) {
    if ((mask & kPartBits[i]) != 0 && parts_[i] != nullptr) parts_[i]->SetVisible(kHudAllBits, on);
  }
}

HudCockpitPart* BattleHud::GetCockpitPart() const { return static_cast<HudCockpitPart*>(parts_[kCockpit]); }
HudAnnouncePart* BattleHud::GetAnnouncePart() const { return static_cast<HudAnnouncePart*>(parts_[kAnnounce]); }
HudMessagePart* BattleHud::GetMessagePart() const { return static_cast<HudMessagePart*>(parts_[kMessage]); }
HudResultPart* BattleHud::GetResultPart() const { return static_cast<HudResultPart*>(parts_[kResult]); }
HudPausePart* BattleHud::GetPause() const { return static_cast<HudPausePart*>(parts_[kPause]); }

int32_t BattleHud::OpenPause(int32_t player) {
  HudPausePart* pause = GetPause();
  // Opens only from the closed state. It returns 0 when the pause is already open or missing, and
  // 1 after opening it for the given player.
  if (pause == nullptr || pause->GetState() != kPauseClosed) return 0;
  pause->Open(nullptr, player);
  return 1;
}

int32_t BattleHud::IsPauseOpen() const {
  const HudPausePart* pause = GetPause();
  return pause != nullptr && pause->GetState() != kPauseClosed ? 1 : 0;
}

int32_t BattleHud::GetPauseChoice() const {
  const HudPausePart* pause = GetPause();
  // Without a pause part the answer is kPauseChoiceNone.
  return pause != nullptr ? pause->GetResult() : kPauseChoiceNone;
}
HudContinuePart* BattleHud::GetContinuePart() const { return static_cast<HudContinuePart*>(parts_[kContinue]); }
HudIconPart* BattleHud::GetIconPart() const { return static_cast<HudIconPart*>(parts_[kIcon]); }

// The interface getters hand back the same concrete parts, converted to their interface types.
HudCockpit* BattleHud::GetCockpit() { return GetCockpitPart(); }
HudMessage* BattleHud::GetMessage() { return GetMessagePart(); }
HudAnnounce* BattleHud::GetAnnounce() { return GetAnnouncePart(); }
HudResult* BattleHud::GetResult() { return GetResultPart(); }
HudContinue* BattleHud::GetContinue() { return GetContinuePart(); }
HudIcon* BattleHud::GetIcon() { return GetIconPart(); }
