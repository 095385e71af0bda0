#include "arcade/overlay/ArcadeOverlay.h"

#include "arcade/ArcadeSystem.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "scene/GameContext.h"

namespace {

ArcadeOverlay* g_current = nullptr;
constexpr uint32_t kOverlayLevel = 7;
constexpr uint32_t kLinearFilter = 2;

}  // namespace

ArcadeOverlay::~ArcadeOverlay() {
  Finalize();
  if (g_current == this) g_current = nullptr;
}

ArcadeOverlay* ArcadeOverlay::Current() { return g_current; }

void ArcadeOverlay::SetCurrent(ArcadeOverlay* overlay) { g_current = overlay; }

void SetOverlayMessage(const char16_t* text) {
  if (g_current != nullptr) g_current->MessageLine().SetText(text);
}

void ArcadeOverlay::Initialize(int32_t screenMode) {
  screenMode_ = screenMode;
  ticker_.Initialize(screenMode);
  cardNotice_.Initialize();
  coinStatus_.Initialize(screenMode);
}

void ArcadeOverlay::Finalize() {
  ticker_.Finalize();
  cardNotice_.Release();
  messageLine_.Release();
  coinStatus_.Release();
}

void ArcadeOverlay::Update() {
  ticker_.Update();
  messageLine_.Update();
  coinStatus_.Update();
}

void ArcadeOverlay::SetEnabled(int32_t on) {
  ticker_.SetEnabled(on);
  coinStatus_.enabled = on;
  if (on != 0) {
    coinStatus_.state = kCoinStatusHidden;
    coinStatus_.counter = 0;
  }
}

void ArcadeOverlay::StopTicker() {
  ticker_.stateBits &= ~kTickerShowing;
  coinStatus_.state = kCoinStatusHidden;
}

// Each display is a run of its own, so its states are recorded inside it. The scenes draw their
// last parts (ranking boards, versus screen, battle HUD) at the overlay's level in the Final
// layer at pass 12; the overlay's pass 13 there puts it above them.
void ArcadeOverlay::BeginDisplay(RenderCore& core, uint32_t depth) {
  BeginDisplayAt(core, core.GetCurrentContext().roleLayers[kRoleFinal], kSortPass, depth);
}

void ArcadeOverlay::BeginDisplayAt(RenderCore& core, uint32_t layer, uint32_t pass,
                                   uint32_t depth) {
  RenderContext& context = core.GetCurrentContext();
  context.Writer().SetCurrentKey(PackDrawSortKey(kOverlayLevel, layer, pass, depth));
  context.Writer().BeginRun();
  context.SetSamplerFilter(0, kLinearFilter, kLinearFilter, 0, 0);
  context.SetBlendState(kBlendAlpha);
}

// Everything is placed in the fixed 2D screen of the screen mode (1280 x 720 or 640 x 480).
void ArcadeOverlay::Draw(RenderCore& core) {
  RenderContext& context = core.GetCurrentContext();
  RenderCommandWriter& writer = context.Writer();
  const DrawSortKey savedKey = writer.CurrentKey();
  const bool small = screenMode_ == kScreenMode640;
  ScreenSize saved;
  if (!SetScreenLayout(small ? kScreenLayoutStandard : kScreenLayoutWide, &saved, &core)) return;
  const float width = small ? 640.0f : 1280.0f;
  const float height = small ? 480.0f : 720.0f;
  BeginDisplay(core, kTickerDepth);
  ticker_.Draw(core, width, height);
  ArcadeSystem& arcade = ArcadeSystem::Instance();
  BeginDisplay(core, kCardNoticeDepth);
  cardNotice_.Draw(core, arcade.GetClosingState(), arcade.GetMinutesUntilClosing(), width,
                   height);
  // The message line (a communication error, say) must be read whatever a scene shows: it comes
  // after every banner and notice of the final layer.
  BeginDisplayAt(core, context.roleLayers[kRoleFinal], kTopPass, kMessageDepth);
  messageLine_.Draw(core, width, height);
  BeginDisplay(core, kCoinStatusDepth);
  const CreditLine& first = arcade.GetCreditLine(0);
  coinStatus_.Draw(core, first.promptKind, first.promptAlpha);
  context.SetBlendState(kBlendOff);
  RestoreScreenLayout(&saved, core);
  writer.SetCurrentKey(savedKey);
  writer.BeginRun();
}
