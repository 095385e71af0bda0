#pragma once
// The picture of a challenger announcement: the layout "Intrusion" (or "Intrusion_640" for the
// 640 x 480 set) of a sprite package, played from its first frame on a sprite list and drawn
// over the frozen picture of the running scene, optionally on a dark shade and under a closing
// fade to black. The computer-challenger screens and the challenger notice share it.
#include <cstdint>

class LayoutData;
class LayoutNode;
class RenderCore;
class SpriteList;
class TextureList;
class TaskList;
#include "core/Task.h"
using TaskCallback = void (*)(TaskHandle* handle);

class IntrusionLayout {
 public:
  static constexpr char kLayoutName[] = "Intrusion";
  static constexpr char kLayoutName640[] = "Intrusion_640";
  static constexpr uint32_t kShade = 0xA8000000u;  // black at alpha 168
  static constexpr int32_t kFadeFrames = 21;

  IntrusionLayout() = default;
  ~IntrusionLayout();
  IntrusionLayout(const IntrusionLayout&) = delete;
  IntrusionLayout& operator=(const IntrusionLayout&) = delete;

  // The sprite list the layout plays on; false when the sprite pools have no list left.
  bool CreateList();
  // Builds the layout of the screen mode from the package's layout data and starts it on the
  // list from frame 0; without data, list or a layout of that name nothing is bound.
  void Bind(const LayoutData* data, TextureList* textures, int32_t screenMode);
  // Takes the layout off the list (it stays built).
  void Stop();
  // Frees the built layout.
  void Unbind();
  // Frees the built layout and the list.
  void Release();

  void Update();
  // In the 2D pass above the battle's HUD: the shade when it is not 0, the layout (on a
  // 640 x 480 screen in that mode), and with fadeLeft >= 0 black whose alpha rises as fadeLeft
  // goes from kFadeFrames to 0.
  void Draw(RenderCore& core, uint32_t shade, int32_t fadeLeft) const;

  bool IsBound() const { return node_ != nullptr; }
  const LayoutNode* GetNode() const { return node_; }
  SpriteList* GetList() const { return list_; }

 private:
  SpriteList* list_ = nullptr;
  LayoutNode* node_ = nullptr;
  int32_t screenMode_ = 0;
};

// The fade colour of IntrusionLayout::Draw: black with alpha (21 - fadeLeft) / 21 of full.
uint32_t IntrusionFadeColour(int32_t fadeLeft);

// Adds an announcement task (sort key 0x100000, group mask 1, attribute mask 0, so that the
// challenger freeze never pauses it) with its callback and name, unless *handle is already set.
void AddIntrusionTask(TaskList* group, TaskHandle* handle, const char* name, TaskCallback callback);
