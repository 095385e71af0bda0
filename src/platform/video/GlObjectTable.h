#pragma once
// The objects of the OpenGL device behind their 32-bit ids. An id is (generation << 16) | (slot + 1),
// so 0 is never an id and an id whose object was destroyed stops resolving. Objects are reference
// counted like their Direct3D 9 counterparts: creation gives the creator one reference, a binding
// holds one, Release drops one and the last one destroys the object.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/video/Device.h"

namespace platform {

enum class GlObjectKind : uint8_t {
  kSurface,
  kTexture,
  kCubeTexture,
  kVertexBuffer,
  kIndexBuffer,
  kVertexShader,
  kPixelShader,
  kVertexDeclaration,
};

// Base of every device object; the destructor frees its GL names (the context is current).
class GlObject {
 public:
  explicit GlObject(GlObjectKind kind) : kind_(kind) {}
  virtual ~GlObject() = default;
  GlObject(const GlObject&) = delete;
  GlObject& operator=(const GlObject&) = delete;
  GlObjectKind Kind() const { return kind_; }
  // Resources of the default pool must be released before a device reset, as in Direct3D.
  virtual bool InDefaultPool() const { return false; }

 private:
  GlObjectKind kind_;
};

class GlObjectTable {
 public:
  static constexpr uint32_t kMaxObjects = 0xFFFF;

  // Takes the object and gives it one reference; 0 when the table is full (the object is freed).
  // A held object gets one more reference, which the new object keeps until it is destroyed
  // (a texture's level surface holds its texture).
  ObjectId Add(std::unique_ptr<GlObject> object, ObjectId held = 0);
  GlObject* Find(ObjectId id) const;
  // Null when the id does not resolve or names an object of another kind.
  GlObject* Find(ObjectId id, GlObjectKind kind) const;
  void AddRef(ObjectId id);
  // Drops one reference; true when that destroyed the object. Unknown ids are ignored.
  bool Release(ObjectId id);
  uint32_t RefCount(ObjectId id) const;
  uint32_t Count() const { return live_; }
  uint32_t CountInDefaultPool() const;
  // Destroys every object whatever its count (device destruction).
  void Clear();

 private:
  struct Slot {
    std::unique_ptr<GlObject> object;
    uint32_t refs = 0;
    uint16_t generation = 0;
    ObjectId held = 0;
  };
  const Slot* SlotOf(ObjectId id) const;

  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  uint32_t live_ = 0;
};

}  // namespace platform
