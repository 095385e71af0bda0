/*
 * Maps each of the 33 menu slots to a layout file and a texture file, and keeps one pair of file
 * references per slot. Create allocates the entries and queues three slots. Load builds the slot's
 * names from the session region's column and acquires both references, and Unload and UnloadAll
 * give them back. Every method checks that the entries exist and that the slot is in range first,
 * so calls made before Create or after Destroy return neutral values.
 */
#include "menu/MenuResourceTable.h"

#include <cstdio>
#include <new>

#include "platform/system/ProgramEnding.h"
#include "scene/GameContext.h"

namespace {

constexpr uint32_t kNameLength = 128;

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kMenuSlotCount; }

// Portraits whose name is lettered in the language of the region.
bool LanguagePortrait(int32_t k) { return k == 8 || k == 9 || k == 11 || k == 17; }
// Portraits that face the other way in their artwork use the mirrored layout.
bool ReversedPortrait(int32_t k) { return k == 2 || k == 6 || k == 9 || k == 10 || k == 15; }

const char* Language(int32_t column) { return column == 0 ? "JPN" : "ENG"; }

constexpr const char* kSystemNames[5] = {"mselect", "cselect", "card", "user", "event"};

}  // namespace

MenuResourceTable* MenuResourceTable::Instance() {
  // A function-local static, built on the first call and destroyed at program exit, which runs the
  // destructor below.
  static MenuResourceTable table;
  return &table;
}

MenuResourceTable::~MenuResourceTable() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  Destroy();
}

// Example: region 4 gives column 5, and any region not listed, such as 1 or 2, gives column 1.
// SlotFiles only tells column 0 apart from the rest.
int32_t MenuResourceTable::RegionColumn(int32_t region) {
  switch (region) {
    case 0: return 0;
    case 3: return 3;
    case 4: return 5;
    case 5: return 6;
    case 6: return 4;
    case 7: return 7;
    case 8: return 2;
    case 9: return 8;
    default: return 1;
  }
}

void MenuResourceTable::SlotFiles(int32_t slot, int32_t column, char* layout, char* texture,
                                  uint32_t size) {
  // Both strings are cleared first, so an invalid slot leaves empty names; snprintf truncates a
  // name to size.
  layout[0] = texture[0] = 0;
  if (!ValidSlot(slot)) return;
  if (slot < kMenuSlotPortrait) {
    std::snprintf(layout, size, "Game\\Menu\\CMN\\%s.ems.emz", kSystemNames[slot]);
    std::snprintf(texture, size, "Game\\Menu\\%s\\%s.tex.emz",
                  slot == kMenuSlotModeSelect ? Language(column) : "CMN", kSystemNames[slot]);
    return;
  }
  if (slot == kMenuSlotExtraPortrait) {
    std::snprintf(layout, size, "Game\\Menu\\CMN\\chara.ems.emz");
    std::snprintf(texture, size, "Game\\Menu\\CMN\\Chara\\EXT.tex.emz");
    return;
  }
  // Worked example: slot 14 gives k = 9, which is both reversed and language-lettered, so the
  // layout is chara_rev and, in column 1, the texture is Game\Menu\ENG\Chara\F09.tex.emz. Slot 7
  // (k = 2) gets chara_rev with the CMN texture.
  const int32_t k = slot - kMenuSlotPortrait;
  std::snprintf(layout, size, "Game\\Menu\\CMN\\%s.ems.emz", ReversedPortrait(k) ? "chara_rev" : "chara");
  std::snprintf(texture, size, "Game\\Menu\\%s\\Chara\\F%02d.tex.emz",
                LanguagePortrait(k) ? Language(column) : "CMN", k);
}

int32_t MenuResourceTable::PortraitSlot(int32_t character) {
  return character >= 1 && character <= 26 ? kMenuSlotPortrait + character : kMenuSlotPortrait;
}

int32_t MenuResourceTable::Create() {
  // A second call returns 0 without requesting the three slots again.
  if (entries_ != nullptr) return 0;
  entries_ = new (std::nothrow) Entry[kMenuSlotCount];
  if (entries_ == nullptr) return -1;
  Load(kMenuSlotCharaSelect, 0);
  Load(kMenuSlotUser, 0);
  Load(kMenuSlotCard, 0);
  return 0;
}

void MenuResourceTable::Destroy() {
  if (entries_ == nullptr) return;
  UnloadAll();
  delete[] entries_;
  entries_ = nullptr;
}

int32_t MenuResourceTable::Load(int32_t slot, int32_t synchronous) {
  if (entries_ == nullptr || !ValidSlot(slot)) return -1;
  char layout[kNameLength];
  char texture[kNameLength];
  SlotFiles(slot, RegionColumn(GameContext::Instance().region), layout, texture, kNameLength);
  // Both Acquire calls run even when the layout one fails.
  const int32_t count = entries_[slot].layout.Acquire(layout, synchronous, kMenuFileFlags);
  const int32_t textures = entries_[slot].texture.Acquire(texture, synchronous, kMenuFileFlags);
  return count < 0 || textures < 0 ? -1 : count;
}

void MenuResourceTable::Unload(int32_t slot) {
  if (entries_ == nullptr || !ValidSlot(slot)) return;
  // Checking the count first means an extra Unload on a slot no longer in use does nothing.
  if (entries_[slot].layout.GetReferences() > 0) entries_[slot].layout.Release(false);
  if (entries_[slot].texture.GetReferences() > 0) entries_[slot].texture.Release(false);
}

void MenuResourceTable::UnloadAll() {
  if (entries_ == nullptr) return;
  for (int32_t slot = 0; slot < kMenuSlotCount; ++slot) {
    // Unlike Unload, each reference is released with true and without checking its count,
    // including the slots Create requested.
    entries_[slot].layout.Release(true);
    entries_[slot].texture.Release(true);
  }
}

bool MenuResourceTable::IsLoaded(int32_t slot) const {
  if (entries_ == nullptr) return true;
  if (!ValidSlot(slot)) return false;
  return entries_[slot].layout.IsLoaded() && entries_[slot].texture.IsLoaded();
}

const char* MenuResourceTable::GetFailedFile(int32_t slot) const {
  if (entries_ == nullptr || !ValidSlot(slot)) return nullptr;
  const FileRef* files[2] = {&entries_[slot].layout, &entries_[slot].texture};
  for (const FileRef* file : files) {
    if (file->HasFailed() && file->GetFile() != nullptr) return file->GetFile()->GetPath();
  }
  return nullptr;
}

MenuResourceHandles MenuResourceTable::GetHandles(int32_t slot) const {
  MenuResourceHandles handles{nullptr, 0, nullptr, 0};
  if (entries_ == nullptr || !ValidSlot(slot)) return handles;
  const Entry& entry = entries_[slot];
  // Each half is filled on its own, so a loaded layout with its texture still in flight gives a
  // null texture.
  if (entry.layout.IsLoaded()) {
    handles.layout = entry.layout.GetData();
    handles.layoutSize = static_cast<uint32_t>(entry.layout.GetSize());
  }
  if (entry.texture.IsLoaded()) {
    handles.texture = entry.texture.GetData();
    handles.textureSize = static_cast<uint32_t>(entry.texture.GetSize());
  }
  return handles;
}

int32_t MenuResourceTable::GetUseCount(int32_t slot) const {
  // Only the layout reference's count is reported, the same value Load returns.
  return entries_ != nullptr && ValidSlot(slot) ? entries_[slot].layout.GetReferences() : 0;
}
