#pragma once
// The arcade system's own render command list: one 64-byte aligned block holding the command
// words (vertex data inline) and the sort entries, recorded every frame over everything the
// game drew, handed to the application and rewound. Text, rectangles, lines and textured quads
// of the cabinet's own screens (credit lines, error screen, test menu, network icon) go here.
#include <cstdint>

#include "core/Result.h"
#include "graphics/render/RenderCommandWriter.h"

// One vertex of the coloured, textured triangles (built-in pair 3).
struct ArcadeVertex {
  float x, y, z;
  uint32_t color;  // 0xAARRGGBB
  float u, v;
};
static_assert(sizeof(ArcadeVertex) == 24);

// One vertex of the plain coloured triangles and lines (built-in pair 1).
struct ArcadeColorVertex {
  float x, y, z;
  uint32_t color;
};
static_assert(sizeof(ArcadeColorVertex) == 16);

class ArcadeDrawContext {
 public:
  // Command words and sort entries of the block. The words hold the frame's vertex data too, so
  // they leave room for a full test-menu page of text.
  static constexpr uint32_t kCommandWords = 0x60000 / 4;
  static constexpr uint32_t kSortEntries = 256;
  // Every run of the list sorts after whatever the game recorded this frame.
  static constexpr DrawSortKey kArcadeSortKey = 0xFFFFFFFFu;

  ArcadeDrawContext() = default;
  ~ArcadeDrawContext();
  ArcadeDrawContext(const ArcadeDrawContext&) = delete;
  ArcadeDrawContext& operator=(const ArcadeDrawContext&) = delete;

  // 0, or 1 when the block cannot be allocated.
  Result Create();
  void Destroy();
  bool IsCreated() const { return block_ != nullptr; }

  // Opens the frame's recording: culling, depth test and writes off, point filtering, the
  // viewport and the 2D projection of its size in vertex registers 0-3.
  void BeginFrame(int32_t x, int32_t y, int32_t width, int32_t height);
  // Closes and sorts the list; the caller hands it on, then rewinds with Rewind.
  void EndFrame();
  void Rewind();
  bool IsOpen() const { return open_; }

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  RenderCommandWriter& Writer() { return writer_; }
  const RenderCommandList& List() const { return list_; }

  // Triangles of `count` vertices (a multiple of 3) with the texture (0 for none) at stage 0,
  // the blend state and the filter; nothing while the frame is not open.
  void DrawTexturedTriangles(platform::ObjectId texture, uint32_t blend, uint32_t filter,
                             const ArcadeVertex* vertices, uint32_t count);
  void DrawColorTriangles(const ArcadeColorVertex* vertices, uint32_t count);
  void DrawColorLines(const ArcadeColorVertex* vertices, uint32_t count);

 private:
  void DrawUserPrimitives(int32_t pair, uint32_t type, uint32_t primitives, uint32_t stride,
                          const void* vertices, uint32_t bytes);

  void* block_ = nullptr;
  RenderWriterState* state_ = nullptr;
  RenderCommandList list_;
  RenderCommandWriter writer_;
  int32_t width_ = 1280;
  int32_t height_ = 720;
  bool open_ = false;
};
