/*
 * Keeps one GL framebuffer per set of target ids in a small list: Bind searches it and on a miss
 * makes and appends one, and Clear deletes them all. Surfaces are looked up in the object table
 * only when a framebuffer is made.
 */
#include "platform/video/GlFramebufferCache.h"

#include <cstdio>

#include "platform/video/GlSurface.h"

namespace platform {

namespace {

// Combinations seen in a frame are few; past this many the cache starts over.
constexpr size_t kMaxEntries = 64;

}  // namespace

GlFramebufferCache::~GlFramebufferCache() { Clear(); }

bool GlFramebufferCache::Bind(const GlTargets& targets, const GlObjectTable& objects) {
  for (const Entry& entry : entries_) {
    if (entry.targets == targets) {
      glBindFramebuffer(GL_FRAMEBUFFER, entry.framebuffer);
      return true;
    }
  }
  // With 64 entries kept, all are deleted before the new one is made, including one bound earlier.
  if (entries_.size() >= kMaxEntries) Clear();
  const GLuint framebuffer = Make(targets, objects);
  // A failed set is not stored, so each later Bind with it tries again.
  if (framebuffer == 0) return false;
  entries_.push_back({targets, framebuffer});
  return true;
}

GLuint GlFramebufferCache::Make(const GlTargets& targets, const GlObjectTable& objects) {
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  GLenum drawBuffers[kMaxRenderTargets];
  for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
    // An id that does not resolve to a surface leaves draw buffer i at GL_NONE, so target i stays
    // on draw buffer i despite gaps.
    const auto* surface =
        static_cast<const GlSurface*>(objects.Find(targets.color[i], GlObjectKind::kSurface));
    drawBuffers[i] = surface ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    if (surface) surface->Attach(GL_COLOR_ATTACHMENT0 + i);
  }
  const auto* depth =
      static_cast<const GlSurface*>(objects.Find(targets.depth, GlObjectKind::kSurface));
  if (depth) depth->Attach(GL_NONE);
  glDrawBuffers(kMaxRenderTargets, drawBuffers);
  // Reads come from colour target 0, or from nothing when slot 0 is empty.
  glReadBuffer(drawBuffers[0]);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    std::fprintf(stderr, "gl device: framebuffer incomplete (0x%04X)\n", status);
    // On failure the default framebuffer is left bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return 0;
  }
  return framebuffer;
}

void GlFramebufferCache::Clear() {
  for (const Entry& entry : entries_) glDeleteFramebuffers(1, &entry.framebuffer);
  entries_.clear();
}

}  // namespace platform
