#pragma once
// The one object of the 2D system: pools of sprites, layout nodes and sprite-list entries, the
// stack of 2D transforms through which layout trees are evaluated, the table of sprite filters,
// the screen geometry with its anchors and 2D projection, the render states of 2D drawing and
// the shared draw array in which the sprites of one draw are collected, sorted and batched.
#include <cstdint>

#include "core/Mat44.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/ObjectPool.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteRenderState.h"
#include "graphics/2d/SpriteTransform.h"

class RenderCore;
class SpriteFilter;

// Base-2 logarithms of the pool and table sizes.
struct SpriteManagerConfig {
  int32_t sprites = 10;
  int32_t layoutNodes = 10;
  int32_t listEntries = 8;
  int32_t drawArray = 9;
  int32_t transforms = 5;
  int32_t filterSlots = 8;
};

struct ScreenRect {
  float width = 1280.0f, height = 720.0f, offsetX = 0.5f, offsetY = 0.5f;
};

struct SafeMargins {
  float left = 0.0f, top = 0.0f, right = 1280.0f, bottom = 720.0f;
};

struct SpriteDepthState {
  int32_t enable = 0, writeEnable = 0, function = 4;
};

struct SpriteAlphaTestState {
  int32_t enable = 1, function = 5, reference = 0;
};

struct SpritePoolStats {
  int32_t spriteCapacity, nodeCapacity, entryCapacity, drawCapacity, transformCapacity,
      filterSlots, spritesInUse, nodesInUse, entriesInUse;
};

// Sprite kinds of the default techniques.
constexpr int32_t kSpriteKindTextured = 0;
constexpr int32_t kSpriteKindFill = 1;
constexpr int32_t kSpriteKindLine = 2;

// Sort kinds of SpriteList::Draw.
constexpr int32_t kSortListOrder = 0;
constexpr int32_t kSortDepthDescending = 1;
constexpr int32_t kSortDepthAscending = 2;
constexpr int32_t kSortTexture = 3;

class SpriteManager {
 public:
  static SpriteManager& Instance();

  virtual ~SpriteManager();
  // Creates the pools and tables (the default config for null) and resets the settings.
  virtual void Start(const SpriteManagerConfig* config);
  // Destroys every pooled object and frees the tables.
  virtual void Stop();
  bool IsStarted() const { return started_ != 0; }

  virtual void GetScreenRect(ScreenRect* out) const { *out = screen_; }
  virtual void GetSafeMargins(SafeMargins* out) const { *out = margins_; }
  virtual float GetFrameStep() const;
  int32_t GetFrameStepFixed() const { return frameStep_; }
  virtual int32_t GetDefaultTechnique(int32_t kind);
  virtual void GetDepthState(SpriteDepthState* out) const { *out = depth_; }
  virtual void GetAlphaTestState(SpriteAlphaTestState* out) const { *out = alphaTest_; }
  virtual void GetPoolStats(SpritePoolStats* out) const;
  virtual SpriteFilter* GetFilter(int32_t id) const;
  virtual void SetScreenRect(const ScreenRect* rect);
  virtual void SetSafeMargins(const SafeMargins* margins);
  virtual void SetFrameStep(float frames);
  virtual void SetDefaultTechniqueByName(const char* name, int32_t kind);
  virtual void SetDefaultTechnique(int32_t technique, int32_t kind);
  virtual void SetDepthState(const SpriteDepthState* state);
  virtual void SetAlphaTestState(const SpriteAlphaTestState* state);
  virtual void SetFilter(int32_t id, SpriteFilter* filter);
  // The design space of a display: 1280 x 720 for a wide one; a 4:3 display keeps the height and
  // gets 960 x 720, so that edge-anchored layouts made for 1280 x 720 move in by 320 on the
  // right and 160 in the centre. The half-pixel offset is given in design units.
  void SetScreenForDisplay(uint32_t width, uint32_t height);

  float AnchorLeft() const { return anchorLeft_; }
  float AnchorTop() const { return anchorTop_; }
  float AnchorRight() const { return anchorRight_; }
  float AnchorBottom() const { return anchorBottom_; }
  float AnchorCentreX() const { return anchorCentreX_; }
  float AnchorCentreY() const { return anchorCentreY_; }
  const Mat44& Projection() const { return projection_; }

  // The transform stack. Push copies the top into the next place (a full stack keeps the top
  // where it is and counts the overflow, so pushes and pops stay paired); Pop drops the top but
  // never the bottom.
  SpriteTransform& TopTransform() { return transforms_[transformCount_ - 1]; }
  SpriteTransform& PushTransform();
  void PopTransform();
  int32_t TransformDepth() const { return transformCount_ + transformOverflow_; }

  void Begin2D(RenderCore& core);
  void End2D(RenderCore& core);
  bool IsInside2D() const { return inside2D_ != 0; }

  Sprite* TakeSprite() { return sprites_.Take(); }
  void GiveSprite(Sprite* sprite) { sprites_.Give(sprite); }
  LayoutNode* TakeNode() { return nodes_.Take(); }
  void GiveNode(LayoutNode* node) { nodes_.Give(node); }
  SpriteListEntry* TakeEntry() { return entries_.Take(); }
  void GiveEntry(SpriteListEntry* entry) { entries_.Give(entry); }

  // The shared draw array.
  bool AppendToDraw(Sprite* sprite);
  int32_t DrawCount() const { return drawCount_; }
  Sprite* const* DrawArray() const { return drawArray_; }
  void SortDraw(int32_t sortKind);
  // Draws the collected sprites as batched strips and empties the array.
  void DrawBatch(RenderCore& core);
  void ClearDraw() { drawCount_ = 0; }

  // Applies a render state in full, or only the fields that differ from `previous`.
  void ApplyState(RenderCore& core, const SpriteRenderState& state);
  void ApplyStateChanges(RenderCore& core, const SpriteRenderState& state,
                         const SpriteRenderState& previous);
  // The single-sprite draw: through its filter when it has one; `previous` becomes its state.
  void DrawSingle(RenderCore& core, const Sprite& sprite, SpriteRenderState* previous);

 private:
  SpriteManager();
  SpriteManager(const SpriteManager&) = delete;
  SpriteManager& operator=(const SpriteManager&) = delete;

  void RecomputeAnchors();
  void MergeSort(int32_t lo, int32_t hi, int32_t sortKind);
  void DrawStrip(RenderCore& core, int32_t first, int32_t count);
  void FreeTables();

  int32_t started_ = 0;
  ObjectPool<Sprite> sprites_;
  ObjectPool<LayoutNode> nodes_;
  ObjectPool<SpriteListEntry> entries_;
  SpriteTransform* transforms_ = nullptr;
  int32_t transformCapacity_ = 0;
  int32_t transformCount_ = 0;
  int32_t transformOverflow_ = 0;
  SpriteTransform bottom_;  // used before Start
  SpriteFilter** filters_ = nullptr;
  int32_t filterSlots_ = 0;
  Sprite** drawArray_ = nullptr;
  Sprite** drawScratch_ = nullptr;
  int32_t drawCapacity_ = 0;
  int32_t drawCount_ = 0;
  SpriteVertex* stripVertices_ = nullptr;
  ScreenRect screen_;
  SafeMargins margins_;
  float anchorLeft_ = 0.0f, anchorTop_ = 0.0f, anchorRight_ = 0.0f, anchorBottom_ = 0.0f;
  float anchorCentreX_ = 0.0f, anchorCentreY_ = 0.0f;
  Mat44 projection_;
  int32_t frameStep_ = 0x10000;
  int32_t techniqueOverride_[3] = {-1, -1, -1};
  int32_t techniqueIndex_[3] = {-1, -1, -1};
  int32_t techniquesLooked_ = 0;
  SpriteDepthState depth_;
  SpriteAlphaTestState alphaTest_;
  int32_t inside2D_ = 0;
};
