#pragma once
// The removable props a character carries: two slots (either may be empty), updated every frame
// by the character's attachment job and drawn with the character's materials and textures.
#include <cstdint>

#include "battle/chara/CharacterAttachment.h"
#include "core/Fixed.h"
#include "battle/chara/OptionProp.h"

class MaterialLibrary;
class ModelInstance;
class RenderCore;
class TextureList;

constexpr int32_t kOptionPropCount = 2;

// What the character's setup makes its props from: a kind and a model per slot.
struct OptionPropDescriptor {
  OptionPropEntry entries[kOptionPropCount];
};

class OptionPropSet : public CharacterAttachment {
 public:
  OptionPropSet(MaterialLibrary* materials, TextureList* textures) : materials_(materials), textures_(textures) {}
  ~OptionPropSet() override;

  // Every prop's frame of step / 60 seconds.
  void Step(Fixed frameStep);
  void Reset();
  // Into the renderer's core, or the given one.
  void Draw();
  void Draw(RenderCore& core);
  void DrawShadow();
  OptionProp* GetProp(int32_t i) const { return i >= 0 && i < kOptionPropCount ? props_[i] : nullptr; }
  // The first prop whose name matches in its first 31 characters; null for a null name.
  OptionProp* FindByName(const char* name) const;
  OptionProp* FindByKind(int32_t kind) const;
  int32_t GetCount() const { return kOptionPropCount; }
  void SetProp(int32_t i, OptionProp* prop) { props_[i] = prop; }

 private:
  OptionProp* props_[kOptionPropCount] = {};
  MaterialLibrary* materials_;
  TextureList* textures_;
};

// The set for a descriptor (null for a null descriptor): each entry's kind makes its prop over
// the entry's model, whose meshes then take their materials from the library. An entry of another
// kind or without a model leaves its slot empty.
OptionPropSet* BuildOptionPropSet(const OptionPropDescriptor* descriptor, ModelInstance* mainModel,
                                  MaterialLibrary* materials, TextureList* textures);
// Frees the set and its props; the pointer becomes null.
void FreeOptionPropSet(OptionPropSet** set);
