#pragma once
// The newest event-battle file the network service downloaded: fetched through the adapter's
// content loader, decompressed in memory, and read as a "#EMB" container whose item 0 is the
// "#BES" record of 360-byte event entries (rules, clear condition, reward, up to 13 battles)
// and whose further items are the event's pictures. Every reader validates the data afresh and
// answers 0 or null for anything that does not fit.
#include <cstdint>

class ContentFileSlot;
class MemoryCodec;

constexpr int32_t kEventEntrySize = 360;
constexpr int32_t kEventBattleSize = 48;
constexpr int32_t kEventMaxBattles = 13;
constexpr int32_t kEventMaxRuleItems = 7;

struct EventDate {
  int32_t day;
  int32_t month;
  int32_t year;
};

class EventDataSource {
 public:
  virtual ~EventDataSource() = default;
  virtual int32_t Load() = 0;
  virtual void Release() = 0;
  virtual int32_t IsLoaded() const = 0;
  virtual int32_t Update() = 0;
  virtual int32_t GetCount() const = 0;
  virtual const uint8_t* GetEntry(int32_t index) const = 0;
  virtual const uint8_t* GetResource(int32_t index) const = 0;
  virtual const EventDate* GetDate() const = 0;
};

class EventData final : public EventDataSource {
 public:
  static EventData& Instance();

  // 1 when a file is held or was just obtained, 0 when none is available.
  int32_t Load() override;
  void Release() override;
  int32_t IsLoaded() const override { return file_ != nullptr ? 1 : 0; }
  // 0 while nothing can be used yet; 1 once decompression started, or after a failed load
  // was released.
  int32_t Update() override;
  int32_t GetCount() const override;
  const uint8_t* GetEntry(int32_t index) const override;
  const uint8_t* GetResource(int32_t index) const override;
  // The byte size of that resource, 0 when there is none.
  uint32_t GetResourceSize(int32_t index) const;
  const EventDate* GetDate() const override { return &date_; }

  // The battles of entry index, bounded to 13 and to the data; null with *count 0 for none.
  const uint8_t* GetBattles(int32_t index, int32_t* count) const;
  // The number of player (which 0) or opponent (which 1) rule items, at most 7.
  int32_t GetRuleCount(int32_t index, int32_t which) const;

  // Reads from a decompressed container held elsewhere (tests and tools).
  void UseData(const uint8_t* data, uint32_t size);

 private:
  EventData() = default;
  ~EventData();
  bool Data(const uint8_t** data, uint32_t* size) const;
  // Item i of the container, bounded by it; false when absent or outside.
  bool Item(int32_t index, const uint8_t** item, uint32_t* size) const;
  bool Record(const uint8_t** record, uint32_t* size) const;

  ContentFileSlot* file_ = nullptr;
  MemoryCodec* codec_ = nullptr;
  const uint8_t* external_ = nullptr;
  uint32_t externalSize_ = 0;
  EventDate date_ = {0, 0, 0};
};
