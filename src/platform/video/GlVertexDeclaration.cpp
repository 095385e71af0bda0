/*
 * Builds a declaration by copying elements up to the stream-0xFF end marker. The whole list is
 * refused when any element fails a check.
 */
#include "platform/video/GlVertexDeclaration.h"

#include "platform/video/GlVertexFormats.h"
#include "platform/video/ShaderBlob.h"

namespace platform {

namespace {

constexpr uint16_t kEndStream = 0xFF;
constexpr uint16_t kStreams = 16;
constexpr size_t kMaxElements = 64;

}  // namespace

std::unique_ptr<GlVertexDeclaration> GlVertexDeclaration::Create(const VertexElement* elements) {
  if (elements == nullptr) return nullptr;
  std::vector<VertexElement> list;
  for (const VertexElement* e = elements; e->stream != kEndStream; ++e) {
    // The size check runs before the push, so at most 64 elements are accepted, and a 65th element
    // that is not the end marker fails the list.
    if (list.size() == kMaxElements || e->stream >= kStreams ||
        GlVertexFormatOf(e->type) == nullptr || AttribLocation(e->usage, e->usageIndex) < 0) {
      return nullptr;
    }
    list.push_back(*e);
  }
  if (list.empty()) return nullptr;
  return std::unique_ptr<GlVertexDeclaration>(new GlVertexDeclaration(std::move(list)));
}

}  // namespace platform
