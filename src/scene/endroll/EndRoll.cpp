/*
 * Runs the end roll: credit pictures from a screen-mode pack scroll up through a window, then two
 * still pages follow, and each page change passes through a black fade. Load requests the music
 * sheet and pack, and IsReady waits for them and builds the texture list. Start registers the
 * tasks, resets the scroller and moves sides still playing to name entry. Update runs the step
 * chosen by page_. counter_ is both the page's frame count and, while fading_ is set, the fade
 * countdown that switches to nextPage_. Parameter 1 selects the alternative roll, with another
 * background and mirrored items.
 */
#include "scene/endroll/EndRoll.h"

#include "arcade/ArcadeBridge.h"
#include "arcade/PlayerEntryState.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "graphics/resource/TextureList.h"
#include "input/InputManager.h"
#include "platform/video/RenderStates.h"
#include "scene/GameContext.h"
#include "scene/SceneCuePlayer.h"
#include "scene/SceneDraw.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "sound/SoundMixer.h"

namespace {

constexpr char kMusicSheet[] = "Game\\Sound\\BGM_END.csb";
constexpr char kPack640[] = "Game\\EndRoll\\end_roll_640x480.emz";
constexpr char kPackWide[] = "Game\\EndRoll\\end_roll_1280x720.emz";
constexpr uint32_t kPackFlags = 0x4000;
constexpr int32_t kMusicSlot = 0;
constexpr int32_t kMusicVoice = 3;
constexpr int32_t kVoiceCueVoice = 12;
constexpr int32_t kMusicCue = 4;
constexpr int32_t kFirstVoiceCue = 5;
constexpr int32_t kSecondVoiceCue = 6;
constexpr float kFadeSpeed = 1.0f / 60.0f;
constexpr int32_t kBlackFade = 1;
constexpr int32_t kBlackSoundFade = 3;
constexpr int32_t kFadeCounter = 60;
constexpr uint32_t kEndRollGroup = 1024;
constexpr uint32_t kTopLevel = 7;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kClearWhite = 0x00FFFFFFu;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

struct ScreenSet {
  EndRollRect window;
  float speed;
  float fadeHeight;
  float width, height;
};
// Index 0 is the 1280 x 720 layout and index 1 the 640 x 480 one; the window is the band the items
// scroll through.
constexpr ScreenSet kScreens[2] = {
    {{0.0f, 50.0f, 1280.0f, 670.0f}, 1.0f, 120.0f, 1280.0f, 720.0f},
    {{0.0f, 40.0f, 640.0f, 440.0f}, 0.6f, 80.0f, 640.0f, 480.0f},
};

// The frame of page 0 at which each of the eight items enters, for each screen index.
constexpr int32_t kStartFrames[2][EndRoll::kItemCount] = {
    {0, 378, 756, 856, 1136, 1416, 1696, 1976},
    {0, 378, 756, 866, 1126, 1386, 1646, 1906},
};
// Items 0-2 use placement 0, items 3-6 placement 1, and item 7 the tall placement 2.
constexpr int32_t kKinds[EndRoll::kItemCount] = {0, 0, 0, 1, 1, 1, 1, 2};

struct Placement {
  float centreX, width, height;
};
constexpr Placement kPlacements[2][3] = {
    {{900.0f, 648.0f, 152.0f}, {900.0f, 556.0f, 240.0f}, {900.0f, 556.0f, 60.0f}},
    {{455.0f, 324.0f, 76.0f}, {455.0f, 312.0f, 120.0f}, {455.0f, 312.0f, 30.0f}},
};

struct Page {
  float centreX, centreY, width, height;
};
// The picture of pages 1 and 2 for each screen index, drawn from texture entries 5 and 6.
constexpr Page kPages[2][2] = {
    {{640.0f, 360.0f, 1144.0f, 444.0f}, {640.0f, 360.0f, 1180.0f, 204.0f}},
    {{320.0f, 234.0f, 612.0f, 212.0f}, {320.0f, 240.0f, 592.0f, 104.0f}},
};

constexpr int32_t kPageTextures[2] = {5, 6};

void SetMusicRowGains() {
  SoundMixer::SetGain(SceneCuePlayer::kMusicRow, 1.0f);
  SoundMixer::ApplyVoiceVolume(SceneCuePlayer::kMusicRow);
  SoundMixer::SetGain(SceneCuePlayer::kVoiceCueRow, 1.0f);
  SoundMixer::ApplyVoiceVolume(SceneCuePlayer::kVoiceCueRow);
}

}  // namespace

EndRoll::EndRoll(const SceneFactoryRecord& record) : Scene(record.owner) {
  SceneCuePlayer::Init(music_);
  // Any other parameter gives the standard roll.
  if (record.param == 1) flags_ |= kFlagAlternative;
}

EndRoll::~EndRoll() { Unload(); }

int32_t EndRoll::ItemStartFrame(int32_t screenIndex, int32_t item) {
  // Any index other than 1 uses the wide table.
  return kStartFrames[screenIndex == 1 ? 1 : 0][item];
}

// Items 0-5 map to entries 2, 3, 4, 7, 8 and 9; items 6 and 7 use 10 and 12, or 11 and 13 in
// region 1. Entries 0 and 1 are the backgrounds, and 5 and 6 are the page pictures.
int32_t EndRoll::ItemPicture(int32_t item, int32_t region) {
  constexpr int32_t kPictures[6] = {2, 3, 4, 7, 8, 9};
  if (item < 6) return kPictures[item];
  return (item == 6 ? 10 : 12) + (region == 1 ? 1 : 0);
}

int32_t EndRoll::ItemKind(int32_t item) { return kKinds[item]; }

// The item starts below the window's bottom edge; the alternative roll mirrors it and shows three
// quarters of the last picture at triple height instead of its half at double height.
void EndRoll::PlaceItem(int32_t item, EndRollRect* rect, EndRollRect* uv) const {
  const int32_t kind = ItemKind(item);
  const Placement& placement = kPlacements[screenIndex_][kind];
  const ScreenSet& screen = kScreens[screenIndex_];
  const bool alternative = (flags_ & kFlagAlternative) != 0;
  const float x = alternative ? screen.width - placement.centreX : placement.centreX;
  float height = placement.height;
  *uv = EndRollRect{0.0f, 0.0f, 1.0f, 1.0f};
  // The last item shows only part of its texture, and its height grows with that part. In the wide
  // layout, half the texture at 120 high and three quarters at 180 high both draw the texture at
  // 240 pixels per full height.
  if (kind == 2) {
    uv->bottom = alternative ? 0.75f : 0.5f;
    height *= alternative ? 3.0f : 2.0f;
  }
  // Example, wide layout, item 0 in the standard roll: centred at x 900, it spans 576..1224 and
  // 670..822 before it scrolls; in the alternative roll x is 1280 - 900 = 380.
  rect->left = x - placement.width / 2.0f;
  rect->right = x + placement.width / 2.0f;
  rect->top = scroller_.GetWindow().bottom;
  rect->bottom = rect->top + height;
}

void EndRoll::Load() {
  music_.Load(kMusicSheet, kMusicSlot, nullptr, 0, 0, 0);
  const bool small = GameContext::Instance().screenMode == kScreenMode640;
  file_.Acquire(small ? kPack640 : kPackWide, 0, kPackFlags);
}

// A sheet that does not load only makes the roll silent.
int32_t EndRoll::IsReady() {
  if (!musicPolled_) {
    // Poll returning 0 while the request is not idle means the request is still pending. Once it
    // settles, the outcome is kept in soundReady_ and the sheet is not polled again.
    const int32_t polled = music_.Poll();
    if (polled == 0 && music_.GetState() != CueSheetRequest::kIdle) return 0;
    soundReady_ = polled == 1 ? 1 : 0;
    musicPolled_ = true;
  }
  if (failure_.CheckFile(GetName(), file_, nullptr) || !file_.IsLoaded()) return 0;
  // The texture list is built only once; if it cannot be made, Render draws nothing.
  if (textures_ == nullptr) {
    textures_ = TextureList::CreateFromPack(file_.GetData(), static_cast<uint32_t>(file_.GetSize()), 0);
  }
  return 1;
}

void EndRoll::Start() {
  AddUpdateTask("END ROLL", &EndRoll::UpdateTask, kEndRollGroup, 0);
  AddRenderTask("END ROLL", &EndRoll::RenderTask, kEndRollGroup, 0);
  const GameContext& context = GameContext::Instance();
  // Index 1 for the 640 x 480 mode and 0 otherwise; this index picks every layout table.
  screenIndex_ = context.screenMode == kScreenMode640 ? 1 : 0;
  const ScreenSet& screen = kScreens[screenIndex_];
  scroller_.Reset(kItemCount, screen.speed, screen.fadeHeight, screen.window);
  region_ = context.region == 1 ? 1 : 0;
  flags_ |= kFlagSkipAllowed;
  page_ = 0;
  nextPage_ = -1;
  fading_ = 0;
  counter_ = 0;
  SetMusicRowGains();
  ReportKind(kSceneKindGame);
  // The arcade flow is requested with parameter 4 as soon as the roll starts.
  if (owner_ != nullptr) owner_->Request(kSceneArcadeFlow, 4, 0);
  skipArmed_ = 0;
  // Players still in the game go to name entry.
  PlayerEntryState& entry = PlayerEntryState::Instance();
  // Only sides below the device count, two at most, are moved: a side that is playing or offered a
  // continue goes to name entry, and the bridge is told when SetState returns nonzero.
  for (int32_t side = 0; side < context.deviceCount && side < 2; ++side) {
    EntrySide* state = entry.Side(side);
    if (state == nullptr) continue;
    state->open = 0;
    if (state->state != kEntryPlaying && state->state != kEntryContinueOffer) continue;
    if (entry.SetState(side, kEntryNameEntry) != 0 && entry.GetBridge() != nullptr) {
      entry.GetBridge()->NameEntryStart(side);
    }
  }
  // Both sides are closed again, including a side beyond the device count.
  for (int32_t side = 0; side < 2; ++side) {
    if (EntrySide* state = entry.Side(side)) state->open = 0;
  }
  // Music cue 4 plays on voice 3 only when the sheet loaded.
  if (soundReady_ != 0) SoundMixer::PlayCueChecked(kMusicCue, kMusicSlot, kMusicVoice);
  if (owner_ != nullptr) owner_->FadeIn(kBlackFade, kFadeSpeed);
}

void EndRoll::Stop() {
  StopTasks();
  SoundMixer::StopVoice(kMusicVoice);
  SoundMixer::StopVoice(kVoiceCueVoice);
  scroller_.Clear();
  SetMusicRowGains();
}

void EndRoll::Unload() {
  SceneCuePlayer::Unload(music_);
  // textures_ is nulled so that an Unload from the destructor after an earlier Unload does not
  // delete the list twice.
  delete textures_;
  textures_ = nullptr;
  file_.Release(true);
}

void EndRoll::UpdateTask(TaskHandle* handle) {
  SceneTaskData* data = GetSceneTaskData(handle);
  if (data != nullptr && data->scene != nullptr) static_cast<EndRoll&>(*data->scene).Update();
}

void EndRoll::BeginFadeOut(int32_t nextPage) {
  if (owner_ != nullptr) owner_->FadeOut(kBlackFade, kFadeSpeed, 0);
  fading_ = 1;
  nextPage_ = nextPage;
  // The page switches on the Update that finds counter_ at -1, about 61 frames after this call.
  counter_ = kFadeCounter;
}

void EndRoll::Update() {
  // A page_ outside 0..2 freezes the update.
  if (page_ < 0 || page_ > 2) return;
  const GameContext& context = GameContext::Instance();
  PlayerEntryState& entry = PlayerEntryState::Instance();
  // The skip arms once no side among the devices (two at most) is entering a name, and then it
  // stays armed.
  if (skipArmed_ == 0) {
    bool naming = false;
    for (int32_t side = 0; side < context.deviceCount && side < 2; ++side) {
      const EntrySide* state = entry.Side(side);
      naming |= state != nullptr && state->state == kEntryNameEntry;
    }
    if (!naming) skipArmed_ = 1;
  }
  // In LAN play START is read from input 0; otherwise it is read from the local side.
  const int32_t localInput = context.lanPlay != 0 ? 0 : context.localSide;
  if (skipArmed_ != 0 && (flags_ & kFlagSkipAllowed) != 0 &&
      (InputManager::Instance().GetPressed(localInput) & InputManager::kStart) != 0) {
    // A skip is allowed only once: the flag is cleared and the fade goes straight to page 2.
    flags_ = (flags_ & ~kFlagSkipAllowed) | kFlagSkipped;
    BeginFadeOut(2);
  }
  if (fading_ != 0) {
    const int32_t before = counter_--;
    // before holds the value from ahead of the decrement, so the switch comes once counter_ has
    // reached -1. The new page then counts from 0 and fades in.
    if (before < 0) {
      page_ = nextPage_;
      fading_ = 0;
      counter_ = 0;
      if (owner_ != nullptr) owner_->FadeIn(kBlackFade, kFadeSpeed);
    }
  }
  switch (page_) {
    case 0: UpdateScroll(); break;
    case 1: UpdatePage1(); break;
    case 2: UpdatePage2(); break;
    default: break;
  }
}

void EndRoll::UpdateScroll() {
  for (int32_t item = 0; item < kItemCount; ++item) {
    // An item enters on the frame whose count equals its start frame; in the wide layout, item 3
    // enters at frame 856.
    if (ItemStartFrame(screenIndex_, item) != counter_) continue;
    EndRollRect rect;
    EndRollRect uv;
    PlaceItem(item, &rect, &uv);
    scroller_.Add(ItemPicture(item, region_), rect, uv);
  }
  scroller_.Update();
  // During a fade counter_ is the fade countdown, so it is not advanced here.
  if (fading_ != 0) return;
  if (scroller_.GetFinished() < scroller_.GetItemCount()) {
    ++counter_;
    return;
  }
  // When every item has finished, skipping is closed and the roll fades to page 1.
  flags_ &= ~kFlagSkipAllowed;
  BeginFadeOut(1);
}

void EndRoll::UpdatePage1() {
  // BeginFadeOut at frame 360 resets counter_ to 60, and the countdown only goes down from there,
  // so neither voice cue plays twice.
  if (soundReady_ != 0 && counter_ == 60) {
    SoundMixer::PlayCueChecked(kFirstVoiceCue, kMusicSlot, kVoiceCueVoice);
  }
  if (soundReady_ != 0 && counter_ == 160) {
    SoundMixer::PlayCueChecked(kSecondVoiceCue, kMusicSlot, kVoiceCueVoice);
  }
  if (counter_ == 360) BeginFadeOut(2);
  if (fading_ == 0) ++counter_;
}

// The last page ends the roll: screen and sound fade out and the arcade flow takes over.
void EndRoll::UpdatePage2() {
  // At frame 240 the owner fades screen and sound (kind 3), with 1 as its last argument; the
  // counter keeps running after that.
  if (counter_ == 240 && owner_ != nullptr) owner_->FadeOut(kBlackSoundFade, kFadeSpeed, 1);
  if (fading_ == 0) ++counter_;
}

void EndRoll::RenderTask(TaskHandle* handle) {
  SceneTaskData* data = GetSceneTaskData(handle);
  if (data != nullptr && data->scene != nullptr) static_cast<const EndRoll&>(*data->scene).Render();
}

void EndRoll::Render() const {
  RenderCore* core = GetSceneDrawTarget().core;
  if (core == nullptr || textures_ == nullptr || page_ < 0) return;
  RenderContext& context = core->GetCurrentContext();
  RenderCommandWriter& writer = context.Writer();
  // The previous sort key is saved so the roll can draw at its own top-level key and hand the old
  // key back at the end.
  const DrawSortKey saved = writer.CurrentKey();
  ScreenSize size;
  // If the layout cannot be set, nothing is drawn and the key is left as it was.
  if (!SetScreenLayout(screenIndex_ == 1 ? kScreenLayoutStandard : kScreenLayoutWide, &size, core)) {
    return;
  }
  writer.SetCurrentKey(PackDrawSortKey(kTopLevel, 0, 12, 0));
  writer.BeginRun();
  context.SetSamplerFilter(0, platform::kTexFilterLinear, platform::kTexFilterLinear, 0, 0);
  context.SetSamplerAddress(0, platform::kTexAddressClamp, platform::kTexAddressClamp);
  context.SetBlendState(kBlendAlpha);
  const ScreenSet& screen = kScreens[screenIndex_];
  // Entry 1 is the background of the alternative roll.
  const int32_t background = (flags_ & kFlagAlternative) != 0 ? 1 : 0;
  const CornerColors white{kOpaqueWhite, kOpaqueWhite, kOpaqueWhite, kOpaqueWhite};
  const Rect2D full{0.0f, 0.0f, screen.width, screen.height};
  textures_->BindEntry(background, *core, 0);
  Draw2DColorTexturedRect(*core, full, TexRect2D{0.0f, 0.0f, 1.0f, 1.0f}, white);
  if (page_ == 0) {
    for (int32_t i = 0; i < EndRollScroller::kSlots; ++i) {
      const EndRollSlot& slot = scroller_.GetSlot(i);
      if (slot.active == 0 || slot.picture < 0) continue;
      textures_->BindEntry(slot.picture, *core, 0);
      Draw2DColorTexturedRect(*core, Rect2D{slot.rect.left, slot.rect.top, slot.rect.right, slot.rect.bottom},
                              TexRect2D{slot.uv.left, slot.uv.top, slot.uv.right, slot.uv.bottom}, white);
    }
    // The background again outside the window, and soft edges inside it.
    const EndRollRect& window = scroller_.GetWindow();
    const float fade = scroller_.GetFadeHeight();
    // A band's texture rows are its screen rows divided by the screen height, so it repaints
    // exactly the background behind it.
    auto band = [&](float top, float bottom, uint32_t topColour, uint32_t bottomColour) {
      textures_->BindEntry(background, *core, 0);
      Draw2DColorTexturedRect(*core, Rect2D{0.0f, top, screen.width, bottom},
                              TexRect2D{0.0f, top / screen.height, 1.0f, bottom / screen.height},
                              CornerColors{topColour, topColour, bottomColour, bottomColour});
    };
    // Example, wide layout: the window 50..670 with fade 120 gives opaque cover above 50 and below
    // 670, a band from 50 to 170 going from opaque to clear, and a band from 550 to 670 going from
    // clear to opaque, so items fade as they cross the edges.
    band(-1.0f, window.top, kOpaqueWhite, kOpaqueWhite);
    band(window.bottom, screen.height, kOpaqueWhite, kOpaqueWhite);
    band(window.top, window.top + fade, kOpaqueWhite, kClearWhite);
    band(window.bottom - fade, window.bottom, kClearWhite, kOpaqueWhite);
  } else {
    // Pages 1 and 2 cover the background with black and centre the page picture; wide page 1 spans
    // 68..1212 by 138..582.
    DrawFullScreenColorRect(*core, CornerColors{kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack});
    const Page& page = kPages[screenIndex_][page_ - 1];
    textures_->BindEntry(kPageTextures[page_ - 1], *core, 0);
    Draw2DColorTexturedRect(*core,
                            Rect2D{page.centreX - page.width / 2.0f, page.centreY - page.height / 2.0f,
                                   page.centreX + page.width / 2.0f, page.centreY + page.height / 2.0f},
                            TexRect2D{0.0f, 0.0f, 1.0f, 1.0f}, white);
  }
  // Point filtering, wrap addressing and no blending are set on the way out, then the layout and
  // sort key are put back.
  context.SetSamplerFilter(0, platform::kTexFilterPoint, platform::kTexFilterPoint, 0, 0);
  context.SetSamplerAddress(0, platform::kTexAddressWrap, platform::kTexAddressWrap);
  context.SetBlendState(kBlendOff);
  RestoreScreenLayout(&size, *core);
  writer.SetCurrentKey(saved);
  writer.BeginRun();
}
