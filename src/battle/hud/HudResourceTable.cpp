/*
 * Loads and serves the HUD's files by slot. Slots 0-6 are the system screens, 7 and 8 are the two
 * players' comment containers, and slots from 9 on are character sheets. Request turns a
 * ResourceRequest into slots through SlotsOf, builds each file name from the region's language
 * variant and acquires the files. IsReady polls the same slots until every file has loaded or
 * failed, while Release and ReleaseAll drop them. GetData hands out the loaded bytes, and for a
 * comment slot it decodes one texture out of the container the first time.
 */
#include "battle/hud/HudResourceTable.h"

#include <cstdio>
#include <new>

#include "battle/BattleSetup.h"
#include "io/EmbContainer.h"
#include "io/MemoryCodec.h"
#include "scene/GameContext.h"

namespace {

constexpr uint32_t kNameLength = 128;
constexpr uint32_t kCommentDecodeFlags = 30;
constexpr int32_t kCommentRosterCount = 19;

constexpr const char* kSystemNames[7] = {"cockpit", "message", "announce", "result",
                                          "pause",   "continue", "icon"};

// Roster codes drawn from a language folder rather than the common one.
bool LanguageCharacter(int32_t c) { return c == 8 || c == 9 || c == 11 || c == 17; }

// Variant 0 uses the JPN folder. Every other variant, including the default variant 1, uses ENG.
const char* LanguageFolder(int32_t variant) { return variant == 0 ? "JPN" : "ENG"; }

// Loaded, failed for good (could not be opened, or its read failed), or never asked for: in
// none of these cases is there anything to wait for.
bool Settled(const FileRef& file, int32_t failed) {
  if (failed || file.IsLoaded() || file.GetReferences() == 0) return true;
  const FileStream* stream = file.GetFile();
  return stream != nullptr && stream->GetStatus() < 0;
}

}  // namespace

HudResourceTable* HudResourceTable::Instance() {
  static HudResourceTable table;
  return &table;
}

// Regions not listed, such as 1 and 2, map to variant 1. The mapping does not keep order: region 4
// gives 5 and region 8 gives 2.
int32_t HudResourceTable::VariantOfRegion(int32_t region) {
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

int32_t HudResourceTable::Variant() const { return VariantOfRegion(GameContext::Instance().region); }

void HudResourceTable::SlotFiles(int32_t slot, int32_t variant, char* layout, char* texture,
                                 uint32_t size) {
  const char* language = LanguageFolder(variant);
  // Only the cockpit (slot 0) takes its texture from the language folder. For example, slot 4 in
  // variant 0 gives "Battle\Hud\CMN\pause.ems.emz" and "Battle\Hud\CMN\pause.tex.emz".
  if (slot >= 0 && slot <= 6) {
    std::snprintf(layout, size, "Battle\\Hud\\CMN\\%s.ems.emz", kSystemNames[slot]);
    std::snprintf(texture, size, "Battle\\Hud\\%s\\%s.tex.emz", slot == 0 ? language : "CMN",
                  kSystemNames[slot]);
  } else if (slot == 7 || slot == 8) {
    std::snprintf(layout, size, "Battle\\Hud\\CMN\\comment.ems.emz");
    // For comment slots the texture string is a folder, and Request appends the container name to
    // it.
    std::snprintf(texture, size, "Battle\\Hud\\%s\\Comment\\", language);
  } else {
    // Slot 17 gives c = 8, a language-folder code, so variant 0 loads
    // "Battle\Hud\JPN\Chara\F08.tex.emz". Slot 12 gives c = 3 and the CMN folder.
    const int32_t c = slot - kHudSlotCharacter;
    std::snprintf(layout, size, "Battle\\Hud\\CMN\\chara.ems.emz");
    std::snprintf(texture, size, "Battle\\Hud\\%s\\Chara\\F%02d.tex.emz",
                  LanguageCharacter(c) ? language : "CMN", c);
  }
}

int32_t HudResourceTable::Initialize() {
  // A repeated call keeps the existing array. If allocation fails it returns -1 and leaves the
  // table uninitialized, so Request and Release do nothing and IsReady reports ready.
  if (slots_ == nullptr) slots_ = new (std::nothrow) HudResourceSlot[kHudSlotCount];
  return slots_ != nullptr ? 0 : -1;
}

void HudResourceTable::Shutdown() {
  // The files are released before the array that holds them is freed.
  ReleaseAll();
  delete[] slots_;
  slots_ = nullptr;
}

void HudResourceTable::RequestSlot(int32_t slot) {
  char layout[kNameLength];
  char texture[kNameLength];
  SlotFiles(slot, Variant(), layout, texture, kNameLength);
  // A negative Acquire result marks the file as failed, so IsReady stops waiting on it. A success
  // clears any flag left by an earlier failure.
  slots_[slot].layoutFailed = slots_[slot].layout.Acquire(layout, 0, kHudFileFlags) < 0;
  slots_[slot].textureFailed = slots_[slot].texture.Acquire(texture, 0, kHudFileFlags) < 0;
}

int32_t HudResourceTable::SlotsOf(const ResourceRequest& request, int32_t* slots) const {
  switch (request.Kind()) {
    case kRequestCommon:
      for (int32_t i = 0; i <= 6; ++i) slots[i] = i;
      return 7;
    case kRequestCharacter:
      slots[0] = GetCharacterSlot(request.words[1]);
      return 1;
    case kRequestWholeSetup:
      slots[0] = 7;
      slots[1] = 8;
      // Without a setup there are no characters to name the containers, so the request covers no
      // slots.
      return request.setup != nullptr ? 2 : 0;
    default:
      return 0;
  }
}

void HudResourceTable::Request(const ResourceRequest& request, uint32_t) {
  if (slots_ == nullptr) return;
  // Eight entries cover the largest request, the seven common slots.
  int32_t slots[8];
  const int32_t count = SlotsOf(request, slots);
  if (request.Kind() != kRequestWholeSetup) {
    for (int32_t i = 0; i < count; ++i) RequestSlot(slots[i]);
    return;
  }
  const int32_t variant = Variant();
  for (int32_t p = 0; p < count; ++p) {
    char layout[kNameLength];
    char folder[kNameLength];
    SlotFiles(slots[p], variant, layout, folder, kNameLength);
    // Slot 7 is built from player 0 and slot 8 from player 1, because slots[p] and players[p]
    // share the same index.
    slots_[slots[p]].layoutFailed = slots_[slots[p]].layout.Acquire(layout, 0, kHudFileFlags) < 0;
    // Roster codes exist for characters 0..18 only; another index takes the first character's.
    int32_t c = request.setup->players[p].characterId;
    if (c < 0 || c >= kCommentRosterCount) c = 0;
    char container[kNameLength + 8];
    // Folder "Battle\Hud\ENG\Comment\" with character 5 gives "Battle\Hud\ENG\Comment\F05.emb".
    // The eight extra bytes leave room for "Fnn.emb" after a full-length folder.
    std::snprintf(container, sizeof container, "%sF%02d.emb", folder, c);
    slots_[slots[p]].textureFailed =
        slots_[slots[p]].texture.Acquire(container, 0, kHudCommentFlags) < 0;
  }
}

void HudResourceTable::ReleaseSlot(int32_t slot) {
  HudResourceSlot& s = slots_[slot];
  // The failed flags are left as they are here; only the next RequestSlot overwrites them, while
  // ReleaseAll clears them.
  s.layout.Release(false);
  s.texture.Release(false);
  if (s.comment != nullptr) {
    s.comment->Release();
    s.comment = nullptr;
  }
}

void HudResourceTable::Release(const ResourceRequest& request) {
  if (slots_ == nullptr) return;
  int32_t slots[8];
  const int32_t count = SlotsOf(request, slots);
  // SlotsOf recomputes the slots from the request, so a release must pass a request equal to the
  // one that was made.
  for (int32_t i = 0; i < count; ++i) ReleaseSlot(slots[i]);
}

void HudResourceTable::ReleaseAll() {
  if (slots_ == nullptr) return;
  for (int32_t i = 0; i < kHudSlotCount; ++i) {
    slots_[i].layout.Release(true);
    slots_[i].texture.Release(true);
    slots_[i].layoutFailed = slots_[i].textureFailed = 0;
    if (slots_[i].comment != nullptr) {
      slots_[i].comment->Release();
      slots_[i].comment = nullptr;
    }
  }
}

int32_t HudResourceTable::IsReady(const ResourceRequest& request) {
  // An uninitialized table has nothing loading, so it reports ready.
  if (slots_ == nullptr) return 1;
  int32_t slots[8];
  const int32_t count = SlotsOf(request, slots);
  for (int32_t i = 0; i < count; ++i) {
    const HudResourceSlot& slot = slots_[slots[i]];
    if (!Settled(slot.layout, slot.layoutFailed) || !Settled(slot.texture, slot.textureFailed)) {
      return 0;
    }
  }
  return 1;
}

void HudResourceTable::GetData(HudSlotData* out, int32_t slot, const HudCommentChoice* choice) {
  *out = HudSlotData{nullptr, 0, nullptr, 0};
  if (slots_ == nullptr || slot < 0 || slot >= kHudSlotCount) return;
  HudResourceSlot& s = slots_[slot];
  if (s.layout.IsLoaded()) {
    out->layout = s.layout.GetData();
    out->layoutSize = static_cast<uint32_t>(s.layout.GetSize());
  }
  if (!s.texture.IsLoaded()) return;
  // Non-comment slots hand out the file bytes directly, while comment slots hold a container that
  // must be searched and decoded.
  if (slot != 7 && slot != 8) {
    out->texture = s.texture.GetData();
    out->textureSize = static_cast<uint32_t>(s.texture.GetSize());
    return;
  }
  // The decoded texture is cached per slot, so the choice matters only on the first successful
  // call. Later calls return the cached texture whatever choice they pass, until the slot is
  // released.
  if (s.comment == nullptr) {
    const HudCommentChoice use = choice != nullptr ? *choice : HudCommentChoice{0, 0};
    char name[kNameLength];
    static constexpr const char* kPrefixes[4] = {nullptr, "RND", "MBL", "SPC"};
    if (use.type == 0) {
      const int32_t c = use.number >= 0 && use.number < kCommentRosterCount ? use.number : 0;
      std::snprintf(name, sizeof name, "F%02d.tex.emz", c);
    } else if (use.type >= 1 && use.type <= 3) {
      // Type 2 with number 4 looks for "MBL_04.tex.emz". Prefix index 0 is never read, because
      // type 0 takes the branch above.
      std::snprintf(name, sizeof name, "%s_%02d.tex.emz", kPrefixes[use.type], use.number);
    } else {
      // An unknown type leaves the texture null and creates no codec.
      return;
    }
    EmbContainer container(s.texture.GetData(), static_cast<uint32_t>(s.texture.GetSize()));
    const int32_t item = container.FindItem(name);
    // A missing item or a failed decode leaves comment null, so the next call searches and decodes
    // again.
    if (item < 0) return;
    s.comment = MemoryCodec::Create();
    if (s.comment == nullptr) return;
    if (s.comment->Decompress(container.ItemData(item), container.ItemSize(item),
                              kCommentDecodeFlags) != kOk) {
      s.comment->Release();
      s.comment = nullptr;
      return;
    }
  }
  out->texture = s.comment->GetOutput();
  out->textureSize = s.comment->GetOutputSize();
}
