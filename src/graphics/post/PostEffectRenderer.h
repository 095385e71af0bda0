#pragma once
// The post-effect chain: the layer roles of every frame, the technique programs, the named
// render targets, the list of passes a scene builds from its feature flags and registers as
// tasks of its render list, the frame each pass puts around its work, the shared parameters and
// switches, and the draw hooks through which the stage and the characters draw inside a pass.
#include <cstdint>

#include "core/Vec4.h"
#include "graphics/post/PostEffectParams.h"
#include "graphics/post/PostEffectPass.h"
#include "graphics/post/PostEffectTables.h"

class RenderCore;
class TaskListBase;

// Feature flags.
constexpr uint32_t kFeatureScene = 0x1;
constexpr uint32_t kFeatureBgReflect = 0x2;
constexpr uint32_t kFeatureBgRefract = 0x4;
constexpr uint32_t kFeatureBgShadow = 0x10;
constexpr uint32_t kFeatureCharaShadow = 0x20;
constexpr uint32_t kFeatureFlatShadow = 0x40;
constexpr uint32_t kFeatureLowRez = 0x80;
constexpr uint32_t kFeatureMenus = 0x1;
constexpr uint32_t kFeatureBattle = 0xFB;

// The battle's resolution choices (setup index 0-7).
uint32_t ResolutionFlag(uint32_t choice);

using PostEffectDrawHook = void (*)(RenderCore& core, void* taskData);

enum DrawHook : uint32_t {
  kHookReflection = 0, kHookRefraction, kHookBgShadowReceiver, kHookBgShadowCaster,
  kHookCharaShadowCaster, kHookCharaShadow, kHookFlatShadow, kHookFlatShadowBlur, kHookVelocity,
  kHookNonVelocity, kHookLensFlare, kDrawHookCount,
};

class PostEffectTargets {
 public:
  virtual void ReleaseTargets();
  virtual void Delete() { ReleaseTargets(); }
  virtual ~PostEffectTargets() = default;

  // Both arrays with every name empty and every handle -1; false when memory runs out.
  bool AllocEntries();
  void SetColorTarget(uint32_t index, const char* name, uint32_t format, int32_t mode,
                      uint32_t width, uint32_t height);
  void SetDepthTarget(uint32_t index, const char* name, uint32_t format, int32_t mode,
                      uint32_t width, uint32_t height);
  uint32_t Color(uint32_t index) const;
  uint32_t Depth(uint32_t index) const;
  const char* ColorName(uint32_t index) const;

 private:
  struct Entry {
    char name[32];
    uint32_t handle;
  };
  Entry* colors_ = nullptr;
  uint32_t colorCount_ = 0;
  Entry* depths_ = nullptr;
  uint32_t depthCount_ = 0;
};

class PostEffectRenderer {
 public:
  static constexpr uint32_t kPassCapacity = 128;

  static PostEffectRenderer& Instance();

  // Techniques and switches (graphics start-up).
  void ResolveTechniques();
  int32_t TechniqueProgram(int32_t technique) const;
  // Binds the technique's program and records its parameter constants; false when the library
  // lacks it.
  bool BindTechnique(int32_t technique, RenderCore& core) const;

  // Targets.
  void CreateTargets(uint32_t flags);
  int32_t ChooseResolution(uint32_t flags);
  void DeleteTargets();
  const PostEffectTargets* Targets() const { return current_; }
  uint32_t Color(uint32_t index) const { return current_ != nullptr ? current_->Color(index) : kNoTarget; }
  uint32_t Depth(uint32_t index) const { return current_ != nullptr ? current_->Depth(index) : kNoTarget; }
  // The size a target descriptor gives against the back buffer.
  void GetTargetSize(int32_t mode, uint32_t width, uint32_t height, uint32_t* outWidth,
                     uint32_t* outHeight) const;

  // Every frame at frame begin.
  void BindLayers(RenderCore& core);

  // Pass list.
  void ResetPasses();
  void ClearPassCount() { passCount_ = 0; }
  PostEffectPass* AllocPass();
  void BuildBackgroundPasses(uint32_t flags);
  void BuildScenePasses(uint32_t flags);
  void BuildPostPasses(uint32_t flags);
  void RegisterPassTasks(TaskListBase& list);
  uint32_t PassCount() const { return passCount_; }
  PostEffectPass& Pass(uint32_t index) { return passes_[index]; }
  void BeginPass(const PostEffectPass& pass, RenderCore& core);
  void EndPass(const PostEffectPass& pass, RenderCore& core);

  // Parameters, switches, hooks.
  void ResetParameters();
  void ClearHooks();
  PostEffectParams params;
  PostEffectSwitches switches;
  PostEffectDrawHook hooks[kDrawHookCount] = {};
  // Raised by the battle camera while a scripted camera is shown, and while it shows a character
  // from close up.
  int32_t scriptedCamera = 0;
  int32_t closeUpCamera = 0;

  // Internal resolution.
  int32_t internalResolution = 0;
  int32_t secondMode = 0;
  int32_t viewportScaling = 0;
  int32_t sourcesScaled = 0;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  uint32_t backgroundColor = 0xFF000000u;
  // Words the glare pass raises for the material states.
  int32_t glarePass = 0;
  int32_t glarePass2 = 0;
  uint32_t featureFlags = 0;

 private:
  PostEffectRenderer() = default;
  void WriteLowRezPrologue(RenderCore& core, uint32_t layer);

  int32_t techniques_[kTechniqueCount] = {};
  PostEffectTargets set_;
  PostEffectTargets* current_ = nullptr;
  PostEffectPass passes_[kPassCapacity] = {};
  uint32_t passCount_ = 0;
};

// The pass callbacks (PostEffectPasses.cpp).
void GenericPassTask(TaskHandle* handle);
void ChangeBlurGlarePrioTask(TaskHandle* handle);
// The flat shadows' blur through the characters' hook, and their cone blur.
void FlatShadowBlurTask(TaskHandle* handle);
void FlatShadowConeTask(TaskHandle* handle);
// Rebuilds the gradation's four vertices from its line (position, angle) and two colours and
// clears the rebuild word (PostEffectPasses.cpp).
void RebuildGradation(GradationBlock& gradation);
TaskCallback PassCallbackFor(const char* name);
// The callbacks of the scene list's and the post list's passes by name (the two lists share the
// names "SmallScene" and "SmallSceneFilter0").
TaskCallback ScenePassCallback(const char* name);
TaskCallback PostPassCallback(const char* name);
