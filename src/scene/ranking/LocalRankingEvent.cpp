/*
 * Runs one local ranking page through the scene lifecycle. Load turns the factory param into a
 * page and entry mode and requests the package file and sound bank. IsReady is polled until those
 * are loaded; it then builds name textures and binds the package and the page's board, which
 * becomes current_. Start adds the tasks, sets the countdown in the update task's words[0] and
 * requests the successor scene at once. Update only counts down and fades out toward that request.
 * Unload releases everything and keeps the sound running when another ranking page follows.
 */
#include "scene/ranking/LocalRankingEvent.h"

#include "graphics/2d/SpritePackage.h"
#include "graphics/font/FontLibrary.h"
#include "graphics/font/TextTexture.h"
#include "graphics/render/Renderer.h"
#include "core/TaskHandle.h"
#include "input/InputManager.h"
#include "scene/GameContext.h"
#include "scene/RankingEntries.h"
#include "scene/SceneHelpers.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/ranking/RankingSceneCommon.h"

namespace {

// A param at or above this base selects entry mode, and the page is the param minus the base.
constexpr int32_t kEntryParamBase = 4;
// Countdown step per frame while a fast button is held in entry mode.
constexpr int32_t kFastStep = 3;

const char16_t* EntryName(const LocalRankingTable& table, int32_t entry) {
  const RankingEntry* record = table.GetEntry(entry);
  if (record == nullptr) return nullptr;
  // Time entries and score entries keep their name at different places.
  if (&table == &GameContext::Instance().timeTable) return static_cast<const TimeEntry*>(record)->name;
  return static_cast<const ScoreEntry*>(record)->name;
}

// Gives null for the usage page and for unknown pages, so MakeName makes no texture there.
const LocalRankingTable* PageTable(int32_t page) {
  GameContext& context = GameContext::Instance();
  if (page == kLocalRankingTime) return &context.timeTable;
  if (page == kLocalRankingScore) return &context.scoreTable;
  if (page == kLocalRankingWins) return &context.winsTable;
  return nullptr;
}

}  // namespace

LocalRankingEvent::LocalRankingEvent(const SceneFactoryRecord& record)
    : Scene(record.owner), param_(record.param) {}

LocalRankingEvent::~LocalRankingEvent() {
  for (TextTexture*& name : names_) ReleaseRankingText(&name);
}

int32_t LocalRankingEvent::GetCountdown() const {
  SceneTaskData* data = GetSceneTaskData(const_cast<TaskHandle*>(&updateTask_));
  return data != nullptr ? data->words[0] : 0;
}

void LocalRankingEvent::Load() {
  GameContext& context = GameContext::Instance();
  // In the attract loop, a param outside 0 to 3 falls back to page 0.
  page_ = param_ >= 0 && param_ < kEntryParamBase ? param_ : 0;
  if (param_ >= kEntryParamBase) {
    entryMode_ = 1;
    page_ = param_ - kEntryParamBase <= kLocalRankingUsage ? param_ - kEntryParamBase : 0;
  }
  // Entry mode opens on the first table, in time, score, wins, usage order, with a place of 0 or
  // more. For example, timePlace -1 and scorePlace 3 give page 1 and place 3.
  if (entryMode_ != 0) {
    const int32_t places[4] = {context.timePlace, context.scorePlace, context.winsPlace, context.usagePlace};
    bool placed = false;
    for (int32_t p = 0; p < 4 && !placed; ++p) {
      if (places[p] < 0) continue;
      page_ = p;
      place_ = places[p];
      placed = true;
    }
    // With no place at all, a nonzero mode2RemainingTime still shows the time page, marked
    // unranked.
    if (!placed && context.matchResult.mode2RemainingTime != 0) {
      page_ = kLocalRankingTime;
      place_ = kLocalPlaceUnranked;
    }
  }
  file_.Acquire(kRankingPackagePath, 0, kPackageFileFlags);
  RankingSoundBank::Require();
}

int32_t LocalRankingEvent::MakeName(int32_t entry) {
  const LocalRankingTable* table = PageTable(page_);
  const char16_t* name = table != nullptr ? EntryName(*table, entry) : nullptr;
  if (name == nullptr) return 0;  // an entry that does not exist gets no texture
  // The name font size depends on the screen mode: 23 in 640 mode, 28 otherwise.
  const int32_t size = GameContext::Instance().screenMode == kScreenMode640 ? 23 : 28;
  const int32_t result = RenderRankingText(name, kRankingNameUnits, 10, size, u"ＮＯ　ＮＡＭＥ", &names_[entry]);
  // nameLists_ is the array the boards receive in BindLayout; an entry without a texture stays
  // null.
  nameLists_[entry] = names_[entry] != nullptr ? names_[entry]->GetTexture() : nullptr;
  return result;
}

// The time page makes every name at once; the score and wins pages one per call.
int32_t LocalRankingEvent::MakeNames() {
  if (page_ == kLocalRankingUsage) return 1;
  if (page_ == kLocalRankingTime) {
    for (; namesMade_ < kLocalRankingEntries; ++namesMade_) MakeName(namesMade_);
    return 1;
  }
  if (namesMade_ >= kLocalRankingEntries) return 1;
  // A font failure leaves namesMade_ unchanged, so the same entry is tried again on the next
  // IsReady poll.
  if (MakeName(namesMade_) != kFontTextureFailure) ++namesMade_;
  return namesMade_ >= kLocalRankingEntries ? 1 : 0;
}

// Picks the page's board as current_, the board that Update and RenderTask use. The usage board
// takes no name textures.
int32_t LocalRankingEvent::BindBoard() {
  switch (page_) {
    case kLocalRankingTime:
      current_ = &timeBoard_;
      return timeBoard_.BindLayout(&package_, nameLists_, place_);
    case kLocalRankingScore:
      current_ = &scoreBoard_;
      return scoreBoard_.BindLayout(&package_, nameLists_, place_);
    case kLocalRankingWins:
      current_ = &winsBoard_;
      return winsBoard_.BindLayout(&package_, nameLists_, place_);
    default:
      current_ = &usageBoard_;
      return usageBoard_.BindLayout(&package_);
  }
}

int32_t LocalRankingEvent::IsReady() {
  // Checks run in a fixed order: the failure watch, the file and sound, the names, then one
  // binding. packageBound_ keeps Bind and BindBoard from running twice.
  if (RankingPackageFailed(failure_, GetName(), file_)) return 0;
  if (!file_.IsLoaded() || RankingSoundBank::IsReady() == 0) return 0;
  if (MakeNames() == 0) return 0;
  if (packageBound_ == 0) {
    if (!package_.Bind(file_.GetData(), static_cast<uint32_t>(file_.GetSize()), kRankingPackageName)) return 0;
    packageBound_ = 1;
    BindBoard();
  }
  return 1;
}

void LocalRankingEvent::RequestSuccessor() {
  GameContext& context = GameContext::Instance();
  // In the attract loop, each page requests the next page, and the usage page requests the news.
  if (entryMode_ == 0) {
    context.rankingAlternation = 1;
    if (page_ == kLocalRankingUsage) {
      owner_->Request(kSceneNesysNews, 0, 0);
      next_ = kLocalNextNews;
    } else {
      owner_->Request(kSceneLocalRankingEvent, page_ + 1, 0);
      next_ = kLocalNextLocalPage;
    }
    return;
  }
  if (page_ == kLocalRankingTime && context.networkServiceEnabled != 0) {
    owner_->Request(kSceneNesysRankingEvent, 3, 0);
    next_ = kLocalNextNetRanking;
  } else if ((page_ == kLocalRankingTime || page_ == kLocalRankingScore) && context.winsPlace >= 0) {
    owner_->Request(kSceneLocalRankingEvent, kEntryParamBase + kLocalRankingWins, 0);
    next_ = kLocalNextLocalPage;
  } else if (IsCreditEmpty() != 0) {
    owner_->Request(kSceneLogoMorbek, 0, 0);
    next_ = kLocalNextLogo;
  } else {
    owner_->Request(kSceneTitle, 0, 0);
    next_ = kLocalNextTitle;
  }
  // The following pages must not show this place again.
  int32_t* places[4] = {&context.timePlace, &context.scorePlace, &context.winsPlace, &context.usagePlace};
  *places[page_] = -1;
}

void LocalRankingEvent::Start() {
  ReportKind(kSceneKindAttract);
  RestartRankingTicker();
  AddUpdateTask("LOCAL RANKING", UpdateTask, kRankingSceneGroupMask, 1);
  AddRenderTask("LOCAL RANKING", RenderTask, kRankingSceneGroupMask, 0);
  // The page lasts kPageFrames (1200) countdown units.
  if (SceneTaskData* data = GetSceneTaskData(&updateTask_)) data->words[0] = kPageFrames;
  RequestSuccessor();
  StartRankingSound(true);
  owner_->FadeIn(1, kRankingFadeSpeed);
}

void LocalRankingEvent::UpdateTask(TaskHandle* handle) {
  auto* scene = static_cast<LocalRankingEvent*>(GetTaskScene(handle));
  SceneTaskData* data = GetSceneTaskData(handle);
  if (scene != nullptr && data != nullptr) scene->Update(*data);
}

void LocalRankingEvent::RenderTask(TaskHandle* handle) {
  auto* scene = static_cast<LocalRankingEvent*>(GetTaskScene(handle));
  if (scene != nullptr && scene->current_ != nullptr) scene->current_->Render(Renderer::Instance().Core());
}

void LocalRankingEvent::Update(SceneTaskData& data) {
  const bool fading = owner_->GetFadeState() == kFadeOut;
  // A skip cancels the pending request, asks for the title with param 1, and clears the task
  // callback so Update stops running.
  if (IsAttractSkipRequested() != 0) {
    owner_->CancelNext();
    owner_->Request(kSceneTitle, 1, 0);
    next_ = kLocalNextTitle;
    if (!fading) owner_->FadeOut(3, kRankingFadeSpeed, 1);
    SetTaskHandleCallback(&updateTask_, nullptr);
    return;
  }
  int32_t step = 1;
  if (entryMode_ != 0) {
    const GameContext& context = GameContext::Instance();
    for (int32_t side = 0; side < context.deviceCount && side < 2; ++side) {
      if ((InputManager::Instance().GetHeld(side) & kFastButtons) != 0) step = kFastStep;
    }
  }
  int32_t& countdown = data.words[0];
  // The board keeps animating during a fade-out. With the fast step of 3, the 1200-unit countdown
  // ends after 400 frames.
  if (countdown >= 1 || fading) {
    if (current_ != nullptr) current_->Update(step);
    countdown -= step;
    return;
  }
  // Fade kind 1 leads to another ranking page, and the sound keeps playing there (see Unload). All
  // other successors use kind 3, and the overlay is closed before the news or the logo.
  if (next_ == kLocalNextLocalPage || next_ == kLocalNextNetRanking) {
    owner_->FadeOut(1, kRankingFadeSpeed, 1);
    return;
  }
  if (next_ == kLocalNextNews || next_ == kLocalNextLogo) CloseRankingOverlay();
  owner_->FadeOut(3, kRankingFadeSpeed, 1);
}

void LocalRankingEvent::Unload() {
  if (current_ != nullptr) current_->Release();
  package_.Release();
  packageBound_ = 0;
  file_.Release(true);
  // Name textures are released here as well as in the destructor, so a later Load starts again
  // from entry 0.
  for (int32_t i = 0; i < kLocalRankingEntries; ++i) {
    ReleaseRankingText(&names_[i]);
    nameLists_[i] = nullptr;
  }
  namesMade_ = 0;
  if (next_ != kLocalNextLocalPage && next_ != kLocalNextNetRanking) EndRankingSound();
}
