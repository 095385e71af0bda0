#pragma once
// The menus' resource slots: 33 pairs of a layout file and a texture pack, reference counted,
// with file names chosen by the session's region. Slots 1 (character select), 3 (user plate) and
// 2 (card widgets) are requested when the table is created and stay while it exists.
#include <cstdint>

#include "io/FileRef.h"

constexpr int32_t kMenuSlotCount = 33;
constexpr int32_t kMenuSlotModeSelect = 0;
constexpr int32_t kMenuSlotCharaSelect = 1;
constexpr int32_t kMenuSlotCard = 2;
constexpr int32_t kMenuSlotUser = 3;
constexpr int32_t kMenuSlotEvent = 4;
constexpr int32_t kMenuSlotPortrait = 5;  // 5 + character 0..26
constexpr int32_t kMenuSlotExtraPortrait = 32;
constexpr uint32_t kMenuFileFlags = 0x4011;  // decompressed, front of the loader's list

struct MenuResourceHandles {
  const void* layout;
  uint32_t layoutSize;
  const void* texture;
  uint32_t textureSize;
};

class MenuResourceTable {
 public:
  static MenuResourceTable* Instance();

  virtual ~MenuResourceTable();
  // Allocates the slots and requests slots 1, 3 and 2; 0, or -1 when memory runs out.
  virtual int32_t Create();
  virtual void Destroy();
  // Acquires both files of a slot (layout first) by the current region's names. The layout's
  // new use count, or -1 when a file could not be read (synchronous) or queued.
  virtual int32_t Load(int32_t slot, int32_t synchronous);
  virtual void Unload(int32_t slot);
  virtual void UnloadAll();
  // Both files are read (true while the table does not exist).
  virtual bool IsLoaded(int32_t slot) const;
  // The path of a file of the slot whose load failed (layout first), or null.
  virtual const char* GetFailedFile(int32_t slot) const;
  // The data of both files (zero while not loaded or without a table).
  virtual MenuResourceHandles GetHandles(int32_t slot) const;
  // Characters 1..26 have slots 6..31; every other id shows character 0's slot 5.
  static int32_t PortraitSlot(int32_t character);

  bool IsCreated() const { return entries_ != nullptr; }
  int32_t GetUseCount(int32_t slot) const;

  // The region column of a region setting, and the two file names of a slot in a column.
  static int32_t RegionColumn(int32_t region);
  static void SlotFiles(int32_t slot, int32_t column, char* layout, char* texture, uint32_t size);

 private:
  MenuResourceTable() = default;
  struct Entry {
    FileRef layout;
    FileRef texture;
  };
  Entry* entries_ = nullptr;
};
