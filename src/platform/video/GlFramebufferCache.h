#pragma once
// Framebuffer objects for the combinations of colour targets and depth-stencil surface the game
// binds. Direct3D binds each target on its own; GL needs one framebuffer per combination, so
// they are made on first use and kept until a surface goes away.
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/video/GlObjectTable.h"

namespace platform {

constexpr uint32_t kMaxRenderTargets = 4;

struct GlTargets {
  ObjectId color[kMaxRenderTargets] = {};
  ObjectId depth = 0;
  bool operator==(const GlTargets&) const = default;
};

class GlFramebufferCache {
 public:
  ~GlFramebufferCache();
  // Binds the framebuffer of the targets to GL_FRAMEBUFFER, making it when needed; colour target
  // i draws to draw buffer i. Returns false (nothing bound) when GL finds the set incomplete.
  bool Bind(const GlTargets& targets, const GlObjectTable& objects);
  // Deletes every framebuffer (a surface was destroyed or resized).
  void Clear();

 private:
  struct Entry {
    GlTargets targets;
    GLuint framebuffer;
  };
  static GLuint Make(const GlTargets& targets, const GlObjectTable& objects);

  std::vector<Entry> entries_;
};

}  // namespace platform
