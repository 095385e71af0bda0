#pragma once
// The effect files of a battle: for the common set, each stage and each character an ".emz"
// tree of effect nodes, a ".bvs" effect table and a ".light.emb" bank of light motions, opened
// through counted file slots and answered by lookups that turn effect ids into node data.
//
// Slots: 0 common, 1 + stage id (0..21), 23 + character id (0..18). The ".emz" tree is "#EMB"
// containers: root entries 0 models, 1 emitters, 2 trails; a model branch holds groups from
// entry 0, the other branches a texture pack at entry 0 and groups from entry 1; a group entry
// is an effect node or a list of variant nodes.
#include <cstdint>

#include "battle/ResourceModule.h"
#include "battle/vfx/VfxBvsTable.h"
#include "battle/vfx/VfxEffectEntry.h"

class FileRef;

constexpr int32_t kVfxSlotCount = 42;
constexpr int32_t kVfxStageSlotBase = 1;
constexpr int32_t kVfxCharacterSlotBase = 23;
constexpr int32_t kVfxStageCount = 22;
constexpr int32_t kVfxCharacterCount = 19;
constexpr uint32_t kVfxFileFlags = 0x400B;  // "#EMZ" and gzip undone

enum VfxFileKind : int32_t { kVfxFileTree = 0, kVfxFileTable = 1, kVfxFileLights = 2, kVfxFileKinds = 3 };

class VfxResourceBank : public ResourceModule {
 public:
  static VfxResourceBank* Instance();

  int32_t Initialize() override;
  void Shutdown() override;
  void Request(const ResourceRequest& request, uint32_t flags) override;
  void Release(const ResourceRequest& request) override;
  void ReleaseAll() override;
  int32_t IsReady(const ResourceRequest& request) override;

  // Opens (counts) the files of a request's slot; the result of the row's third acquisition.
  int32_t RequestSlot(const ResourceRequest& request, int32_t synchronous);
  // Entries under the path (asset kind, group, entry) of the id followed `depth` components:
  // 1 when that is an effect node of the id's kind, else its entry count; 0 when it fails.
  int32_t CountEntries(VfxEffectId id, int32_t depth, int32_t index);
  // Fills out for the node of the id; out is left alone when the id does not resolve.
  void GetEffectEntry(VfxEffectEntry* out, VfxEffectId id, int32_t index);
  // The checked effect table of a source's slot, or null.
  const VfxBvsTable* GetBvs(uint32_t source, int32_t index);
  // The ".light.emb" data and size of a source's slot, or null.
  const uint8_t* GetLightEmb(uint32_t source, int32_t index, uint32_t* size);
  // Descends count entries of nested containers; null when a step leaves the tree.
  static const uint8_t* FindContainer(const uint8_t* container, uint32_t size, const int32_t* path,
                                      int32_t count, uint32_t* outSize);

  // The slot of a source and index (stage or character id), -1 outside the tables.
  static int32_t SlotOf(uint32_t source, int32_t index);
  // The slot a request names, -1 for other kinds or ids outside the tables.
  static int32_t SlotOfRequest(const ResourceRequest& request);
  // The three file names of a slot (null where the row has none); false outside the tables.
  static bool FileNames(int32_t slot, char names[kVfxFileKinds][64]);
  FileRef* Record(int32_t kind, int32_t slot) const;
  bool IsInitialized() const { return initialized_ != 0; }

 private:
  VfxResourceBank() = default;
  const uint8_t* TreeOf(int32_t slot, uint32_t* size) const;
  bool FindNode(VfxEffectId id, int32_t index, const uint8_t** node, uint32_t* nodeSize,
                const uint8_t** root, uint32_t* rootSize);
  void FillModel(VfxEffectEntry* out, const uint8_t* node, uint32_t size);
  void FillEmitterOrTrail(VfxEffectEntry* out, const uint8_t* node, uint32_t size,
                          const uint8_t* root, uint32_t rootSize, uint32_t kind);

  FileRef* records_[kVfxFileKinds][kVfxSlotCount] = {};
  VfxBvsTable tables_[kVfxSlotCount];
  const void* checkedTable_[kVfxSlotCount] = {};  // data the table view was bound from
  int32_t initialized_ = 0;
};

// Node tests by the layout of their entries.
bool VfxIsModelNode(const uint8_t* node, uint32_t size);
bool VfxIsEmitterNode(const uint8_t* node, uint32_t size);
bool VfxIsTrailNode(const uint8_t* node, uint32_t size);
// Whether data begins with a magic word and the version word -2.
bool VfxHasVersionedMagic(const uint8_t* data, uint32_t size, const char magic[4]);
