#pragma once
// Readers of the tables of a cue sheet: the top-level table and its sub-tables "CUE", "SYNTH",
// "SOUND_ELEMENT", "VOICE_LIMIT_GROUP" and "ISAAC", each over an @UTF table. Columns are
// addressed by position; a table with fewer columns reads the missing ones as absent or 0.
// Row lookups answer -1 when nothing matches.
#include <cstdint>

#include "sound/UtfTable.h"

namespace platform {
class CriHeap;
}

// What every table reader holds: its @UTF reader and row count.
class CriAuTbl {
 public:
  UtfTable* GetTable() const { return table_; }
  uint32_t GetRowCount() const { return rowCount_; }
  // Releases a reader made by one of the Create functions below.
  static void Destroy(CriAuTbl* reader);

 protected:
  // Opens the table; with index, builds index table 0 on column 0 (the name column).
  bool OpenTable(platform::CriHeap* heap, const uint8_t* data, uint32_t size, bool index);
  int32_t FindName(const char* name) const;
  const char* String(uint32_t row, int32_t column) const;

  platform::CriHeap* heap_ = nullptr;
  UtfTable* table_ = nullptr;
  uint32_t rowCount_ = 0;
};

class CriAuTblCsb : public CriAuTbl {
 public:
  static CriAuTblCsb* Create(platform::CriHeap* heap, const uint8_t* data, uint32_t size);
  // The blob of the row named name; false when there is no such row or its blob is empty.
  bool FindSubTable(const char* name, const uint8_t** data, uint32_t* size) const;
};

class CriAuTblCue : public CriAuTbl {
 public:
  static CriAuTblCue* Create(platform::CriHeap* heap, const uint8_t* data, uint32_t size);
  int32_t FindByName(const char* name) const;
  int32_t FindById(uint32_t id) const;
  const char* GetName(uint32_t row) const { return String(row, 0); }
  uint32_t GetId(uint32_t row) const { return table_->GetU32(row, 1); }
  const char* GetSynthName(uint32_t row) const { return String(row, 2); }
  const char* GetUserText(uint32_t row) const;
  uint8_t GetFlags(uint32_t row) const { return table_->GetU8(row, 4); }
};

// A synth row with the conversions of the reader (ms: x 0.001, levels: x 1/255).
struct SynthRecord {
  const char* name;
  uint8_t kind;      // 0 plays one sound element, 1 holds child synths
  uint8_t playMode;  // of the child synths
  const char* childNames;  // one name per line
  uint32_t childCount;     // the number of newlines
  const char* elementName;
  float time5;
  int16_t value6;
  uint16_t values7[6];  // columns 7, 9, 10, 11, 12, 13
  float time14;
  uint8_t value8;
  float band[6];  // filter band: low, low gain, high, high gain, then 0 and 1.0
  uint8_t value19;
  const char* text20;
  const char* text21;
  float levels22[8];
  const char* text30;
  float levels31[8];
  const char* names39[8];
  const char* text47;
  uint8_t value48;
  uint8_t value49;
  uint16_t value50;
  uint8_t value51;
  float times52[2];
  int16_t value54;
  float times55[3];
  float levels58[8];
  float levels66[8];
  uint8_t value74;
  float times75[4];
  int32_t fixed[2];  // always 2 and 5
};

class CriAuTblSyn : public CriAuTbl {
 public:
  static CriAuTblSyn* Create(platform::CriHeap* heap, const uint8_t* data, uint32_t size);
  int32_t FindByName(const char* name) const;
  bool IsNewLayout() const { return table_->GetColumnCount() > 52; }
  const char* GetName(uint32_t row) const { return String(row, 0); }
  uint8_t GetKind(uint32_t row) const { return table_->GetU8(row, 1); }
  uint8_t GetPlayMode(uint32_t row) const { return table_->GetU8(row, 2); }
  const char* GetChildNames(uint32_t row) const { return String(row, 3); }
  const char* GetElementName(uint32_t row) const { return String(row, 4); }
  void Read(uint32_t row, SynthRecord* out) const;

  // Position of a frequency on the filter scale, 0..1.
  static float FrequencyPosition(float hertz);
  static uint32_t CountLines(const char* text);
  // Copies child line `index` of text into out (at most 128 characters); false when absent.
  static bool ChildName(const char* text, uint32_t index, char* out, uint32_t capacity);
};

struct SoundElementRecord {
  const char* name;
  const uint8_t* data;  // waveform inside the sheet; null for a streamed element
  uint32_t dataSize;
  uint8_t kind;
  uint8_t format;
  uint8_t format2;
  uint32_t size1;
  uint32_t size2;
};

class CriAuTblSdl : public CriAuTbl {
 public:
  static CriAuTblSdl* Create(platform::CriHeap* heap, const uint8_t* data, uint32_t size);
  int32_t FindByName(const char* name) const;
  void Read(uint32_t row, SoundElementRecord* out) const;
};

class CriAuTblVoiceLimitGroup : public CriAuTbl {
 public:
  static CriAuTblVoiceLimitGroup* Create(platform::CriHeap* heap, const uint8_t* data,
                                         uint32_t size);
  // The group's value; false when no row has that name.
  bool Find(const char* name, uint32_t* value) const;
};

class CriAuTblAisac : public CriAuTbl {
 public:
  static CriAuTblAisac* Create(platform::CriHeap* heap, const uint8_t* data, uint32_t size);
  const char* GetName(uint32_t row) const { return String(row, 0); }
  const char* GetSecondName(uint32_t row) const { return String(row, 1); }
  uint8_t GetType(uint32_t row) const { return table_->GetU8(row, 2); }
  // The graph table's blob; false when empty.
  bool GetGraphTable(uint32_t row, const uint8_t** data, uint32_t* size) const;
  float GetDefaultValue(uint32_t row) const;
};
