#pragma once
// The resource module of the battle characters: per roster index one common file, two costume
// files, ten colour files per costume and a voice cue sheet under "Battle\Chara", held in
// reference-counted FileRef slots. Requests of kind 1 acquire the four files of a character,
// costume and colour; GetBlocks hands the character setup the 17 blocks it builds from.
#include <cstdint>

#include "battle/ResourceModule.h"
#include "battle/chara/CharacterParamTable.h"
#include "io/FileRef.h"

constexpr int32_t kRosterCount = 19;
constexpr int32_t kColourCount = 10;
constexpr int32_t kCharacterBlockCount = 17;

constexpr uint32_t kCharacterFileFlags = 0x400B;  // "#EMZ" and gzip undone
constexpr uint32_t kVoiceFileFlags = 0xB;

enum CharacterBlock : int32_t {
  kBlockMainModel = 0,
  kBlockMainMaterials = 1,
  kBlockTextures = 2,
  kBlockSecondTextures = 3,
  kBlockSecondModel = 4,
  kBlockThirdModel = 5,
  kBlockThirdMaterials = 6,
  kBlockMotionSet0 = 7,
  kBlockMotionSet1 = 8,
  kBlockMotionSet2 = 9,
  kBlockActionScript = 10,
  kBlockCommon6 = 11,
  kBlockDynamics = 12,
  kBlockAttachment0 = 13,
  kBlockAttachment1 = 14,
  kBlockVoiceData = 15,
  kBlockVoiceSize = 16,
};

// The 17 blocks of a character; block 16 is the voice data's size (-1 when not loaded), the
// others point into the loaded files (null when absent). sizes[i] is the byte size of block i.
struct CharacterDataBlocks {
  const void* blocks[kCharacterBlockCount];
  uint32_t sizes[kCharacterBlockCount];

  const void* Get(int32_t i) const { return blocks[i]; }
  uint32_t Size(int32_t i) const { return sizes[i]; }
  int32_t VoiceSize() const { return static_cast<int32_t>(reinterpret_cast<intptr_t>(blocks[kBlockVoiceSize])); }
  void Clear();
};

struct CharacterDataEntry {
  FileRef common;
  FileRef costumes[kCharacterCostumeCount];
  FileRef colours[kCharacterCostumeCount * kColourCount];  // costume 0's ten, then costume 1's
  FileRef voice;
};

// The roster code of an index ("F00".."F18"), or null outside 0..18.
const char* CharacterCode(int32_t index);
// File names; false for an index, costume or colour outside its range.
bool MakeCommonPath(char* out, int32_t size, int32_t index);
bool MakeCostumePath(char* out, int32_t size, int32_t index, int32_t costume);
bool MakeColourPath(char* out, int32_t size, int32_t index, int32_t costume, int32_t colour);
bool MakeVoicePath(char* out, int32_t size, int32_t index);

// True when a character's action-script block passes its check and holds the body size table.
bool CheckCharacterScript(const void* block, uint32_t size);

// The roster mask (bit i = index i) of the arcade route's sets by id; fallback for ids 6 and 10.
uint32_t GetCharacterSetMask(uint32_t fallback, int32_t id);

class CharacterDataManager : public ResourceModule {
 public:
  static CharacterDataManager* Instance();

  int32_t Initialize() override;
  void Shutdown() override;
  // Kind 1 only: acquires common, costume, colour and voice files (synchronous or through the
  // loader thread). An id, costume or colour outside its range is refused.
  void Request(const ResourceRequest& request, uint32_t synchronous) override;
  void Release(const ResourceRequest& request) override;
  void ReleaseAll() override;
  // 1 ready, 0 loading; kErrOpenFailure when a file of the request failed or is missing,
  // kErrInvalid for a refused request or an uninitialised manager. Other kinds: 1.
  int32_t IsReady(const ResourceRequest& request) override;
  // The 17 blocks of a loaded character; 0, or kErrInvalid for a refused character (every block
  // null), kErrBadData when the action-script block fails its check (that block null).
  int32_t GetBlocks(CharacterDataBlocks* out, int32_t id, int32_t costume, int32_t colour);

  bool IsInitialized() const { return initialized_ != 0; }
  CharacterDataEntry* GetEntry(int32_t id) const;

 private:
  CharacterDataManager() = default;
  ~CharacterDataManager() override;

  CharacterDataEntry* entries_ = nullptr;
  int32_t entryCount_ = 0;
  int32_t initialized_ = 0;
};
