/*
 * Draws the fight cockpit: per-player vitality, recoverable, super and revenge gauges, win icons,
 * counters and name plates, plus the shared KO sign and timer. LoadPart creates the nodes, and
 * StartPart adds them to the sprite list under mask bits, shifted by 16 for player 1 so each panel
 * owns its half of the mask. Setters from the battle change only target values; each frame,
 * UpdateFrame advances the displayed values toward those targets and drives the node frames from
 * them. The super and revenge gauges are small state machines that swap list entries as thresholds
 * are crossed. RenderFrame draws the low groups under a HUD key and the high groups through
 * DrawList.
 */
#include "battle/hud/HudCockpitPart.h"

#include <cstdio>
#include <initializer_list>

#include "arcade/ArcadeSystem.h"
#include "battle/BattleSetup.h"
#include "battle/hud/HudLayout.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/font/FontLibrary.h"
#include "graphics/font/TextTexture.h"
#include "graphics/render/RenderCore.h"
#include "graphics/shader/ShaderLibrary.h"
#include "scene/GameContext.h"

namespace {

constexpr HudTaskKeys kKeys = {"HUD COCKPIT", 0x7100000, 0xA100000, kHudTaskAttributes};
// These mask bits are not shifted, since the KO sign, the timer and the plus count are shared by
// both players.
constexpr uint32_t kMaskKo = 0x1;
constexpr uint32_t kMaskTime = 0x2;
constexpr uint32_t kMaskPlus = 0x4;
constexpr int32_t kOptionGaugeStyle = 42;
// Fifteen seconds in 16.16 fixed point. The timer counts as in danger below this value.
constexpr Fixed kDangerSeconds = 15 << 16;
// Any player whose vitality target falls below a fifth of the gauge puts the KO sign into danger.
constexpr float kDangerVitality = 0.2f;
constexpr uint32_t kDangerTransformFlags = kTransformFixed | kTransformKeepColor | kTransformKeepScale;
constexpr uint32_t kHudLayer = 18;
constexpr int32_t kNameCharacters = 10;
constexpr char16_t kNoName[] = u"ＮＯ　ＮＡＭＥ";
constexpr char16_t kWideSpace = u'\u3000';

// Divides in fixed point and converts from 16.16 to a float clamped to 0..1. A maximum of zero or
// less gives 0. For example, 50<<16 over 200<<16 gives 0.25.
float Ratio(Fixed current, Fixed maximum) {
  if (maximum <= 0) return 0.0f;
  const Fixed ratio = FixedDiv(current, maximum);
  const float value = static_cast<float>(ratio) / 65536.0f;
  return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void SetColor(SpriteTransform& t, float r, float g, float b, float a, uint32_t add) {
  t.r = r;
  t.g = g;
  t.b = b;
  t.a = a;
  t.addColor = add;
}

// Subtracts one only once, so it wraps correctly only for steps of at most one from a phase below
// one.
float Wrap01(float phase) { return phase >= 1.0f ? phase - 1.0f : phase; }

}  // namespace

// The condition holds a statistic index, a threshold and a mode. An index outside 0..55 or mode 0
// gives false, mode 2 needs the statistic at or above the threshold, mode 3 at or below it, and
// any other mode is true. With statistics[5]=7 and threshold 5, mode 2 holds and mode 3 does not.
bool CheckStatisticCondition(const int32_t* condition, const int32_t* statistics) {
  const int32_t index = condition[0];
  const int32_t threshold = condition[1];
  const int32_t mode = condition[2];
  if (index < 0 || index > 55 || mode == 0) return false;
  if (mode == 2) return statistics[index] >= threshold;
  if (mode == 3) return threshold >= statistics[index];
  return true;
}

HudCockpitPart::HudCockpitPart() : HudPart(kKeys) {}

HudCockpitPart::~HudCockpitPart() { UnloadPart(); }

void HudCockpitPart::LoadPart(const BattleSetup* setup) {
  // Capped at two players. Without a setup, the timer has no limit and trial mode is off.
  players_ = setup != nullptr ? Clamp(setup->playerCount, 0, 2) : 0;
  timeLimit_ = setup != nullptr ? setup->roundTime : kNoTimeLimit;
  trial_ = setup != nullptr && setup->battleMode == 2 ? 1 : 0;
  timer_ = HudFixedValue{};
  layout_ = new HudLayout(HudResourceTable::GetSystemSlot(kHudSlotCockpit), nullptr);
  koFrame_ = layout_->CreateNodeByName("ko_frame");
  // In trial mode (battle mode 2) the KO and time slots take the trial nodes, and the plus count
  // exists only in this mode.
  if (trial_) {
    ko_ = layout_->CreateNodeByName("timeleft");
    time_ = layout_->CreateNodeByName("trial_time");
    plusCount_ = layout_->CreateNodeByName("pulus_count");
  } else {
    ko_ = layout_->CreateNodeByName("ko");
    // The time node depends on whether the round has a time limit.
    time_ = layout_->CreateNodeByName(timeLimit_ == kNoTimeLimit ? "time_inf" : "time");
  }
  frameOutTop_ = layout_->CreateSpriteByName("frame_out_top");
  frameOutBottom_ = layout_->CreateSpriteByName("frame_out_bottom");
  for (int32_t p = 0; p < players_; ++p) LoadPanel(panels_[p], p);
}

void HudCockpitPart::LoadPanel(HudCockpitPanel& panel, int32_t p) {
  const BattlePlayerSetup& player = setup_->players[p];
  int32_t humans = 0;
  // Players of kind 2 are not counted. The panel is a versus panel only when both players are of
  // another kind.
  for (int32_t i = 0; i < players_; ++i) humans += setup_->players[i].playerKind != 2 ? 1 : 0;
  panel.player = p;
  // Player 1's mask bits sit 16 above player 0's, so shifting a mask by this value addresses one
  // panel only.
  panel.shift = 16u * static_cast<uint32_t>(p);
  panel.characterId = player.characterId;
  panel.winsNeeded = setup_->RoundsToWin();
  panel.human = player.playerKind != 2 ? 1 : 0;
  panel.versus = humans > 1 ? 1 : 0;
  panel.matchMode = setup_->battleMode;
  for (int32_t i = 0; i < 3; ++i) panel.condition[i] = player.statisticCondition[i];
  panel.characterLayout = new HudLayout(HudResourceTable::GetCharacterSlot(player.characterId), nullptr);
  for (int32_t g = 0; g < kHudGaugeCount; ++g) {
    // The super gauge animates over a duration of 8 and every other gauge over 10. All four range
    // from 0 to 1.
    const float duration = g == kHudGaugeSuper ? 8.0f : 10.0f;
    panel.gauges[g].Configure(0.0f, 1.0f, 0.01f, kHudValueLinear, duration);
  }
  panel.wins.Configure(0, 99, 0, kHudValueJump, 0);
  panel.score.Configure(0, 99999999, 0, kHudValueLinear, 10);
  for (HudIntValue& icon : panel.winIcons) icon.Configure(0, 8, 0, kHudValueJump, 0);
  panel.eventCounter.Configure(0, 99, 0, kHudValueJump, 0);
  HudLayout& l = *layout_;
  panel.winmark = l.CreatePlayerNode("winmark", p);
  panel.winmarkBlink = l.CreatePlayerNode("winmark_blink", p);
  panel.playerTag = l.CreatePlayerNode("player", p);
  panel.vitalFrame = l.CreatePlayerNode("vital_frame", p);
  panel.vital = l.CreatePlayerNode("vital", p);
  panel.vitalMax = l.CreatePlayerNode("vital_max", p);
  panel.vitalSecret = l.CreatePlayerNode("vital_secret", p);
  panel.recov = l.CreatePlayerNode("recov", p);
  panel.revenge = l.CreatePlayerNode("revenge", p);
  panel.revengeOn = l.CreatePlayerNode("revenge_on", p);
  panel.revengeMax = l.CreatePlayerNode("revenge_max", p);
  panel.revengeFrame = l.CreatePlayerNode("revenge_frame", p);
  panel.scFrame = l.CreatePlayerNode("sc_frame", p);
  panel.sc = l.CreatePlayerNode("sc", p);
  panel.scPartOn = l.CreatePlayerNode("sc_part_on", p);
  panel.scPart = l.CreatePlayerNode("sc_part", p);
  panel.conbo = l.CreatePlayerNode("conbo", p);
  panel.exOn = l.CreatePlayerNode("ex_on", p);
  panel.scMax = l.CreatePlayerNode("sc_max", p);
  panel.scLoop = l.CreatePlayerNode("sc_loop", p);
  panel.userPlate = l.CreatePlayerNode("user_plate", p);
  panel.userName = l.CreatePlayerNode("user_name", p);
  panel.userBp = l.CreatePlayerNode("user_bp", p);
  // Every flash slot gets its own node of the same name, so FlashVitality can cycle through them
  // and let flashes overlap.
  for (LayoutNode*& node : panel.flash) node = l.CreatePlayerNode("vital_frame_act", p);
  // Panels of players not of kind 2 get event counters in match mode 3 and score and wins
  // elsewhere. A panel of kind 2 gets the challenger sign.
  if (panel.human) {
    if (panel.matchMode == 3) {
      panel.eventFrame = l.CreatePlayerNode("event_counter_frame", p);
      panel.eventCounterNode = l.CreatePlayerNode("event_counter", p);
      panel.eventMax = l.CreatePlayerNode("event_counter_max", p);
      panel.eventClear = l.CreatePlayerNode("event_counter_clear", p);
      panel.eventFail = l.CreatePlayerNode("event_counter_fail", p);
    } else {
      panel.scoreNode = l.CreatePlayerNode("score", p);
      panel.winsNode = l.CreatePlayerNode("wins", p);
      panel.scoreBlink = l.CreateSpriteByName("score_blink");
      panel.winsBlink = l.CreateSpriteByName("wins_blink");
    }
  } else {
    panel.challenger = l.CreatePlayerNode("charanger", p);
    panel.challengerBlink = l.CreateSpriteByName("challenger_blink");
  }
  // The character layout serves both sides: each panel takes its own side's child.
  panel.name = panel.characterLayout->CreatePlayerNode("name", p);
  panel.face = panel.characterLayout->CreatePlayerNode("face", p);
  // Name and points plates are rendered only for players with cardFlag set.
  if (player.cardFlag) MakePlateTexts(panel);
}

void HudCockpitPart::MakePlateTexts(HudCockpitPanel& panel) {
  FontLibrary* font = FontLibrary::Instance();
  if (font == nullptr) return;
  const BattlePlayerSetup& player = setup_->players[panel.player];
  char16_t name[kNameCharacters + 1] = {};
  int32_t length = 0;
  while (length < kNameCharacters && player.name[length] != 0) ++length;
  const char16_t* source = player.name;
  // An empty name falls back to kNoName.
  if (length == 0) {
    source = kNoName;
    while (kNoName[length] != 0) ++length;
  }
  int32_t at = 0;
  if (panel.player == 1) {
    // Right-aligned: padded on the left with wide spaces to ten characters.
    for (; at < kNameCharacters - length; ++at) name[at] = kWideSpace;
  }
  // The buffer is zeroed and one character longer than the limit, so the result is always
  // terminated.
  for (int32_t i = 0; i < length; ++i) name[at + i] = source[i];
  font->SetStyle(FontStyle{25, 0, 0});
  // On failure the text stays null. StartPanel then shows the plain name node instead of the
  // plate.
  if (font->RenderText(name, &panel.nameText) != kOk) panel.nameText = nullptr;
  // Clamped to seven digits so it fits the %7d field.
  const int32_t points = Clamp(player.battlePoints, 0, 9999999);
  char text[24];
  // Player 0 is left-aligned. Player 1 is padded to seven digits, so 1234 becomes "   1234BP".
  std::snprintf(text, sizeof text, panel.player == 0 ? "%dBP" : "%7dBP", points);
  char16_t wide[24] = {};
  // ASCII digits and letters are widened one by one. The zeroed buffer ends the string.
  for (int32_t i = 0; text[i] != 0; ++i) wide[i] = static_cast<char16_t>(text[i]);
  font->SetStyle(FontStyle{24, 1, 0});
  if (font->RenderText(wide, &panel.pointsText) != kOk) panel.pointsText = nullptr;
  // Each plate node takes its texture only when the text rendered and the node exists.
  if (panel.nameText != nullptr && panel.userName != nullptr) {
    panel.userName->SetTextureList(panel.nameText->GetTexture());
  }
  if (panel.pointsText != nullptr && panel.userBp != nullptr) {
    panel.userBp->SetTextureList(panel.pointsText->GetTexture());
  }
}

// Releases every node any mode could have created, so the same call serves human, event and
// challenger panels.
void HudCockpitPart::ReleasePanel(HudCockpitPanel& panel) {
  LayoutNode** nodes[] = {&panel.winmark, &panel.winmarkBlink, &panel.playerTag, &panel.vitalFrame,
                          &panel.vital, &panel.vitalMax, &panel.vitalSecret, &panel.recov,
                          &panel.revenge, &panel.revengeOn, &panel.revengeMax, &panel.revengeFrame,
                          &panel.scFrame, &panel.sc, &panel.scPartOn, &panel.scPart, &panel.conbo,
                          &panel.exOn, &panel.scMax, &panel.scLoop, &panel.userPlate,
                          &panel.userName, &panel.userBp, &panel.eventFrame,
                          &panel.eventCounterNode, &panel.eventMax, &panel.eventClear,
                          &panel.eventFail, &panel.scoreNode, &panel.winsNode, &panel.challenger,
                          &panel.name, &panel.face};
  for (LayoutNode** node : nodes) ReleaseHudObject(node);
  for (LayoutNode*& node : panel.flash) ReleaseHudObject(&node);
  ReleaseHudObject(&panel.scoreBlink);
  ReleaseHudObject(&panel.winsBlink);
  ReleaseHudObject(&panel.challengerBlink);
  // Texts are released only while the font library exists, but both pointers are nulled in every
  // case.
  if (FontLibrary* font = FontLibrary::Instance()) {
    if (panel.nameText != nullptr) font->ReleaseText(&panel.nameText);
    if (panel.pointsText != nullptr) font->ReleaseText(&panel.pointsText);
  }
  panel.nameText = panel.pointsText = nullptr;
  ReleaseHudObject(&panel.characterLayout);
}

void HudCockpitPart::UnloadPart() {
  // Both panel slots are released whatever players_ is.
  for (int32_t p = 0; p < 2; ++p) ReleasePanel(panels_[p]);
  ReleaseHudObject(&koFrame_);
  ReleaseHudObject(&ko_);
  ReleaseHudObject(&time_);
  ReleaseHudObject(&plusCount_);
  ReleaseHudObject(&frameOutTop_);
  ReleaseHudObject(&frameOutBottom_);
  ReleaseHudObject(&layout_);
}

void HudCockpitPart::Add(const HudCockpitPanel& panel, LayoutNode* node, uint32_t mask,
                         uint32_t flags) {
  // The mask moves into the panel's half by its shift. Nothing is added when the node or the list
  // is missing.
  if (node != nullptr && list_ != nullptr) list_->Add(node, mask << panel.shift, flags, 0.0f);
}

void HudCockpitPart::RemoveWithin(const HudCockpitPanel& panel, uint32_t mask) {
  if (list_ != nullptr) list_->Remove(mask << panel.shift, kMatchWithin);
}

void HudCockpitPart::StartPart(const RoundStartInfo* info) {
  frameOut_ = 0;
  // A negative limit starts the timer at zero. Current, from and target all match, so no animation
  // runs at the start.
  const Fixed start = timeLimit_ < 0 ? 0 : timeLimit_;
  timer_.current = timer_.from = timer_.target = start;
  timer_.elapsed = 0;
  if (list_ != nullptr) {
    if (koFrame_ != nullptr) list_->Add(koFrame_, kMaskKo, 0, 0.0f);
    if (ko_ != nullptr) list_->Add(ko_, kMaskKo, 0, 0.0f);
    if (time_ != nullptr) list_->Add(time_, kMaskTime, 0, 0.0f);
  }
  // Starts from all bits, and each panel then switches its own gauge-style and win-mark bits.
  updateMask_ = kHudAllBits;
  for (int32_t p = 0; p < players_; ++p) {
    HudCockpitPanel& panel = panels_[p];
    const uint32_t secret = kMaskVitalSecret << panel.shift;
    const uint32_t groups = 0xE00u << panel.shift;
    // Option 0 turns on the panel's secret vitality bit and turns off its 0xE00 group bits, and
    // any other value does the reverse. For player 1 the groups are 0x0E000000.
    if (setup_->players[p].options[kOptionGaugeStyle] == 0) {
      updateMask_ = (updateMask_ | secret) & ~groups;
    } else {
      updateMask_ = (updateMask_ | groups) & ~secret;
    }
    // Win marks are updated except in battle mode 2.
    if (setup_->battleMode != 2) updateMask_ |= kMaskWinMark << panel.shift;
    else updateMask_ &= ~(kMaskWinMark << panel.shift);
    StartPanel(panel, info);
  }
}

void HudCockpitPart::StartPanel(HudCockpitPanel& panel, const RoundStartInfo* info) {
  const BattlePlayerSetup& player = setup_->players[panel.player];
  // Jump sets the values at once, so a round starts without animating the gauges. Recoverable
  // starts equal to vitality.
  panel.gauges[kHudGaugeVitality].Jump(Ratio(player.vitality, player.vitalityMax));
  panel.gauges[kHudGaugeRecoverable].Jump(panel.gauges[kHudGaugeVitality].current);
  panel.gauges[kHudGaugeSuper].Jump(Ratio(player.superGauge, player.superGaugeMax));
  panel.gauges[kHudGaugeRevenge].Jump(Ratio(player.revengeGauge, player.revengeGaugeMax));
  for (int32_t i = 0; i < 4; ++i) {
    // Entries 0..3 of the start info's player row are the win icons, clamped to 0..8, and entry 8
    // is the score.
    panel.winIcons[i].Jump(info != nullptr ? Clamp(info->players[panel.player][i], 0, 8) : 0);
  }
  panel.score.Jump(info != nullptr ? Clamp(info->players[panel.player][8], 0, 99999999) : 0);
  panel.wins.Jump(Clamp(player.winStreak, 0, 99));
  panel.superState = 0;
  panel.revengeState = 0;
  panel.partCount = 0;
  panel.eventShown = 0;
  Add(panel, panel.winmark, kMaskWinMark);
  Add(panel, panel.playerTag, kMaskPlayer);
  Add(panel, panel.vitalFrame, kMaskVital);
  Add(panel, panel.vital, kMaskVital);
  Add(panel, panel.vitalMax, kMaskVital);
  Add(panel, panel.vitalSecret, kMaskVitalSecret);
  Add(panel, panel.recov, kMaskVital);
  Add(panel, panel.revengeFrame, kMaskRevenge);
  Add(panel, panel.revenge, kMaskRevenge);
  Add(panel, panel.scFrame, kMaskSuper);
  Add(panel, panel.sc, kMaskSuper);
  Add(panel, panel.conbo, kMaskSuperParts);
  Add(panel, panel.face, kMaskFace);
  // The plate is shown only when both texts rendered. Its text sprites get the MRT filter flag,
  // and otherwise the name node is shown.
  if (panel.nameText != nullptr && panel.pointsText != nullptr) {
    Add(panel, panel.userPlate, kMaskPlate);
    Add(panel, panel.userName, kMaskPlate);
    Add(panel, panel.userBp, kMaskPlate);
    for (LayoutNode* node : {panel.userName, panel.userBp}) {
      if (node != nullptr && node->GetSprite() != nullptr) {
        node->GetSprite()->GetFilterParams().flags = kFilterUseMrt;
      }
    }
  } else {
    Add(panel, panel.name, kMaskFace);
  }
  if (panel.human) {
    // Match mode 2 shows no counters. Mode 3 shows the event counter, while its clear and fail
    // signs come later from UpdateEventCounter. Other modes show wins, and the score too when the
    // panel is not a versus panel.
    if (panel.matchMode == 2) return;
    if (panel.matchMode == 3) {
      Add(panel, panel.eventFrame, kMaskCounters);
      Add(panel, panel.eventCounterNode, kMaskCounters);
      Add(panel, panel.eventMax, kMaskCounters);
      return;
    }
    Add(panel, panel.winsNode, kMaskCounters);
    if (!panel.versus) Add(panel, panel.scoreNode, kMaskCounters);
  } else {
    Add(panel, panel.challenger, kMaskCounters);
  }
}

void HudCockpitPart::StopPart() {
  if (list_ == nullptr) return;
  // Removes every entry of both panels and the shared nodes.
  list_->Remove(0, kMatchAll);
}

// ---- operations ----

void HudCockpitPart::StartFrameOut() {
  // Switches UpdateFrame to the carrier path and restarts both carrier sprites.
  frameOut_ = 1;
  if (frameOutTop_ != nullptr) frameOutTop_->Reset();
  if (frameOutBottom_ != nullptr) frameOutBottom_->Reset();
}

void HudCockpitPart::SetGauge(int32_t player, int32_t gauge, float ratio) {
  if (player < 0 || player >= players_ || gauge < 0 || gauge >= kHudGaugeCount) return;
  // Set makes the value animate toward the ratio, and GetGauge returns that target, not the
  // displayed value.
  panels_[player].gauges[gauge].Set(ratio);
}

float HudCockpitPart::GetGauge(int32_t player, int32_t gauge) const {
  if (player < 0 || player >= players_ || gauge < 0 || gauge >= kHudGaugeCount) return 0.0f;
  return panels_[player].gauges[gauge].target;
}

void HudCockpitPart::SetScore(int32_t player, int32_t score) {
  if (player >= 0 && player < players_) panels_[player].score.Set(score);
}

int32_t HudCockpitPart::GetScore(int32_t player) const {
  return player >= 0 && player < players_ ? panels_[player].score.target : 0;
}

void HudCockpitPart::SetWinIcon(int32_t player, int32_t icon, int32_t kind) {
  if (player < 0 || player >= players_ || icon < 0 || icon >= 4) return;
  HudCockpitPanel& panel = panels_[player];
  // The single blink node is restarted on the icon's frame, so a second call before it finishes
  // restarts it.
  panel.winIcons[icon].Set(kind);
  if (panel.winmarkBlink == nullptr) return;
  panel.winmarkBlink->Reset();
  panel.winmarkBlink->SetFrameInt(icon);
  Add(panel, panel.winmarkBlink, kMaskWinMark, kEntryRemoveWhenFinished);
}

int32_t HudCockpitPart::GetWinIcon(int32_t player, int32_t icon) const {
  if (player < 0 || player >= players_ || icon < 0 || icon >= 4) return 0;
  // Icons at or beyond the wins needed report 0.
  return icon < panels_[player].winsNeeded ? panels_[player].winIcons[icon].target : 0;
}

void HudCockpitPart::SetWins(int32_t player, int32_t wins) {
  if (player >= 0 && player < players_) panels_[player].wins.Set(wins);
}

int32_t HudCockpitPart::GetWins(int32_t player) const {
  return player >= 0 && player < players_ ? panels_[player].wins.target : 0;
}

void HudCockpitPart::SetTimer(Fixed seconds) { timer_.Set(seconds); }

// Without a time limit, kNoTimeLimit is reported whatever the timer holds.
void HudCockpitPart::GetTimer(Fixed* out) const {
  *out = timeLimit_ == kNoTimeLimit ? kNoTimeLimit : timer_.target;
}

int32_t HudCockpitPart::GetEventCounter(int32_t player) const {
  return player >= 0 && player < players_ ? panels_[player].eventCounter.target : 0;
}

void HudCockpitPart::FlashVitality(int32_t player) {
  if (player < 0 || player >= players_) return;
  HudCockpitPanel& panel = panels_[player];
  LayoutNode* node = panel.flash[panel.flashIndex];
  // The index advances even when the slot's node is missing, keeping the rotation through
  // kFlashNodes.
  panel.flashIndex = (panel.flashIndex + 1) % kFlashNodes;
  if (node == nullptr) return;
  node->Reset();
  Add(panel, node, kMaskVital, kEntryRemoveWhenFinished);
}

void HudCockpitPart::ShowPlusCount() {
  if (!trial_ || list_ == nullptr) return;
  // Removes any plus count still playing, so only one shows at a time.
  list_->Remove(kMaskPlus, kMatchWithin);
  if (plusCount_ != nullptr) {
    plusCount_->Reset();
    list_->Add(plusCount_, kMaskPlus, kEntryRemoveWhenFinished, 0.0f);
  }
}

void HudCockpitPart::UpdateEventCounter(int32_t player, const int32_t* statistics) {
  if (player < 0 || player >= players_ || statistics == nullptr) return;
  HudCockpitPanel& panel = panels_[player];
  const int32_t index = panel.condition[0];
  // An out-of-range statistic index shows 0.
  const int32_t value = index >= 0 && index <= 55 ? statistics[index] : 0;
  panel.eventCounter.Set(value);
  // Clear or fail shows at most once per round; StartPanel resets eventShown.
  if (panel.eventShown) return;
  const int32_t mode = panel.condition[2];
  const bool holds = CheckStatisticCondition(panel.condition, statistics);
  LayoutNode* show = nullptr;
  // Mode 2 shows clear once the condition holds, and mode 3 shows fail once it stops holding.
  if (mode == 2 && holds) show = panel.eventClear;
  if (mode == 3 && !holds) show = panel.eventFail;
  if (show == nullptr || list_ == nullptr) return;
  // Removed first so that a second add cannot leave two entries for the node.
  list_->RemoveObject(show);
  show->Reset();
  Add(panel, show, kMaskCounters);
  panel.eventShown = 1;
}

// ---- every frame ----

void HudCockpitPart::UpdateDanger(LayoutNode* node, bool danger) {
  if (node == nullptr) return;
  SpriteTransform& t = node->GetTransform();
  // Danger clears the fixed, keep-colour and keep-scale flags, and calm sets them again. Either
  // way the node then uses its own transform.
  if (danger) t.flags &= ~kDangerTransformFlags;
  else t.flags |= kDangerTransformFlags;
  node->AddFlags(kNodeOwnTransform);
}

void HudCockpitPart::UpdateTimer() {
  timer_.Advance();
  bool danger = false;
  if (trial_) {
    danger = timer_.current < kDangerSeconds;
    // Converts 16.16 seconds to hundredths: 12.5 s (819200) becomes 1250, and negative values show
    // 0.
    const int64_t hundredths = (static_cast<int64_t>(timer_.current) * 100) >> 16;
    LayoutSetNumber(time_, static_cast<uint32_t>(hundredths < 0 ? 0 : hundredths), 1, 5, false);
  } else if (timeLimit_ != kNoTimeLimit) {
    danger = timer_.current < kDangerSeconds;
    if (time_ != nullptr) {
      for (LayoutNode* digit = time_->GetChild(0); digit != nullptr; digit = digit->GetNextSibling()) {
        // Every digit child gets the whole-second count.
        digit->SetFrameInt(timer_.current >> 16);
      }
    }
  }
  UpdateDanger(time_, danger);
}

void HudCockpitPart::UpdateFrame() {
  bool danger = false;
  if (trial_) {
    danger = timer_.current < kDangerSeconds;
  } else {
    for (int32_t p = 0; p < players_; ++p) {
      // Outside trial mode, danger comes from any player's vitality target below 0.2.
      danger = danger || panels_[p].gauges[kHudGaugeVitality].target < kDangerVitality;
    }
  }
  UpdateDanger(ko_, danger);
  UpdateTimer();
  for (int32_t p = 0; p < players_; ++p) UpdatePanel(panels_[p]);
  if (list_ == nullptr) return;
  // While mrtTechnique_ is -2 the program has not been looked up. After the lookup it keeps the
  // result.
  if (mrtTechnique_ == -2) mrtTechnique_ = ShaderLibrary::Instance().FindProgram("MrtSprite");
  list_->SetTechnique(mrtTechnique_, kSpriteKindTextured, kCockpitLowGroups, kMatchAny);
  if (!frameOut_) {
    list_->Update(updateMask_, kMatchAny);
    return;
  }
  // The frame-out sprites carry the upper and the lower groups off the screen.
  SpriteManager& manager = SpriteManager::Instance();
  // Each carrier's transform is pushed around the update of its group and then popped. A missing
  // carrier leaves its group without an extra transform.
  Sprite* carriers[2] = {frameOutTop_, frameOutBottom_};
  const uint32_t groups[2] = {kCockpitLowGroups, kCockpitHighGroups};
  for (int32_t i = 0; i < 2; ++i) {
    manager.PushTransform();
    if (carriers[i] != nullptr) {
      carriers[i]->Update();
      carriers[i]->CombineTransform();
    }
    list_->Update(updateMask_ & groups[i], kMatchAny);
    manager.PopTransform();
  }
}

void HudCockpitPart::RenderFrame(RenderCore& core) {
  if (list_ == nullptr) return;
  // Only groups both updated and visible are drawn. The low groups go inside a HUD key on layer
  // 18, sorted by descending depth.
  const uint32_t shown = updateMask_ & visible_;
  BeginHudKey(core, 0, kHudLayer, 0);
  list_->Draw(core, shown & kCockpitLowGroups, kMatchAny, kSortDepthDescending);
  EndHudKey(core);
  DrawList(core, shown & kCockpitHighGroups);
}

void HudCockpitPart::UpdatePanel(HudCockpitPanel& panel) {
  UpdateVitality(panel);
  UpdateRecoverable(panel);
  UpdateSuper(panel);
  UpdateRevenge(panel);
  if (panel.human) UpdateCounters(panel);
  else UpdateChallenger(panel);
  UpdateWinIcons(panel);
  if (panel.playerTag != nullptr) {
    const BattlePlayerSetup& player = setup_->players[panel.player];
    int32_t tag = 0;
    // Kind 0 shows its pad index, kind 1 frame 5 and kind 2 frame 4. Any other kind shows frame 0.
    if (player.playerKind == 0) tag = player.padIndex;
    else if (player.playerKind == 1) tag = 5;
    else if (player.playerKind == 2) tag = 4;
    panel.playerTag->SetFrameInt(tag);
  }
}

void HudCockpitPart::UpdateVitality(HudCockpitPanel& panel) {
  HudFloatValue& value = panel.gauges[kHudGaugeVitality];
  value.Advance();
  if (panel.vital != nullptr) {
    panel.vital->SetFrameRatio(value.current);
    // At a full gauge the vital node hides and vital_max shows in its place.
    panel.vital->SetFlag(kNodeHidden, value.current >= 1.0f);
  }
  if (panel.vitalMax != nullptr) panel.vitalMax->SetFlag(kNodeHidden, value.current < 1.0f);
}

void HudCockpitPart::UpdateRecoverable(HudCockpitPanel& panel) {
  HudFloatValue& value = panel.gauges[kHudGaugeRecoverable];
  value.Advance();
  // The phase steps by 0.2 per frame and wraps: 0, 0.2, 0.4, 0.6, 0.8, then back near 0. The add
  // colour then keeps red at 1, gives green 0.1+0.9 times the phase, and gives blue the phase.
  panel.recoverPhase = Wrap01(panel.recoverPhase + 0.2f);
  if (panel.recov == nullptr) return;
  panel.recov->SetFrameRatio(value.current);
  panel.recov->AddFlags(kNodeOwnTransform);
  const float phase = panel.recoverPhase;
  SetColor(panel.recov->GetTransform(), 1, 1, 1, 1,
           PackColorChannels(1.0f, 0.1f + 0.9f * phase, phase, 1.0f));
}

void HudCockpitPart::SuperBackToRising(HudCockpitPanel& panel) {
  HudFloatValue& value = panel.gauges[kHudGaugeSuper];
  RemoveWithin(panel, kMaskSuper);
  // A zero target snaps the displayed value to zero, so the gauge does not drain visibly from
  // full.
  if (value.target == 0.0f) value.current = value.from = 0.0f, value.elapsed = 0;
  if (panel.sc != nullptr) panel.sc->SetFrameRatio(value.current);
  Add(panel, panel.scFrame, kMaskSuper);
  Add(panel, panel.sc, kMaskSuper);
  panel.superState = 0;
}

void HudCockpitPart::UpdateSuper(HudCockpitPanel& panel) {
  HudFloatValue& value = panel.gauges[kHudGaugeSuper];
  value.Advance();
  // The number of quarter parts lit: a current value of 0.6 gives 2.
  const int32_t n = static_cast<int32_t>(value.current * 4.0f);
  auto child = [](LayoutNode* node, int32_t i) { return node != nullptr ? node->GetChild(i) : nullptr; };
  switch (panel.superState) {
    case 0:
      // State 0 rises; at full the gauge switches to scMax with all four parts on, entering state
      // 1.
      if (value.current >= 1.0f) {
        RemoveWithin(panel, kMaskSuper);
        if (panel.scMax != nullptr) panel.scMax->Reset();
        Add(panel, panel.scMax, kMaskSuper);
        panel.superState = 1;
        for (int32_t i = 0; i < 4; ++i) Add(panel, child(panel.scPartOn, i), kMaskSuperParts);
        panel.partCount = 4;
        return;
      }
      if (panel.sc != nullptr) panel.sc->SetFrameRatio(value.current);
      // Parts are rebuilt only when the count changes. Going from 1 to 2 adds parts 0 and 1 and
      // restarts lit part 1. Going from 3 to 1 adds lit parts 1 and 2. exOn follows when any part
      // is lit, and conbo otherwise.
      if (n != panel.partCount) {
        const int32_t old = panel.partCount;
        RemoveWithin(panel, kMaskSuperParts);
        for (int32_t i = 0; i < n; ++i) Add(panel, child(panel.scPart, i), kMaskSuperParts);
        if (n > old) {
          LayoutNode* on = child(panel.scPartOn, old);
          if (on != nullptr) on->Reset();
          Add(panel, on, kMaskSuperParts);
        }
        for (int32_t i = n; i < old; ++i) Add(panel, child(panel.scPartOn, i), kMaskSuperParts);
        Add(panel, n > 0 ? panel.exOn : panel.conbo, kMaskSuperParts);
        panel.partCount = n;
      }
      return;
    case 1:
      // State 1 waits for scMax to finish and then loops in state 2. A target below full returns
      // to state 0 from either state.
      if (value.target < 1.0f) {
        SuperBackToRising(panel);
      } else if (panel.scMax == nullptr || panel.scMax->IsFinished()) {
        RemoveWithin(panel, kMaskSuper);
        Add(panel, panel.scLoop, kMaskSuper);
        panel.superState = 2;
      }
      return;
    default:
      if (value.target < 1.0f) SuperBackToRising(panel);
      return;
  }
}

void HudCockpitPart::PulseRevenge(HudCockpitPanel& panel) {
  if (panel.revenge == nullptr) return;
  panel.revenge->AddFlags(kNodeOwnTransform);
  const float phase = panel.revengePhase;
  SetColor(panel.revenge->GetTransform(), 1, 1, 1, 1, PackColorChannels(phase, phase, 0.0f, phase));
}

void HudCockpitPart::EnterRevengeState(HudCockpitPanel& panel, int32_t state) {
  HudFloatValue& value = panel.gauges[kHudGaugeRevenge];
  RemoveWithin(panel, kMaskRevenge);
  Add(panel, panel.revengeFrame, kMaskRevenge);
  Add(panel, panel.revenge, kMaskRevenge);
  // A zero target snaps the displayed value to zero, as on the super gauge.
  if (value.target == 0.0f) value.current = value.from = 0.0f, value.elapsed = 0;
  if (panel.revenge != nullptr) panel.revenge->SetFrameRatio(value.current);
  if (state == 1) Add(panel, panel.revengeOn, kMaskRevenge);
  if (state == 2) Add(panel, panel.revengeMax, kMaskRevenge);
  panel.revengeState = state;
}

void HudCockpitPart::UpdateRevenge(HudCockpitPanel& panel) {
  HudFloatValue& value = panel.gauges[kHudGaugeRevenge];
  value.Advance();
  // The pulse phase steps by about a thirtieth per frame.
  panel.revengePhase = Wrap01(panel.revengePhase + 0.033333335f);
  switch (panel.revengeState) {
    case 0:
      // State 0 moves to 1 once the shown value reaches half. State 1 drops to 0 when the target
      // falls below half, or moves to 2 at full. State 2 pulses until the target falls below half,
      // then returns to 0.
      if (value.current >= 0.5f) {
        EnterRevengeState(panel, 1);
      } else if (panel.revenge != nullptr) {
        panel.revenge->SetFrameRatio(value.current);
      }
      return;
    case 1:
      if (value.target < 0.5f) {
        EnterRevengeState(panel, 0);
      } else if (value.current >= 1.0f) {
        EnterRevengeState(panel, 2);
      } else {
        if (panel.revenge != nullptr) panel.revenge->SetFrameRatio(value.current);
        PulseRevenge(panel);
      }
      return;
    default:
      if (value.target >= 0.5f) PulseRevenge(panel);
      else EnterRevengeState(panel, 0);
      return;
  }
}

void HudCockpitPart::UpdateCounters(HudCockpitPanel& panel) {
  if (panel.matchMode == 2) return;
  if (panel.matchMode == 3) {
    panel.eventCounter.Advance();
    // Both the counter and the condition's threshold show as two digits, the threshold clamped to
    // 0..99.
    LayoutSetNumber(panel.eventCounterNode, static_cast<uint32_t>(panel.eventCounter.current), 2, 2, false);
    LayoutSetNumber(panel.eventMax, static_cast<uint32_t>(Clamp(panel.condition[1], 0, 99)), 2, 2, false);
    return;
  }
  panel.wins.Advance();
  panel.score.Advance();
  if (panel.winsNode != nullptr) panel.winsNode->SetFrameInt(panel.wins.current);
  LayoutSetNumber(panel.scoreNode, static_cast<uint32_t>(panel.score.current), 1, 8, false);
  // Versus panels do not blink.
  if (panel.versus) return;
  LayoutNode* nodes[2] = {panel.scoreNode, panel.winsNode};
  Sprite* blinks[2] = {panel.scoreBlink, panel.winsBlink};
  for (int32_t i = 0; i < 2; ++i) {
    if (nodes[i] == nullptr) continue;
    // Until the first win, the nodes drop their own transform. Afterwards they take the blink
    // sprite's transform each frame.
    if (panel.wins.current < 1) {
      nodes[i]->RemoveFlags(kNodeOwnTransform);
      continue;
    }
    if (blinks[i] != nullptr) {
      blinks[i]->Update();
      nodes[i]->GetTransform().Assign(blinks[i]->GetTransform());
    }
    nodes[i]->AddFlags(kNodeOwnTransform);
  }
}

void HudCockpitPart::UpdateChallenger(HudCockpitPanel& panel) {
  if (panel.challenger == nullptr) return;
  panel.challenger->SetFrameInt(panel.matchMode);
  if (panel.challengerBlink != nullptr) {
    panel.challengerBlink->Update();
    panel.challenger->GetTransform().Assign(panel.challengerBlink->GetTransform());
  }
  panel.challenger->AddFlags(kNodeOwnTransform);
  // In LAN play the sign stays at full strength.
  if (GameContext::Instance().lanPlay) return;
  // The sign fades out while the cabinet's prompt for that player shows.
  const float fade = ArcadeSystem::Instance().GetPlayerFade(panel.player);
  // Colour and alpha shrink together as the arcade system's fade for this player grows.
  SetColor(panel.challenger->GetTransform(), 1 - fade, 1 - fade, 1 - fade, 1 - fade, 0);
}

void HudCockpitPart::UpdateWinIcons(HudCockpitPanel& panel) {
  // Only the first four icons the round count needs are animated. Marks beyond that are hidden.
  const int32_t shown = panel.winsNeeded < 4 ? panel.winsNeeded : 4;
  for (int32_t i = 0; i < shown; ++i) panel.winIcons[i].Advance();
  if (panel.winmark == nullptr) return;
  int32_t i = 0;
  for (LayoutNode* mark = panel.winmark->GetChild(0); mark != nullptr; mark = mark->GetNextSibling(), ++i) {
    if (i < panel.winsNeeded && i < 4) {
      mark->SetFrameInt(panel.winIcons[i].current);
      mark->RemoveFlags(kNodeHidden);
    } else {
      mark->AddFlags(kNodeHidden);
    }
  }
}
