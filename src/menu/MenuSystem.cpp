/*
 * Owns the menu's update and render task lists, which the first CreateTaskGroups holder creates
 * and the last DestroyTaskGroups call destroys. Between Initialize and Terminate it also owns the
 * resource table, the sound banks and the effect filter. AddSystemTasks fills the lists with
 * system and post-effect tasks; each system task's data points back here, and its static callback
 * forwards to a member.
 */
#include "menu/MenuSystem.h"

#include <new>

#include "core/Mat44.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "core/TaskManager.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/Renderer.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuSound.h"
#include "platform/system/ProgramEnding.h"

namespace {

constexpr TaskListDesc kMenuListDesc{256, 32, 32, 16, 0};
constexpr uint32_t kClearAll = 7;  // colour, depth and stencil

// The whole data of a system task: the back-pointer the static callbacks need.
struct SystemTaskData {
  MenuSystem* system;
};

MenuSystem* SystemOf(TaskHandle* handle) {
  auto* data = static_cast<SystemTaskData*>(GetTaskHandleData(handle));
  return data != nullptr ? data->system : nullptr;
}

}  // namespace

MenuSystem* MenuSystem::Instance() {
  static MenuSystem system;
  return &system;
}

MenuSystem::~MenuSystem() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  // Terminate releases the tables and the filter; the loop that follows then drops every remaining
  // holder, so the lists are destroyed.
  Terminate();
  while (references_ > 0) DestroyTaskGroups();
}

Result MenuSystem::Initialize() {
  if (initialized_) return 0x80000001;
  initialized_ = 1;
  hostWord_ = 0;
  references_ = 0;
  MenuResourceTable::Instance()->Create();
  MenuSoundBankTable::Instance()->Create();
  // Made once; if allocation fails, null is registered for filter 160.
  if (filter_ == nullptr) filter_ = new (std::nothrow) MenuSeFilter();
  SpriteManager::Instance().SetFilter(kMenuSeFilterId, filter_);
  return 0;
}

void MenuSystem::Terminate() {
  if (!initialized_) return;
  initialized_ = 0;
  delete filter_;
  filter_ = nullptr;
  SpriteManager::Instance().SetFilter(kMenuSeFilterId, nullptr);
  MenuResourceTable::Instance()->Destroy();
  MenuSoundBankTable::Instance()->Destroy();
}

bool MenuSystem::IsReady() {
  // IsLoaded on the sound bank polls its request, so each call also advances the loading of bank
  // 0.
  return MenuResourceTable::Instance()->IsLoaded(kMenuSlotCharaSelect) &&
         MenuSoundBankTable::Instance()->IsLoaded(kMenuBankEffects);
}

void MenuSystem::CreateTaskGroups(int32_t hostWord) {
  // max(count + 1, 1): from 0 the count becomes 1 and the lists are made; from 1 it becomes 2 and
  // nothing else happens.
  references_ = references_ + 1 > 1 ? references_ + 1 : 1;
  if (references_ != 1) return;
  hostWord_ = hostWord;
  clock_ = 0.0f;
  TaskManager& tasks = TaskManager::Instance();
  update_ = tasks.CreateTaskList(&kMenuListDesc);
  render_ = tasks.CreateTaskList(&kMenuListDesc);
  if (update_ != nullptr) update_->SetName("MENU UPDATE");
  if (render_ != nullptr) render_->SetName("MENU RENDER");
  PostEffectRenderer::Instance().CreateTargets(kFeatureMenus);
  Renderer::Instance().sceneMode = 0;
}

void MenuSystem::DestroyTaskGroups() {
  // A count of 0 or 1 counts as the last holder: 2 becomes 1 and returns, while 1 becomes 0 and
  // destroys the lists.
  const bool last = references_ <= 1;
  references_ = last ? 0 : references_ - 1;
  if (!last) return;
  Renderer::Instance().sceneMode = 0;
  TaskManager::Instance().DestroyTaskList(update_);
  TaskManager::Instance().DestroyTaskList(render_);
  update_ = nullptr;
  render_ = nullptr;
}

void MenuSystem::AddSystemTask(TaskList* list, uint32_t key, const char* name,
                               void (*callback)(TaskHandle*)) {
  if (list == nullptr) return;
  // The handle is local and dropped; ReleaseSystemTasks later finds the system tasks by group and
  // attribute, not by handle.
  TaskHandle handle = nullptr;
  if (list->AddTask(&handle, key, kMenuTaskGroup, kMenuSystemAttribute) == nullptr) return;
  list->SetTaskName(&handle, name);
  list->SetTaskCallback(&handle, callback);
  if (auto* data = static_cast<SystemTaskData*>(list->GetTaskData(&handle))) data->system = this;
}

void MenuSystem::AddSystemTasks() {
  AddSystemTask(update_, kMenuSortSysMain, "SYS MAIN", &MenuSystem::SysMainTask);
  // Predraw uses the same key as SYS MAIN, but in the render list. Its key is below the screens'
  // render key 0xA000000, and postdraw's is above it.
  AddSystemTask(render_, kMenuSortPredraw, "SYS PREDRAW", &MenuSystem::SysPredrawTask);
  AddSystemTask(render_, kMenuSortPostdraw, "SYS POSTDRAW", &MenuSystem::SysPostdrawTask);
  // The post-effect passes run as tasks of the render list, between the keys above.
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  post.ClearPassCount();
  post.BuildBackgroundPasses(kFeatureMenus);
  post.BuildScenePasses(kFeatureMenus);
  post.BuildPostPasses(kFeatureMenus);
  if (render_ != nullptr) post.RegisterPassTasks(*render_);
}

void MenuSystem::ReleaseSystemTasks() {
  TaskList* lists[2] = {update_, render_};
  for (TaskList* list : lists) {
    if (list != nullptr) list->ReleaseTasksByMask(96, 288, TaskMatchMode::kAnyAttribute);
  }
}

void MenuSystem::RunUpdate() {
  if (update_ != nullptr) update_->Run();
}

void MenuSystem::RunRender() {
  if (render_ != nullptr) render_->Run();
}

TaskList* MenuSystem::GetTaskGroup(int32_t i) const {
  if (i == 0) return update_;
  if (i == 1) return render_;
  return nullptr;
}

void MenuSystem::RunSysPredraw() {
  RenderCore& core = Renderer::Instance().Core();
  RenderContext& context = core.GetCurrentContext();
  // The current sort key is saved so that the main-role key used for the clear and the constant
  // does not leak into later tasks; the pop and commit at the end restore it.
  context.PushSortKey();
  context.SetSortKey(0, context.roleLayers[kRoleMain], 0, 0);
  context.CommitSortKey();
  GlobalShaderParams& params = core.shaderParams;
  Mat44Identity(params.world);
  Mat44Identity(params.view);
  Mat44Identity(params.projection);
  params.matrixDirty |= kDirtyWorldView | kDirtyWorldViewProjection | kDirtyNearFar;
  context.Writer().Clear(kClearAll, 0x00000000u);
  const float clock[4] = {clock_, 0.0f, 0.0f, 0.0f};
  // The clock goes in the first component of register 58. It grows by 0.0167 per SYS MAIN run,
  // reaching about 1.0 after 60 runs.
  context.Writer().SetVertexShaderConstantF(kMenuClockRegister, clock, 1);
  context.PopSortKey();
  context.CommitSortKey();
}

void MenuSystem::SysMainTask(TaskHandle* handle) {
  if (MenuSystem* system = SystemOf(handle)) system->RunSysMain();
}

void MenuSystem::SysPredrawTask(TaskHandle* handle) {
  if (MenuSystem* system = SystemOf(handle)) system->RunSysPredraw();
}

void MenuSystem::SysPostdrawTask(TaskHandle*) {}
