/*
 * Runs the shared life cycle of a HUD part. Load creates the sprite list and Start registers an
 * update task in battle task list 0 and a render task in list 1. Stop empties the list and
 * releases the tasks, and Unload frees the list. Each task carries a HudTaskData that points back
 * at the part, and the static callbacks use it to call the part's virtual frame methods.
 */
#include "battle/hud/HudPart.h"

#include "battle/BattleSystem.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"

namespace {

constexpr uint32_t kHudLevel = 7;
constexpr uint32_t kHudPass = 12;

// Per-task payload written by AddTask: the owning part, and a flag that sends RenderTask to
// RenderExtraFrame when nonzero.
struct HudTaskData {
  HudPart* part;
  int32_t extra;
};

HudTaskData* DataOf(TaskHandle* handle) { return static_cast<HudTaskData*>(GetTaskHandleData(handle)); }

}  // namespace

HudPart::~HudPart() {
  ReleaseTaskHandle(&updateTask_);
  ReleaseTaskHandle(&renderTask_);
  ReleaseTaskHandle(&extraTask_);
  if (list_ != nullptr) list_->Release();
}

void HudPart::Load(const BattleSetup* setup) {
  setup_ = setup;
  if (list_ == nullptr) list_ = SpriteList::Create();
  LoadPart(setup);
}

// The handle stays unregistered when the index has no list or AddTask fails. On success the
// payload starts as {this, 0}.
void HudPart::AddTask(int32_t index, TaskHandle* handle, uint32_t key, const char* name,
                      void (*callback)(TaskHandle*)) {
  TaskList* list = BattleSystem::Instance().GetTaskList(index);
  if (list == nullptr) return;
  if (list->AddTask(handle, key, kHudTaskGroup, keys_.attributes) == nullptr) return;
  list->SetTaskName(handle, name);
  list->SetTaskCallback(handle, callback);
  if (auto* data = static_cast<HudTaskData*>(list->GetTaskData(handle))) *data = {this, 0};
}

void HudPart::AddRenderTask(uint32_t key, const char* name) {
  // The flag is set after AddTask because AddTask always writes 0 into it.
  AddTask(1, &extraTask_, key, name, &HudPart::RenderTask);
  if (auto* data = DataOf(&extraTask_)) data->extra = 1;
}

void HudPart::Start(const RoundStartInfo* info) {
  AddTask(0, &updateTask_, keys_.update, keys_.name, &HudPart::UpdateTask);
  AddTask(1, &renderTask_, keys_.render, keys_.renderName != nullptr ? keys_.renderName : keys_.name,
          &HudPart::RenderTask);
  StartPart(info);
}

void HudPart::Stop() {
  StopPart();
  // Every listed node is removed (kMatchAll) before the tasks go, so a later Start begins with an
  // empty list.
  if (list_ != nullptr) list_->Remove(0, kMatchAll);
  ReleaseTaskHandle(&updateTask_);
  ReleaseTaskHandle(&renderTask_);
  ReleaseTaskHandle(&extraTask_);
}

void HudPart::Unload() {
  UnloadPart();
  if (list_ != nullptr) list_->Release();
  list_ = nullptr;
}

void HudPart::UpdateFrame() {
  if (list_ != nullptr) list_->Update(updateMask_, kMatchAny);
}

uint32_t HudPart::FinalLayer(RenderCore& core) {
  return core.GetCurrentContext().roleLayers[kRoleFinal];
}

void HudPart::BeginHudKey(RenderCore& core, uint32_t level, uint32_t layer, uint32_t pass) {
  RenderContext& context = core.GetCurrentContext();
  // The previous key is pushed so that EndHudKey can pop it back, so the two must always be called
  // as a pair.
  context.PushSortKey();
  context.SetSortKey(level, layer, pass, 0);
  context.CommitSortKey();
}

void HudPart::EndHudKey(RenderCore& core) {
  RenderContext& context = core.GetCurrentContext();
  context.PopSortKey();
  context.CommitSortKey();
}

void HudPart::DrawList(RenderCore& core, uint32_t mask) {
  if (list_ == nullptr) return;
  BeginHudKey(core, kHudLevel, FinalLayer(core), kHudPass);
  // Nodes are matched against the mask with kMatchAny and drawn in descending depth order, inside
  // the HUD's sort key.
  list_->Draw(core, mask, kMatchAny, kSortDepthDescending);
  EndHudKey(core);
}

// Combining the two masks lets updateMask_ gate drawing as well as updating.
void HudPart::RenderFrame(RenderCore& core) { DrawList(core, updateMask_ & visible_); }

void HudPart::UpdateTask(TaskHandle* handle) {
  if (HudTaskData* data = DataOf(handle)) data->part->UpdateFrame();
}

// One callback serves both render tasks. The payload's extra flag, set only through AddRenderTask,
// picks the frame method.
void HudPart::RenderTask(TaskHandle* handle) {
  HudTaskData* data = DataOf(handle);
  if (data == nullptr) return;
  if (data->extra) data->part->RenderExtraFrame(Renderer::Instance().Core());
  else data->part->RenderFrame(Renderer::Instance().Core());
}
