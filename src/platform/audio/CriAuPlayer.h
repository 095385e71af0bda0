#pragma once
// A player of the audio kit: plays one cue of a cue sheet at a time on the renderer's voices.
// A cue plays its synth's sound elements: a synth of kind 0 plays its element, a synth of kind
// 1 its children (play mode 0 all of them, 1 one after another on successive starts, 2 one at
// random); a voice-limit group (synth column 20) holds at most its group's number of voices,
// the oldest giving way. Volume and the "Pan" control reach sounds in progress on Update.
#include <cstdint>

class CueSheet;

namespace platform {

class CriAuObject;
class CriSrBasic;
class KitVoice;

class CriAuPlayer {
 public:
  enum Status : int32_t { kStatusStop = 0, kStatusPrep = 1, kStatusPlaying = 2 };
  static constexpr uint32_t kMaxElements = 16;

  CriAuPlayer(CriAuObject* owner, CriSrBasic* renderer) : owner_(owner), renderer_(renderer) {}

  // Unknown IDs are refused with "E06051105:Not exist cue ID:'%d'".
  void SetCueById(CueSheet* sheet, uint32_t id, int32_t& error);
  void Start(int32_t& error);
  // Mode 1 stops this player's voices; the audio object's stop of all voices uses mode 0.
  void Stop(int32_t mode, int32_t& error);
  void Pause(bool paused, int32_t& error);
  void SetVolume(float volume, int32_t& error);
  // 0 stopped, 1 preparing (a streamed waveform is opening), 2 playing.
  int32_t GetStatus(int32_t& error);
  void SetAisacControl(const char* name, float value, int32_t& error);
  // Applies volume and pan to the voices in progress.
  void Update(int32_t& error);

  CueSheet* GetCueSheet() const { return sheet_; }
  uint32_t GetCueId() const { return cueId_; }
  float GetVolume() const { return volume_; }
  float GetPan() const { return pan_; }
  bool IsPaused() const { return paused_; }
  CriAuObject* GetOwner() const { return owner_; }

 private:
  struct Element {
    const char* name;
    const char* limitGroup;
  };
  uint32_t CollectElements(int32_t synth, Element* out, uint32_t count, int32_t& visits);
  bool StartElement(const Element& element);
  void MakeRoom(const char* group);
  void ApplyGains(KitVoice& voice) const;
  uint32_t NextRandom();

  CriAuObject* owner_;
  CriSrBasic* renderer_;
  CueSheet* sheet_ = nullptr;
  uint32_t cueId_ = 0;
  bool hasCue_ = false;
  float volume_ = 1.0f;
  float pan_ = 0.5f;
  bool paused_ = false;
  uint32_t turn_ = 0;  // play mode 1: the child of the next start
  uint32_t random_ = 0x2545F491u;
};

}  // namespace platform
