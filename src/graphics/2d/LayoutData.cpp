/*
 * Checks a raw layout buffer once and then reads its records in place. Bind validates the counts
 * and tables, each sprite's track groups, each element's own index and sprite link, and then the
 * child and sibling links. It stores the buffer only when every check passes. The accessors read
 * the buffer without further checks, except ElementAt, which takes an untrusted offset. The buffer
 * is not copied, so it must outlive the view.
 */
#include "graphics/2d/LayoutData.h"

#include <cstring>
#include <new>

namespace {

// True when [offset, offset + bytes) lies inside the data and offset is positive.
bool Fits(uint32_t size, int64_t offset, int64_t bytes) {
  // Offset 0 means none and is rejected, so an absent record never passes. The sum is 64-bit, so a
  // large offset plus size cannot wrap past the check.
  return offset > 0 && bytes >= 0 && offset + bytes <= static_cast<int64_t>(size);
}

int32_t ReadS32(const uint8_t* p) {
  int32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

// A track: absent (keys 0), or at least one key with its keys and values inside the data.
bool TrackFits(uint32_t size, const EmsTrackHead& head, const EmsTrackData& data) {
  // Keys offset 0 marks an absent track and its values are not checked. A present track needs at
  // least one key, and both the key array and the 32-byte value array must fit.
  if (data.keys == 0) return true;
  if (head.keyCount <= 0) return false;
  return Fits(size, data.keys, int64_t{head.keyCount} * sizeof(EmsKey)) &&
         Fits(size, data.values, int64_t{head.keyCount} * kEmsValueSize);
}

bool SpriteFits(const uint8_t* bytes, uint32_t size, const EmsSprite& sprite, int32_t count) {
  // A sprite must also carry an index inside the sprite table.
  if (sprite.index < 0 || sprite.index >= count) return false;
  // Groups 1 and 2 hold two tracks each; group 3 holds three child tracks; group 4 holds the
  // filter track. An offset of 0 skips that group.
  if (sprite.groups[0] != 0 || sprite.groups[1] != 0) {
    for (int g = 0; g < 2; ++g) {
      if (sprite.groups[g] == 0) continue;
      if (!Fits(size, sprite.groups[g], sizeof(EmsPairGroup))) return false;
      EmsPairGroup group;
      // Copied with memcpy because the record may sit at an unaligned offset.
      std::memcpy(&group, bytes + sprite.groups[g], sizeof group);
      for (int t = 0; t < 2; ++t) {
        if (!TrackFits(size, group.heads[t], group.data[t])) return false;
      }
    }
  }
  if (sprite.groups[2] != 0) {
    if (!Fits(size, sprite.groups[2], sizeof(EmsChildGroup))) return false;
    EmsChildGroup group;
    std::memcpy(&group, bytes + sprite.groups[2], sizeof group);
    for (int t = 0; t < 3; ++t) {
      if (!TrackFits(size, group.heads[t], group.data[t])) return false;
    }
  }
  if (sprite.groups[3] != 0) {
    if (!Fits(size, sprite.groups[3], sizeof(EmsFilterGroup))) return false;
    EmsFilterGroup group;
    std::memcpy(&group, bytes + sprite.groups[3], sizeof group);
    if (!TrackFits(size, group.head, group.data)) return false;
  }
  return true;
}

}  // namespace

bool LayoutNameEquals(const char* recordName, const char* name) {
  return std::strncmp(recordName, name, kLayoutNameLength) == 0;
}

Result LayoutData::Bind(const void* data, uint32_t size) {
  // The view is cleared first, so every early return leaves it unbound.
  Clear();
  if (data == nullptr || size < sizeof(EmsHeader)) return kErrBadData;
  const auto* bytes = static_cast<const uint8_t*>(data);
  EmsHeader header;
  std::memcpy(&header, bytes, sizeof header);
  // rootCount may not exceed elementCount, because roots are elements 0 to rootCount - 1.
  if (header.elementCount < 0 || header.rootCount < 0 || header.rootCount > header.elementCount ||
      header.spriteCount < 0) {
    return kErrBadData;
  }
  if (header.elementCount > 0 && !Fits(size, header.elementTable, int64_t{header.elementCount} * 4)) {
    return kErrBadData;
  }
  if (header.spriteCount > 0 && !Fits(size, header.spriteTable, int64_t{header.spriteCount} * 4)) {
    return kErrBadData;
  }
  // Sprite records first: elements point at them.
  for (int32_t i = 0; i < header.spriteCount; ++i) {
    const int32_t offset = ReadS32(bytes + header.spriteTable + 4 * i);
    // Each table entry must be a whole record whose own index points back at the same offset.
    // Example: table[2] = 0x100 with index 2 at 0x100 passes; index 3 fails unless table[3] is
    // also 0x100.
    if (!Fits(size, offset, sizeof(EmsSprite))) return kErrBadData;
    EmsSprite sprite;
    std::memcpy(&sprite, bytes + offset, sizeof sprite);
    if (!SpriteFits(bytes, size, sprite, header.spriteCount)) return kErrBadData;
    if (ReadS32(bytes + header.spriteTable + 4 * sprite.index) != offset) return kErrBadData;
  }
  // Every element record, and its own index pointing back at it.
  for (int32_t i = 0; i < header.elementCount; ++i) {
    const int32_t offset = ReadS32(bytes + header.elementTable + 4 * i);
    if (!Fits(size, offset, sizeof(EmsElement))) return kErrBadData;
    EmsElement element;
    std::memcpy(&element, bytes + offset, sizeof element);
    if (element.index < 0 || element.index >= header.elementCount) return kErrBadData;
    if (ReadS32(bytes + header.elementTable + 4 * element.index) != offset) return kErrBadData;
    // An element's sprite link must be the offset the sprite table lists for that sprite's index.
    if (element.sprite != 0) {
      if (!Fits(size, element.sprite, sizeof(EmsSprite))) return kErrBadData;
      EmsSprite sprite;
      std::memcpy(&sprite, bytes + element.sprite, sizeof sprite);
      if (sprite.index < 0 || sprite.index >= header.spriteCount ||
          ReadS32(bytes + header.spriteTable + 4 * sprite.index) != element.sprite) {
        return kErrBadData;
      }
    }
  }
  // Element and ElementAt read through bytes_, so the view is bound here. Every later failure must
  // Clear it again.
  bytes_ = bytes;
  size_ = size;
  // The links: from every element, children and siblings must be listed elements, and the
  // subtree of every element must be a tree of bounded depth (no element reached twice).
  for (int32_t i = 0; i < header.elementCount; ++i) {
    const EmsElement* element = Element(i);
    const int32_t links[2] = {element->firstChild, element->nextSibling};
    for (int32_t link : links) {
      // ElementAt accepts only an offset whose record is the one the table lists for its index, so
      // a link into the middle of a record fails.
      if (link != 0 && ElementAt(link) == nullptr) {
        Clear();
        return kErrBadData;
      }
    }
  }
  uint8_t* seen = new (std::nothrow) uint8_t[header.elementCount > 0 ? header.elementCount : 1];
  if (seen == nullptr) {
    Clear();
    return kErrOutOfMemory;
  }
  bool good = true;
  // An explicit stack of (element, depth): the child chain of an element is walked in order.
  struct Visit {
    int32_t index;
    int32_t depth;
  };
  Visit* stack = new (std::nothrow) Visit[header.elementCount > 0 ? header.elementCount : 1];
  // Every element, not only the roots, starts its own walk with seen reset. This bounds the depth
  // of any subtree, since a node can be built from any element by name. A child met twice in one
  // walk, such as a cycle or a sibling chain that loops, rejects the data.
  for (int32_t root = 0; good && stack != nullptr && root < header.elementCount; ++root) {
    std::memset(seen, 0, header.elementCount);
    int32_t top = 0;
    stack[top++] = {root, 1};
    seen[root] = 1;
    while (good && top > 0) {
      const Visit visit = stack[--top];
      // The start element has depth 1, so a chain of 25 levels fails with kLayoutMaxDepth at 24.
      if (visit.depth > kLayoutMaxDepth) {
        good = false;
        break;
      }
      for (int32_t link = Element(visit.index)->firstChild; link != 0;) {
        const EmsElement* child = ElementAt(link);
        // Each element is pushed at most once per walk, so the top check only guards the stack
        // bound.
        if (seen[child->index] || top >= header.elementCount) {
          good = false;
          break;
        }
        seen[child->index] = 1;
        stack[top++] = {child->index, visit.depth + 1};
        link = child->nextSibling;
      }
    }
  }
  // When the stack cannot be allocated, good is set false and the data is rejected as bad.
  if (stack == nullptr) good = false;
  delete[] stack;
  delete[] seen;
  if (!good) {
    Clear();
    return kErrBadData;
  }
  return kOk;
}

const EmsElement* LayoutData::Element(int32_t index) const {
  if (bytes_ == nullptr || index < 0 || index >= ElementCount()) return nullptr;
  // No offset check here: Bind has already checked every table entry.
  return reinterpret_cast<const EmsElement*>(bytes_ + ReadS32(bytes_ + Header()->elementTable + 4 * index));
}

const EmsSprite* LayoutData::Sprite(int32_t index) const {
  if (bytes_ == nullptr || index < 0 || index >= SpriteCount()) return nullptr;
  return reinterpret_cast<const EmsSprite*>(bytes_ + ReadS32(bytes_ + Header()->spriteTable + 4 * index));
}

const EmsElement* LayoutData::ElementAt(int32_t offset) const {
  if (bytes_ == nullptr || !Fits(size_, offset, sizeof(EmsElement))) return nullptr;
  const auto* element = reinterpret_cast<const EmsElement*>(bytes_ + offset);
  if (element->index < 0 || element->index >= ElementCount()) return nullptr;
  // An offset is accepted only when it is exactly the record that its index's table entry names.
  return Element(element->index) == element ? element : nullptr;
}

int32_t LayoutData::FindElement(const char* name) const {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < ElementCount(); ++i) {
    // A linear scan that returns the first match, so with duplicate names the lowest index wins.
    if (LayoutNameEquals(Element(i)->name, name)) return i;
  }
  return -1;
}

int32_t LayoutData::FindSprite(const char* name) const {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < SpriteCount(); ++i) {
    if (LayoutNameEquals(Sprite(i)->name, name)) return i;
  }
  return -1;
}
