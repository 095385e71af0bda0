#pragma once
// The HUD's resource module: 36 slots, each a layout file and a texture file (or a container of
// comment textures) under "Battle\Hud\", chosen from nine language variants by the region.
#include <cstdint>

#include "battle/ResourceModule.h"
#include "io/FileRef.h"

class MemoryCodec;

constexpr int32_t kHudSlotCount = 36;
constexpr int32_t kHudSlotCockpit = 0;
constexpr int32_t kHudSlotMessage = 1;
constexpr int32_t kHudSlotAnnounce = 2;
constexpr int32_t kHudSlotResult = 3;
constexpr int32_t kHudSlotPause = 4;
constexpr int32_t kHudSlotContinue = 5;
constexpr int32_t kHudSlotIcon = 6;
constexpr int32_t kHudSlotComment = 7;  // 7 and 8: the players' comments
constexpr int32_t kHudSlotCharacter = 9;  // 9 + roster index
constexpr uint32_t kHudFileFlags = 0x400B;
constexpr uint32_t kHudCommentFlags = 0xB;

// Which comment texture a comment slot gives: type 0 by character (number = roster index),
// 1 "RND_", 2 "MBL_", 3 "SPC_" with a number.
struct HudCommentChoice {
  int32_t type;
  int32_t number;
};

struct HudSlotData {
  const void* layout;
  uint32_t layoutSize;
  const void* texture;
  uint32_t textureSize;
};

struct HudResourceSlot {
  FileRef layout;
  FileRef texture;
  MemoryCodec* comment = nullptr;
  // A file that could not be opened or read: nothing to wait for, the HUD draws without it.
  int32_t layoutFailed = 0;
  int32_t textureFailed = 0;
};

class HudResourceTable : public ResourceModule {
 public:
  static HudResourceTable* Instance();

  int32_t Initialize() override;
  void Shutdown() override;
  void Request(const ResourceRequest& request, uint32_t flags) override;
  void Release(const ResourceRequest& request) override;
  void ReleaseAll() override;
  int32_t IsReady(const ResourceRequest& request) override;
  // The slot's layout and texture data (null until loaded); a comment slot decodes the wanted
  // texture from its container once.
  void GetData(HudSlotData* out, int32_t slot, const HudCommentChoice* choice);

  static int32_t GetSystemSlot(int32_t i) { return i >= 1 && i <= 6 ? i : 0; }
  static int32_t GetCharacterSlot(int32_t c) { return c >= 1 && c <= 26 ? c + 9 : 9; }
  static int32_t GetPlayerSlot(int32_t p) { return p == 1 ? 8 : 7; }
  // The language variant of a region setting.
  static int32_t VariantOfRegion(int32_t region);
  // The file names of a slot in a variant: its layout, and its texture file or comment folder.
  static void SlotFiles(int32_t slot, int32_t variant, char* layout, char* texture, uint32_t size);

  bool IsInitialized() const { return slots_ != nullptr; }

 private:
  HudResourceTable() = default;
  void RequestSlot(int32_t slot);
  void ReleaseSlot(int32_t slot);
  int32_t Variant() const;
  // The slots a request concerns; returns their count.
  int32_t SlotsOf(const ResourceRequest& request, int32_t* slots) const;

  HudResourceSlot* slots_ = nullptr;
};
