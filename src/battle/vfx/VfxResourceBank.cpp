/*
 * Maps effect sources to slots: slot 0 is common, then stages from kVfxStageSlotBase, then
 * characters from kVfxCharacterSlotBase. For each slot it loads up to three files through file
 * references, then walks the loaded container tree to find effect nodes and fill effect entries.
 * Initialize creates the references and synchronously requests the common slot. Requests, releases
 * and readiness checks all resolve their slot through SlotOfRequest. Lookups read only loaded
 * files and check container magic before descending. Each slot's table is bound lazily and bound
 * again when its file data pointer changes.
 */
#include "battle/vfx/VfxResourceBank.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "io/EmbContainer.h"
#include "io/FileRef.h"

namespace {

// One code per stage, used to build the stage's file names; stages with the same code share the
// same files.
const char* const kStageCodes[kVfxStageCount] = {"TRN", "TRN", "RUS", "BRA", "TRN", "VIE", "TRN", "EUR",
                                                 "SCO", "TRN", "TRN", "TRN", "TRN", "TRN", "TRN", "TRN",
                                                 "TRN", "TRN", "TRN", "TRN", "TRN", "TRN"};
// Characters without a light bank.
bool HasLightBank(int32_t character) { return character != 3 && character != 15; }

EmbContainer View(const uint8_t* data, uint32_t size) { return EmbContainer(data, size); }

// Accepts only an "#EMB" header that carries the version VfxHasVersionedMagic requires.
bool IsEmb(const uint8_t* data, uint32_t size) { return VfxHasVersionedMagic(data, size, "#EMB"); }

}  // namespace

// Needs at least six bytes: four magic bytes, then a 16-bit version read with memcpy in native
// byte order. The header passes only when that version equals -2.
bool VfxHasVersionedMagic(const uint8_t* data, uint32_t size, const char magic[4]) {
  if (data == nullptr || size < 6 || std::memcmp(data, magic, 4) != 0) return false;
  int16_t version;
  std::memcpy(&version, data + 4, 2);
  return version == -2;
}

// A model node is a container whose second item starts with "#EMO"; emitter and trail nodes are
// recognised by their first item instead.
bool VfxIsModelNode(const uint8_t* node, uint32_t size) {
  const EmbContainer view = View(node, size);
  return view.IsValid() && view.Count() >= 2 && view.ItemSize(1) >= 4 &&
         std::memcmp(view.ItemData(1), "#EMO", 4) == 0;
}

bool VfxIsEmitterNode(const uint8_t* node, uint32_t size) {
  const EmbContainer view = View(node, size);
  return view.IsValid() && view.Count() >= 1 && view.ItemSize(0) >= 4 &&
         std::memcmp(view.ItemData(0), "#EME", 4) == 0;
}

bool VfxIsTrailNode(const uint8_t* node, uint32_t size) {
  const EmbContainer view = View(node, size);
  return view.IsValid() && view.Count() >= 1 && view.ItemSize(0) >= 4 &&
         std::memcmp(view.ItemData(0), "#BTR", 4) == 0;
}

// Any other kind never matches.
static bool IsNodeOfKind(const uint8_t* node, uint32_t size, uint32_t kind) {
  if (kind == kVfxKindModel) return VfxIsModelNode(node, size);
  if (kind == kVfxKindEmitter) return VfxIsEmitterNode(node, size);
  if (kind == kVfxKindTrail) return VfxIsTrailNode(node, size);
  return false;
}

VfxResourceBank* VfxResourceBank::Instance() {
  // Allocated once, on the first call, with nothrow; if that allocation failed, every caller gets
  // null.
  static VfxResourceBank* bank = new (std::nothrow) VfxResourceBank();
  return bank;
}

// Stage index 3 maps to kVfxStageSlotBase + 3. A stage or character index out of range gives -1,
// and any other source gives slot 0.
int32_t VfxResourceBank::SlotOf(uint32_t source, int32_t index) {
  if (source == kVfxSourceStage) {
    return index >= 0 && index < kVfxStageCount ? kVfxStageSlotBase + index : -1;
  }
  if (source == kVfxSourceCharacter) {
    return index >= 0 && index < kVfxCharacterCount ? kVfxCharacterSlotBase + index : -1;
  }
  return 0;
}

// The character or stage index comes from the request's second word. An unknown request kind gives
// -1, which RequestSlot, Release and IsReady each treat as nothing to do.
int32_t VfxResourceBank::SlotOfRequest(const ResourceRequest& request) {
  switch (request.Kind()) {
    case kRequestCommon:
      return 0;
    case kRequestCharacter:
      return SlotOf(kVfxSourceCharacter, request.words[1]);
    case kRequestStage:
      return SlotOf(kVfxSourceStage, request.words[1]);
    default:
      return -1;
  }
}

// All three names are cleared first, so a file a slot lacks stays an empty string, which
// RequestSlot skips. Stages never get a light file, and neither do characters 3 and 15.
bool VfxResourceBank::FileNames(int32_t slot, char names[kVfxFileKinds][64]) {
  for (int32_t k = 0; k < kVfxFileKinds; ++k) names[k][0] = '\0';
  if (slot < 0 || slot >= kVfxSlotCount) return false;
  if (slot == 0) {
    std::snprintf(names[0], 64, "Battle\\Vfx\\Common\\CMN.emz");
    std::snprintf(names[1], 64, "Battle\\Vfx\\Common\\CMN.bvs");
    std::snprintf(names[2], 64, "Battle\\Vfx\\Common\\CMN.light.emb");
  } else if (slot < kVfxCharacterSlotBase) {
    // Stage slots lie below kVfxCharacterSlotBase, so this subtraction indexes kStageCodes.
    const char* code = kStageCodes[slot - kVfxStageSlotBase];
    std::snprintf(names[0], 64, "Battle\\Vfx\\Stage\\STG_%s.emz", code);
    std::snprintf(names[1], 64, "Battle\\Vfx\\Stage\\STG_%s.bvs", code);
  } else {
    const int32_t character = slot - kVfxCharacterSlotBase;
    // %02d pads the character number, so character 7 gives CHR_F07.
    std::snprintf(names[0], 64, "Battle\\Vfx\\Chara\\CHR_F%02d.emz", character);
    std::snprintf(names[1], 64, "Battle\\Vfx\\Chara\\CHR_F%02d.bvs", character);
    if (HasLightBank(character)) {
      std::snprintf(names[2], 64, "Battle\\Vfx\\Chara\\CHR_F%02d.light.emb", character);
    }
  }
  return true;
}

// Both indices are bounds-checked, so a -1 slot from SlotOf yields null.
FileRef* VfxResourceBank::Record(int32_t kind, int32_t slot) const {
  if (kind < 0 || kind >= kVfxFileKinds || slot < 0 || slot >= kVfxSlotCount) return nullptr;
  return records_[kind][slot];
}

// Creates only the missing references, so a second call keeps the ones that exist. If an
// allocation fails it returns early, with the bank left uninitialised and the earlier references
// kept.
int32_t VfxResourceBank::Initialize() {
  for (auto& row : records_) {
    for (FileRef*& record : row) {
      if (record == nullptr) record = new (std::nothrow) FileRef();
      if (record == nullptr) return kErrOutOfMemory;
    }
  }
  // The common slot is requested synchronously (1) before the bank is marked initialised.
  RequestSlot(ResourceRequest(kRequestCommon), 1);
  initialized_ = 1;
  return 0;
}

// Files are released before their references are deleted, because ReleaseAll works through those
// references.
void VfxResourceBank::Shutdown() {
  ReleaseAll();
  for (auto& row : records_) {
    for (FileRef*& record : row) {
      delete record;
      record = nullptr;
    }
  }
  initialized_ = 0;
}

void VfxResourceBank::Request(const ResourceRequest& request, uint32_t flags) {
  // Only bit 0 of flags is used, as the synchronous switch.
  RequestSlot(request, static_cast<int32_t>(flags & 1u));
}

int32_t VfxResourceBank::RequestSlot(const ResourceRequest& request, int32_t synchronous) {
  const int32_t slot = SlotOfRequest(request);
  char names[kVfxFileKinds][64];
  if (!FileNames(slot, names)) return 0;
  int32_t result = 0;
  for (int32_t k = 0; k < kVfxFileKinds; ++k) {
    FileRef* record = records_[k][slot];
    if (names[k][0] == '\0' || record == nullptr) continue;
    // Each named file is acquired in turn; result keeps only the value of the last acquire.
    result = record->Acquire(names[k], synchronous, kVfxFileFlags);
  }
  // The acquire result is reported only for slots that have a light file; otherwise the result is
  // 0.
  return names[2][0] != '\0' ? result : 0;
}

void VfxResourceBank::Release(const ResourceRequest& request) {
  const int32_t slot = SlotOfRequest(request);
  if (slot < 0) return;
  for (auto& row : records_) {
    FileRef* record = row[slot];
    // Only references still held are released, with false, whereas ReleaseAll passes true to every
    // reference. Clearing the slot's checked pointer makes the next GetBvs bind the table again.
    if (record != nullptr && record->GetReferences() > 0) record->Release(false);
  }
  checkedTable_[slot] = nullptr;
}

void VfxResourceBank::ReleaseAll() {
  for (auto& row : records_) {
    for (FileRef* record : row) {
      if (record != nullptr) record->Release(true);
    }
  }
  // Forgetting every checked pointer makes GetBvs bind each table again once its file is reloaded.
  for (const void*& checked : checkedTable_) checked = nullptr;
}

int32_t VfxResourceBank::IsReady(const ResourceRequest& request) {
  const int32_t slot = SlotOfRequest(request);
  // Before Initialize, or for an unknown request, the bank reports ready.
  if (!initialized_ || slot < 0) return 1;
  for (auto& row : records_) {
    const FileRef* record = row[slot];
    // A slot is ready once every reference that holds a file has finished loading; references
    // without a file do not hold it back.
    if (record != nullptr && record->GetFile() != nullptr && !record->IsLoaded()) return 0;
  }
  return 1;
}

const uint8_t* VfxResourceBank::TreeOf(int32_t slot, uint32_t* size) const {
  const FileRef* record = Record(kVfxFileTree, slot);
  if (record == nullptr || !record->IsLoaded()) return nullptr;
  const auto* data = static_cast<const uint8_t*>(record->GetData());
  const auto bytes = static_cast<uint32_t>(record->GetSize());
  // The tree is returned only with a valid "#EMB" header, and size is written only in that case.
  if (!IsEmb(data, bytes)) return nullptr;
  *size = bytes;
  return data;
}

const VfxBvsTable* VfxResourceBank::GetBvs(uint32_t source, int32_t index) {
  const int32_t slot = SlotOf(source, index);
  const FileRef* record = Record(kVfxFileTable, slot);
  if (record == nullptr || !record->IsLoaded()) return nullptr;
  const void* data = record->GetData();
  // The loaded data pointer is compared, so a file reloaded at a new address is bound again, while
  // the same address is not checked twice.
  if (checkedTable_[slot] != data) {
    // The table is checked whole once per loaded file; a bad one reads as absent.
    checkedTable_[slot] = data;
    tables_[slot].Bind(data, static_cast<uint32_t>(record->GetSize()));
  }
  return tables_[slot].IsBound() ? &tables_[slot] : nullptr;
}

const uint8_t* VfxResourceBank::GetLightEmb(uint32_t source, int32_t index, uint32_t* size) {
  const FileRef* record = Record(kVfxFileLights, SlotOf(source, index));
  if (record == nullptr || !record->IsLoaded()) return nullptr;
  const auto* data = static_cast<const uint8_t*>(record->GetData());
  const auto bytes = static_cast<uint32_t>(record->GetSize());
  // Besides the header, the whole container must parse as valid; size is optional here.
  if (!IsEmb(data, bytes) || !EmbContainer(data, bytes).IsValid()) return nullptr;
  if (size != nullptr) *size = bytes;
  return data;
}

const uint8_t* VfxResourceBank::FindContainer(const uint8_t* container, uint32_t size,
                                              const int32_t* path, int32_t count, uint32_t* outSize) {
  // Each step indexes the current container and descends into that item, which must itself start
  // with "#EMB". For example, path {1, 2, 0} goes to item 1 of the root, then item 2 of that, then
  // item 0. A count of 0 returns the root unchanged.
  for (int32_t i = 0; i < count && container != nullptr; ++i) {
    const EmbContainer view(container, size);
    const int32_t index = path[i];
    if (!view.IsValid() || index < 0 || static_cast<uint32_t>(index) >= view.Count()) return nullptr;
    const uint8_t* entry = view.ItemData(index);
    const uint32_t entrySize = view.ItemSize(index);
    if (entry == nullptr || entrySize < 4 || std::memcmp(entry, "#EMB", 4) != 0) return nullptr;
    container = entry;
    size = entrySize;
  }
  if (container != nullptr) *outSize = size;
  return container;
}

// Follows (asset kind, group + k, entry) to the node, taking the variant when the entry is a
// list of variants.
bool VfxResourceBank::FindNode(VfxEffectId id, int32_t index, const uint8_t** node,
                               uint32_t* nodeSize, const uint8_t** root, uint32_t* rootSize) {
  const uint32_t kind = VfxKindOf(id);
  // index picks the stage or character for the id's source; common ids ignore it, because SlotOf
  // gives slot 0 for them.
  const int32_t slot = SlotOf(VfxSourceOf(id), index);
  *root = slot >= 0 ? TreeOf(slot, rootSize) : nullptr;
  if (*root == nullptr || kind > kVfxKindTrail) return false;
  // Models use their group as it is. Emitters and trails skip item 0 of their branch, which holds
  // the branch texture pack, so group g maps to item g + 1.
  const int32_t path[3] = {static_cast<int32_t>(kind),
                           static_cast<int32_t>(VfxGroupOf(id) + (kind == kVfxKindModel ? 0 : 1)),
                           static_cast<int32_t>(VfxEntryOf(id))};
  uint32_t size = 0;
  const uint8_t* found = FindContainer(*root, *rootSize, path, 3, &size);
  if (found == nullptr) return false;
  // An entry that is not itself a node is read as a list of variants. The id's variant picks an
  // item, and that item must be a node of the kind.
  if (!IsNodeOfKind(found, size, kind)) {
    const EmbContainer view(found, size);
    const auto variant = static_cast<int32_t>(VfxVariantOf(id));
    if (static_cast<uint32_t>(variant) >= view.Count() || view.ItemData(variant) == nullptr) return false;
    const uint8_t* entry = view.ItemData(variant);
    const uint32_t entrySize = view.ItemSize(variant);
    if (!IsNodeOfKind(entry, entrySize, kind)) return false;
    found = entry;
    size = entrySize;
  }
  *node = found;
  *nodeSize = size;
  return true;
}

// The node's name (of entry 1 for models, entry 0 otherwise) without its extension.
static void CopyName(char out[32], const char* name) {
  // Zeroing first terminates short names and clears the tail of the field.
  std::memset(out, 0, 32);
  if (name == nullptr) return;
  // The field holds 32 characters and needs no terminator when it is full.
  for (int32_t i = 0; i < 32 && name[i] != '\0'; ++i) out[i] = name[i];
  int32_t dot = -1;
  for (int32_t i = 0; i < 32 && out[i] != '\0'; ++i) {
    if (out[i] == '.') dot = i;
  }
  // The last dot cuts the extension, so "fire.a.emo" becomes "fire.a"; a name that starts with a
  // dot (dot 0) is kept whole.
  if (dot > 0) out[dot] = '\0';
}

void VfxResourceBank::FillModel(VfxEffectEntry* out, const uint8_t* node, uint32_t size) {
  // Items 0 to 4 are the texture pack, model data, material set and the two motions. Nothing is
  // checked here, and BuildModelResource treats a null item as absent.
  const EmbContainer view(node, size);
  out->texturePack = view.ItemData(0);
  out->texturePackSize = view.ItemSize(0);
  out->mainData = view.ItemData(1);
  out->mainSize = view.ItemSize(1);
  out->materialSet = view.ItemData(2);
  out->materialSize = view.ItemSize(2);
  out->firstMotion = view.ItemData(3);
  out->firstMotionSize = view.ItemSize(3);
  out->secondMotion = view.ItemData(4);
  out->secondMotionSize = view.ItemSize(4);
}

void VfxResourceBank::FillEmitterOrTrail(VfxEffectEntry* out, const uint8_t* node, uint32_t size,
                                         const uint8_t* root, uint32_t rootSize, uint32_t kind) {
  const EmbContainer rootView(root, rootSize);
  // The texture pack belongs to the whole kind: it is item 0 of the kind's branch in the root. It
  // is taken only when both the branch and the pack carry the "#EMB" header.
  const uint8_t* branch = rootView.ItemData(static_cast<int32_t>(kind));
  if (branch != nullptr && IsEmb(branch, rootView.ItemSize(static_cast<int32_t>(kind)))) {
    const EmbContainer branchView(branch, rootView.ItemSize(static_cast<int32_t>(kind)));
    const uint8_t* pack = branchView.ItemData(0);
    if (IsEmb(pack, branchView.ItemSize(0))) {
      out->texturePack = pack;
      out->texturePackSize = branchView.ItemSize(0);
    }
  }
  const EmbContainer view(node, size);
  const uint8_t* main = view.ItemData(0);
  const uint32_t mainSize = view.ItemSize(0);
  // Emitters need only the four-byte "#EME" tag, while trails need the full versioned "#BTR"
  // header. If the check fails, mainData keeps its earlier value, and the same holds for a
  // material item without a versioned "#EMM" header.
  const bool mainOk = kind == kVfxKindEmitter ? (mainSize >= 4 && std::memcmp(main, "#EME", 4) == 0)
                                              : VfxHasVersionedMagic(main, mainSize, "#BTR");
  if (mainOk) {
    out->mainData = main;
    out->mainSize = mainSize;
  }
  if (view.Count() >= 2 && VfxHasVersionedMagic(view.ItemData(1), view.ItemSize(1), "#EMM")) {
    out->materialSet = view.ItemData(1);
    out->materialSize = view.ItemSize(1);
  }
}

void VfxResourceBank::GetEffectEntry(VfxEffectEntry* out, VfxEffectId id, int32_t index) {
  const uint32_t kind = VfxKindOf(id);
  const uint8_t* node = nullptr;
  const uint8_t* root = nullptr;
  uint32_t nodeSize = 0;
  uint32_t rootSize = 0;
  // On any failure out is left as the caller gave it.
  if (out == nullptr || kind > kVfxKindTrail || !FindNode(id, index, &node, &nodeSize, &root, &rootSize)) {
    return;
  }
  const EmbContainer view(node, nodeSize);
  // The name comes from the same item that each kind's node test inspects: item 1 for models, item
  // 0 otherwise.
  CopyName(out->name, view.ItemName(kind == kVfxKindModel ? 1 : 0));
  out->id = id;
  if (kind == kVfxKindModel) {
    FillModel(out, node, nodeSize);
  } else {
    FillEmitterOrTrail(out, node, nodeSize, root, rootSize, kind);
  }
}

// depth limits how far the path is followed and is clamped to 0..3; depth 0 counts the root's
// items and depth 1 the kind's branch. A node of the kind counts as 1, and any other valid
// container gives its item count.
int32_t VfxResourceBank::CountEntries(VfxEffectId id, int32_t depth, int32_t index) {
  const uint32_t kind = VfxKindOf(id);
  const int32_t slot = SlotOf(VfxSourceOf(id), index);
  uint32_t rootSize = 0;
  const uint8_t* root = slot >= 0 ? TreeOf(slot, &rootSize) : nullptr;
  if (root == nullptr) return 0;
  // Uses the same group offset as FindNode.
  const int32_t path[3] = {static_cast<int32_t>(kind),
                           static_cast<int32_t>(VfxGroupOf(id) + (kind != kVfxKindModel ? 1 : 0)),
                           static_cast<int32_t>(VfxEntryOf(id))};
  uint32_t size = 0;
  const uint8_t* node = FindContainer(root, rootSize, path, depth < 0 ? 0 : depth > 3 ? 3 : depth, &size);
  if (node == nullptr) return 0;
  if (IsNodeOfKind(node, size, kind)) return 1;
  const EmbContainer view(node, size);
  return view.IsValid() ? static_cast<int32_t>(view.Count()) : 0;
}
