/*
 * Runs an attract-mode battle between two randomly chosen characters on a random stage, with a
 * caption picture over it. Load picks the fighters and stage and hands a configured builder to the
 * battle system, and IsReady polls the caption file and the battle's loading until both are done.
 * The update task counts the run down and then fades out, or on a skip request asks for the title
 * and fades at once. Stop then queues a ranking screen unless the demo was skipped. Unload, also
 * run by the destructor, ends the battle and frees what Load made.
 */
#include "scene/attract/DemoBattleEvent.h"

#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSystem.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/stage/StageTable.h"
#include "core/Random.h"
#include "core/TaskHandle.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "graphics/resource/TextureList.h"
#include "platform/video/RenderStates.h"
#include "scene/GameContext.h"
#include "scene/SceneDraw.h"
#include "scene/SceneHelpers.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"

namespace {

constexpr float kSceneFadeSpeed = 0.05f;
constexpr int32_t kBlackSoundFade = 3;
constexpr uint32_t kDemoGroup = 1024;
constexpr int32_t kCharacterIds = 19;
constexpr int32_t kStageIds = 22;
constexpr int32_t kRouteCharacterSet = 4;
constexpr int32_t kDemoBattleMode = 5;  // rounds never end
constexpr Fixed kNoRoundTime = -0x20000;
constexpr uint32_t kCaptionFlags = 0x142;
constexpr uint32_t kTopLevel = 7;

// The ids whose bits are set, ascending; their count.
int32_t Candidates(uint32_t mask, int32_t ids, int32_t* out) {
  int32_t count = 0;
  for (int32_t id = 0; id < ids; ++id) {
    if ((mask >> id & 1u) != 0) out[count++] = id;
  }
  return count;
}

}  // namespace

DemoBattleEvent::DemoBattleEvent(const SceneFactoryRecord& record) : Scene(record.owner) {}

DemoBattleEvent::~DemoBattleEvent() { Unload(); }

DemoChoice DemoBattleEvent::Choose(uint32_t characterMask, uint32_t stageMask) {
  DemoChoice choice{};
  int32_t characters[kCharacterIds] = {};
  int32_t c = Candidates(characterMask, kCharacterIds, characters);
  int32_t first = 0;
  // With no candidate, c is 0, and both sides and the swap fall back to slot 0, which the zero
  // initialisation leaves as id 0.
  if (c >= 1) first = RandomBelow(c);
  choice.characters[0] = characters[first];
  // The chosen one makes room for the last, and the second comes from the rest.
  characters[first] = characters[c > 0 ? c - 1 : 0];
  choice.characters[1] = c - 1 > 0 ? characters[RandomBelow(c - 1)] : characters[0];
  int32_t stages[kStageIds] = {};
  const int32_t k = Candidates(stageMask, kStageIds, stages);
  // When no stage bit is set, the stage is 0.
  choice.stage = k > 0 ? stages[RandomBelow(k)] : stages[0];
  return choice;
}

void DemoBattleEvent::Load() {
  caption_.Acquire(kCaptionPath, 0, 0);
  builder_ = new BattleSetupBuilder;
  if (builder_ == nullptr) return;
  builder_->SetDifficulty(2);
  builder_->SetRoundTime(kNoRoundTime);
  builder_->SetTimerSpeedIndex(1);
  builder_->SetCommonWord(1);
  builder_->SetBattleMode(kDemoBattleMode);
  builder_->SetGameSpeedIndex(2);
  builder_->SetRounds(3);
  builder_->SetPlayerCount(2);
  const DemoChoice choice =
      Choose(GetCharacterSetMask(0, kRouteCharacterSet), GetSelectableStageMask(0, 1));
  for (int32_t side = 0; side < 2; ++side) {
    builder_->SetCharacterId(side, choice.characters[side]);
    builder_->SetCostume(side, 0);
    builder_->SetColour(side, 0);
  }
  builder_->SetStage(choice.stage);
  builder_->SetMusicId(-1);
  builder_->RequestAll();
  BattleSystem::Instance().Setup(builder_);
}

// A caption or a battle that cannot be loaded stops the game on the error screen.
int32_t DemoBattleEvent::IsReady() {
  if (failure_.CheckFile(GetName(), caption_, kCaptionPath)) return 0;
  if (!battleLoaded_) {
    const int32_t step = BattleSystem::Instance().LoadStep();
    if (step < 0) failure_.Fail(GetName(), nullptr, step);
    // battleLoaded_ latches once LoadStep reports 1, so later polls stop calling it. A negative
    // step reports the failure but leaves the flag false.
    battleLoaded_ = step == 1;
  }
  if (!battleLoaded_ || !caption_.IsLoaded()) return 0;
  // The caption's texture list is built only once, on the first poll that finds both loads
  // complete.
  if (captionList_ == nullptr) {
    captionList_ = TextureList::CreateFromPack(caption_.GetData(),
                                               static_cast<uint32_t>(caption_.GetSize()), 0);
  }
  return 1;
}

void DemoBattleEvent::Start() {
  ReportKind(kSceneKindAttract);
  AddUpdateTask("DEMO BATTLE", &DemoBattleEvent::UpdateTask, kDemoGroup, 0);
  AddRenderTask("DEMO BATTLE", &DemoBattleEvent::RenderTask, kDemoGroup, 0);
  // The update task's first word holds the frames left in the run.
  if (SceneTaskData* data = GetSceneTaskData(&updateTask_)) data->words[0] = kRunFrames;
  skipped_ = 0;
  BattleSystem::Instance().Start();
  if (owner_ != nullptr) owner_->FadeIn(1, kSceneFadeSpeed);
}

// Called from the fade-out's stop, so the manager's activation that follows starts the ranking
// screen under the black interlude.
void DemoBattleEvent::Stop() {
  BattleSystem::Instance().Stop();
  StopTasks();
  // A skip has already requested the title, so the ranking request is left out.
  if (skipped_ != 0 || owner_ == nullptr) return;
  const GameContext& context = GameContext::Instance();
  // Only rankingAlternation 1 with the network service on picks the network ranking; every other
  // case takes the local one.
  const bool network = context.rankingAlternation == 1 && context.networkServiceEnabled != 0;
  const int32_t ranking = network ? kSceneNesysRankingEvent : kSceneLocalRankingEvent;
  // A program without its ranking screens goes on with the news, so the loop never stops.
  owner_->Request(owner_->HasFactory(ranking) ? ranking : kSceneNesysNews, 0, 0);
}

void DemoBattleEvent::Unload() {
  // End is tied to the builder's presence, so an Unload after another, or without a Load, leaves
  // the battle system alone. Nulling the pointers keeps the destructor's call from deleting them
  // twice.
  if (builder_ != nullptr) {
    BattleSystem::Instance().End();
    delete builder_;
    builder_ = nullptr;
  }
  delete captionList_;
  captionList_ = nullptr;
  caption_.Release(true);
  battleLoaded_ = false;
}

void DemoBattleEvent::UpdateTask(TaskHandle* handle) {
  SceneTaskData* data = GetSceneTaskData(handle);
  if (data == nullptr || data->scene == nullptr) return;
  auto& demo = static_cast<DemoBattleEvent&>(*data->scene);
  SceneManager* owner = demo.owner_;
  // skipped_ keeps Stop from replacing the title request. A fade already under way is not
  // restarted. Swapping the callback stops the skip from being handled again on later frames.
  if (IsAttractSkipRequested() != 0) {
    if (owner != nullptr) {
      owner->Request(kSceneTitle, 1, 0);
      demo.skipped_ = 1;
      if (owner->GetFadeState() != kFadeOut) owner->FadeOut(kBlackSoundFade, kSceneFadeSpeed, 1);
    }
    SetTaskHandleCallback(&demo.updateTask_, &DemoBattleEvent::FadeOutUpdate);
    return;
  }
  BattleSystem::Instance().RunUpdate();
  // The post-decrement compares the old count, so with kRunFrames of N the fade starts on the Nth
  // call, and only once. The count then goes negative and never meets 1 again.
  if (data->words[0]-- == 1 && owner != nullptr) owner->FadeOut(kBlackSoundFade, kSceneFadeSpeed, 1);
}

// The battle keeps running while the screen fades out.
void DemoBattleEvent::FadeOutUpdate(TaskHandle* /*handle*/) { BattleSystem::Instance().RunUpdate(); }

void DemoBattleEvent::RenderTask(TaskHandle* handle) {
  // The battle is drawn before the caption, and the caption gets a top-level sort key, so it stays
  // over the fight.
  BattleSystem::Instance().RunRender();
  SceneTaskData* data = GetSceneTaskData(handle);
  if (data != nullptr && data->scene != nullptr) {
    static_cast<DemoBattleEvent&>(*data->scene).DrawCaption();
  }
}

void DemoBattleEvent::DrawCaption() const {
  RenderCore* core = GetSceneDrawTarget().core;
  if (core != nullptr) DrawCaptionPicture(captionList_, *core, GameContext::Instance().screenMode);
}

void DemoBattleEvent::DrawCaptionPicture(const TextureList* captions, RenderCore& core,
                                         int32_t screenMode) {
  if (captions == nullptr || captions->Count() == 0) return;
  RenderContext& context = core.GetCurrentContext();
  RenderCommandWriter& writer = context.Writer();
  // The writer's key is saved and restored around the caption, with each change followed by
  // BeginRun, so later draws go back to the key they had.
  const DrawSortKey saved = writer.CurrentKey();
  writer.SetCurrentKey(PackDrawSortKey(kTopLevel, 0, 12, 0));
  writer.BeginRun();
  // The 640 mode uses the standard layout with the picture at (520, 76); any other mode uses the
  // wide layout at (1054, 128).
  const bool small = screenMode == kScreenMode640;
  const int32_t layout = small ? kScreenLayoutStandard : kScreenLayoutWide;
  ScreenSize size;
  if (SetScreenLayout(layout, &size, &core)) {
    context.SetBlendState(kBlendAlpha);
    captions->BindEntry(0, core, 0);
    DrawScreenImage(captions->At(0), layout, core, small ? 520.0f : 1054.0f, small ? 76.0f : 128.0f,
                    kCaptionFlags);
    context.SetBlendState(kBlendOff);
    RestoreScreenLayout(&size, core);
  }
  // The point filter on sampler 0 is set whether or not the layout could be set.
  context.SetSamplerFilter(0, platform::kTexFilterPoint, platform::kTexFilterPoint, 0, 0);
  writer.SetCurrentKey(saved);
  writer.BeginRun();
}
