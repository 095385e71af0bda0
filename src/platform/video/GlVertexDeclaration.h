#pragma once
// A vertex declaration of the OpenGL device: the elements, each checked to have a GL form and a
// shader input location (ShaderBlob.h) for its semantic.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/video/Device.h"
#include "platform/video/GlObjectTable.h"

namespace platform {

class GlVertexDeclaration : public GlObject {
 public:
  // Null when an element has no GL form, no input location, a stream past 15, or the list is
  // empty.
  static std::unique_ptr<GlVertexDeclaration> Create(const VertexElement* elements);

  const std::vector<VertexElement>& Elements() const { return elements_; }

 private:
  explicit GlVertexDeclaration(std::vector<VertexElement> elements)
      : GlObject(GlObjectKind::kVertexDeclaration), elements_(std::move(elements)) {}
  std::vector<VertexElement> elements_;
};

}  // namespace platform
