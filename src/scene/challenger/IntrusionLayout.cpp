/*
 * Provides the pieces the intrusion screens share. AddIntrusionTask installs a named task once per
 * handle, and IntrusionFadeColour turns the remaining fade frames into a colour. IntrusionLayout
 * owns one sprite list and at most one layout node. CreateList must run before Bind, which picks
 * the layout by screen mode and adds it to the list. Update and Draw then evaluate and draw the
 * list inside a 640 x 480 screen scope, and Release removes the node and frees the list.
 */
#include "scene/challenger/IntrusionLayout.h"

#include "core/PackedColor.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/2d/LayoutScreenScope.h"
#include "graphics/render/PackedBlendState.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "platform/system/ProgramEnding.h"
#include "scene/GameContext.h"

namespace {

constexpr uint32_t kLayoutMask = 1;
constexpr uint32_t kIntrusionTaskSortKey = 0x100000;
// Above the battle's HUD (level 7 of the final layer, pass 12).
constexpr uint32_t kDrawLevel = 7;
constexpr uint32_t kDrawPass = 13;

void FillScreen(RenderCore& core, uint32_t colour) {
  DrawFullScreenColorRect(core, CornerColors{colour, colour, colour, colour});
}

}  // namespace

void AddIntrusionTask(TaskList* group, TaskHandle* handle, const char* name, TaskCallback callback) {
  // A set handle means the task already runs, so it is never added twice.
  if (group == nullptr || *handle != nullptr) return;
  if (group->AddTask(handle, kIntrusionTaskSortKey, 1, 0) == nullptr) return;
  SetTaskHandleCallback(handle, callback);
  SetTaskHandleName(handle, name);
}

uint32_t IntrusionFadeColour(int32_t fadeLeft) {
  // t runs from 0 when fadeLeft equals kFadeFrames to 1 at fadeLeft 0, so the fill goes from
  // colour 0 toward opaque black 0xFF000000.
  const float t = static_cast<float>(IntrusionLayout::kFadeFrames - fadeLeft) /
                  static_cast<float>(IntrusionLayout::kFadeFrames);
  PackedColor colour(0);
  colour.BlendToward(PackedColor(0xFF000000u), t);
  return colour.Argb();
}

bool IntrusionLayout::CreateList() {
  if (list_ == nullptr) list_ = SpriteList::Create();
  return list_ != nullptr;
}

void IntrusionLayout::Bind(const LayoutData* data, TextureList* textures, int32_t screenMode) {
  Unbind();
  // Stored before the null checks, so Update and Draw use the new mode's screen scope even without
  // a node.
  screenMode_ = screenMode;
  if (data == nullptr || list_ == nullptr) return;
  node_ = CreateLayoutNodeByName(data, screenMode == kScreenMode640 ? kLayoutName640 : kLayoutName,
                                 textures);
  if (node_ == nullptr) return;
  node_->Reset();
  // Each bind starts the layout from its first frame.
  node_->SetFrameInt(0);
  list_->Add(node_, kLayoutMask, 0, 0.0f);
}

void IntrusionLayout::Stop() {
  // Empties the list but keeps node_, so Unbind can still release the node.
  if (list_ != nullptr) list_->Remove(0, kMatchAll);
}

void IntrusionLayout::Unbind() {
  if (node_ == nullptr) return;
  if (list_ != nullptr) list_->RemoveObject(node_);
  node_->Release();
  node_ = nullptr;
}

IntrusionLayout::~IntrusionLayout() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  Release();
}

void IntrusionLayout::Release() {
  Unbind();
  if (list_ != nullptr) list_->Release();
  list_ = nullptr;
}

// The 640 x 480 layout is evaluated on its own screen: its nodes take their anchor offsets here.
void IntrusionLayout::Update() {
  if (list_ == nullptr) return;
  const LayoutScreenScope screen(640.0f, 480.0f, screenMode_ == kScreenMode640);
  list_->Update(0, kMatchAll);
}

void IntrusionLayout::Draw(RenderCore& core, uint32_t shade, int32_t fadeLeft) const {
  RenderContext& context = core.GetCurrentContext();
  context.PushSortKey();
  // Pass 13 in the final role layer draws after the HUD's pass 12.
  context.SetSortKey(kDrawLevel, context.roleLayers[kRoleFinal], kDrawPass, 0);
  context.CommitSortKey();
  context.SetBlendState(kBlendAlpha);
  // Within the pass, the shade goes under the layout and the fade fill over it.
  if (shade != 0) FillScreen(core, shade);
  if (list_ != nullptr && node_ != nullptr) {
    const LayoutScreenScope screen(640.0f, 480.0f, screenMode_ == kScreenMode640);
    list_->Draw(core, 0, kMatchAll, kSortDepthDescending);
    // Reset so the fade fill below is alpha-blended whatever state the list drawing left.
    context.SetBlendState(kBlendAlpha);
  }
  if (fadeLeft >= 0) FillScreen(core, IntrusionFadeColour(fadeLeft));
  // Restores the caller's sort key, which the commit then applies.
  context.PopSortKey();
  context.CommitSortKey();
}
