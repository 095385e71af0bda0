#pragma once
// One cue sheet (a ".csb" file) in memory with the readers of its tables: cues, synths, sound
// elements, voice-limit groups and AISAC controls. The audio kit's players read cues, synths and
// waveforms through it. Its data is either borrowed (LoadFromMemory: the caller keeps the block
// alive until ReleaseData) or owned (a copy, or a file read through the kit's loader).
//
// Every operation takes an error word last: 0 success, -1 a failed request, -2 a missing file
// manager or argument, -3 no memory; failures also send a kit message.
#include <cstdint>

#include "platform/audio/CriFs.h"
#include "sound/AisacPattern.h"
#include "sound/CueSheetTables.h"

namespace platform {
class CriHeap;
}

struct CueRecord {
  int32_t index;  // row in the cue table
  const char* name;
  uint32_t id;
  const char* synthName;
  const char* userText;
  uint8_t flags;
};

class CueSheet {
 public:
  enum LoadState : int32_t { kStateNone = 0, kStateLoading = 1, kStateLoaded = 2, kStateError = 3 };
  static constexpr uint32_t kMaxStreamPath = 256;
  static constexpr uint32_t kElementNameSize = 128;  // entries of CollectElementNames lists
  using ElementName = char[kElementNameSize];

  // A new empty sheet in the kit heap; null when the heap is exhausted.
  static CueSheet* Create(platform::CriHeap* heap);

  void Destroy(int32_t& error);
  void LoadFile(platform::CriFsManager* manager, const char* path, int32_t& error);
  int32_t GetLoadStatus(int32_t& error);
  void LoadCopyWithManager(platform::CriFsManager* manager, const void* data, uint32_t size,
                           int32_t& error);
  void LoadCopy(const void* data, uint32_t size, int32_t& error);
  void ReleaseFile(int32_t& error);
  void LoadWithManager(platform::CriFsManager* manager, const void* data, uint32_t size,
                       int32_t& error);
  void LoadFromMemory(const void* data, uint32_t size, int32_t& error);
  void ReleaseData(int32_t& error);
  void SetStreamSource(platform::CriFsManager* manager, const char* path, int32_t& error);
  void GetStreamSource(platform::CriFsManager** manager, const char** path) const;
  uint32_t GetNumCues() const;

  // Queries.
  const char* GetCueNameByIndex(uint32_t index, int32_t& error) const;
  uint32_t GetCueIdByName(const char* name, int32_t& error) const;
  uint32_t GetCueIdByIndex(uint32_t index, int32_t& error) const;
  uint32_t GetNumAisacControls() const { return aisacCount_; }
  const CriAuAisacPatternStandard* GetAisacControl(uint32_t index, int32_t& error) const;
  float GetAisacValue(uint32_t index, float input, int32_t& error) const;
  const char* GetCueUserTextByName(const char* name, int32_t& error) const;
  const char* GetCueUserTextById(uint32_t id, int32_t& error) const;
  const char* GetCueNameById(uint32_t id, int32_t& error) const;
  int32_t GetElementNamesByCueIndex(uint32_t index, ElementName* names, int32_t capacity,
                                    int32_t count, int32_t& error) const;
  int32_t GetCueFlagByName(const char* name, int32_t& error) const;
  int32_t GetCueFlagById(uint32_t id, int32_t& error) const;
  int32_t GetElementCountByCueName(const char* name, int32_t& error) const;
  const char* GetSynthNameByCueName(const char* name, int32_t& error) const;
  int32_t GetSynthIndexByCueName(const char* name, int32_t& error) const;
  int32_t GetSynthIndexByName(const char* name, int32_t& error) const;
  int32_t HasChildSynths(uint32_t synth, int32_t& error) const;
  uint32_t GetChildSynthCount(uint32_t synth, int32_t& error) const;
  int32_t GetChildSynthIndex(uint32_t synth, uint32_t position, int32_t& error) const;
  float GetSynthTime(uint32_t synth, int32_t& error) const;  // column 5, in seconds
  int16_t GetSynthValue(uint32_t synth, int32_t& error) const;  // column 6
  // The first format byte and both size values of the synth's sound element.
  bool GetSoundElementFormat(uint32_t synth, uint8_t* format, uint32_t* size1, uint32_t* size2,
                             int32_t& error) const;

  // Lookups of the kit's players.
  bool FindCueByName(const char* name, CueRecord* out, int32_t& error) const;
  bool FindCueByIndex(uint32_t index, CueRecord* out, int32_t& error) const;
  bool FindCueById(uint32_t id, CueRecord* out, int32_t& error) const;
  bool FindSoundElementByName(const char* name, SoundElementRecord* out, int32_t& error) const;
  bool FindSynthByName(const char* name, SynthRecord* out, int32_t& error) const;
  bool FindSynthByIndex(uint32_t synth, SynthRecord* out, int32_t& error) const;
  const CriAuAisacPatternStandard* FindAisacByName(const char* name) const;
  uint32_t GetVoiceLimitGroup(const char* name, int32_t& error) const;

  // Appends the names of the sound elements that the synth plays (its own, then its children's)
  // to names, skipping names already there; returns the new count.
  int32_t CollectElementNames(const char* synthName, ElementName* names, int32_t capacity,
                              int32_t count, int32_t& error) const;

  int32_t GetLoadState() const { return state_; }
  bool HasTables() const { return csb_ != nullptr; }
  const CriAuTblSyn* GetSynthTable() const { return synth_; }

 private:
  CueSheet() = default;
  bool CreateTables();
  bool CreateSubTables();
  bool CreateAisac();
  void DestroyTables();
  bool BlockSize(const void* data, uint32_t size, uint32_t* blockSize) const;
  void FillCue(int32_t row, CueRecord* out) const;
  int32_t CueRowByName(const char* name, int32_t& error) const;
  int32_t CueRowById(uint32_t id, int32_t& error) const;
  int32_t CueRowByIndex(uint32_t index, int32_t& error) const;
  bool SynthRow(uint32_t synth, int32_t& error) const;
  int32_t CountElements(int32_t synth, int32_t& visits, int32_t& error) const;
  int32_t CollectFromSynth(int32_t synth, ElementName* names, int32_t capacity, int32_t count,
                           int32_t& visits, int32_t& error) const;

  platform::CriHeap* heap_ = nullptr;
  platform::CriFsManager* manager_ = nullptr;  // of LoadFile and the manager-taking loads
  platform::CriFsManager* streamManager_ = nullptr;
  char streamPath_[kMaxStreamPath] = {};
  const uint8_t* data_ = nullptr;  // the block in use, borrowed or owned
  uint32_t size_ = 0;
  uint8_t* ownData_ = nullptr;
  CriAuTblCsb* csb_ = nullptr;
  CriAuTblCue* cue_ = nullptr;
  CriAuTblSyn* synth_ = nullptr;
  CriAuTblSdl* element_ = nullptr;
  CriAuTblVoiceLimitGroup* voiceLimit_ = nullptr;
  CriAuTblAisac* aisac_ = nullptr;
  uint32_t aisacCount_ = 0;
  CriAuAisacPatternStandard* patterns_ = nullptr;
  platform::CriFsLoader loader_;
  int32_t state_ = kStateNone;
};
