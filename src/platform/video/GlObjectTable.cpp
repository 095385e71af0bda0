/*
 * Stores objects in reusable slots and hands out ids carrying the slot's generation, so an old id
 * stops matching once its slot is reused, until the 16-bit generation wraps. Add takes a free slot
 * or grows the vector, SlotOf checks an id against its slot, and Release frees the slot at the
 * last reference and then drops the reference that object held.
 */
#include "platform/video/GlObjectTable.h"

namespace platform {

ObjectId GlObjectTable::Add(std::unique_ptr<GlObject> object, ObjectId held) {
  if (!object) return 0;
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else if (slots_.size() < kMaxObjects) {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  } else {
    return 0;
  }
  Slot& slot = slots_[index];
  slot.object = std::move(object);
  slot.refs = 1;
  // Slot 4 at generation 3 gives the id (3 << 16) | 5 = 196613.
  slot.generation = static_cast<uint16_t>(slot.generation + 1);
  slot.held = Find(held) != nullptr ? held : 0;
  AddRef(slot.held);
  ++live_;
  return static_cast<ObjectId>(slot.generation) << 16 | (index + 1);
}

const GlObjectTable::Slot* GlObjectTable::SlotOf(ObjectId id) const {
  const uint32_t index = (id & 0xFFFF) - 1;
  // Low bits of 0 would make index wrap; the zero check rejects that id.
  if ((id & 0xFFFF) == 0 || index >= slots_.size()) return nullptr;
  const Slot& slot = slots_[index];
  if (!slot.object || slot.generation != id >> 16) return nullptr;
  return &slot;
}

GlObject* GlObjectTable::Find(ObjectId id) const {
  const Slot* slot = SlotOf(id);
  return slot ? slot->object.get() : nullptr;
}

GlObject* GlObjectTable::Find(ObjectId id, GlObjectKind kind) const {
  GlObject* object = Find(id);
  return object && object->Kind() == kind ? object : nullptr;
}

void GlObjectTable::AddRef(ObjectId id) {
  const Slot* slot = SlotOf(id);
  if (slot) ++const_cast<Slot*>(slot)->refs;
}

bool GlObjectTable::Release(ObjectId id) {
  Slot* slot = const_cast<Slot*>(SlotOf(id));
  if (slot == nullptr || --slot->refs > 0) return false;
  slot->object.reset();
  const ObjectId held = slot->held;
  slot->held = 0;
  free_.push_back((id & 0xFFFF) - 1);
  --live_;
  // The held object is released after this slot is free; a held id of 0 is ignored.
  Release(held);
  return true;
}

uint32_t GlObjectTable::RefCount(ObjectId id) const {
  const Slot* slot = SlotOf(id);
  return slot ? slot->refs : 0;
}

uint32_t GlObjectTable::CountInDefaultPool() const {
  uint32_t count = 0;
  for (const Slot& slot : slots_) {
    if (slot.object && slot.object->InDefaultPool()) ++count;
  }
  return count;
}

void GlObjectTable::Clear() {
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    // Slots already free are skipped, so no index enters free_ twice; held references need no
    // release since every object goes.
    if (!slots_[i].object) continue;
    slots_[i].object.reset();
    slots_[i].refs = 0;
    slots_[i].held = 0;
    free_.push_back(i);
  }
  live_ = 0;
}

}  // namespace platform
