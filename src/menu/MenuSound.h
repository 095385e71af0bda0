#pragma once
// The menus' sounds: three cue sheets (the menu effects and voices, the mode-select music and
// the select/versus music) loaded by reference, handles that hold one of them, the two global
// players of menu effects and voices, and the sprite filter through which layout animations
// play menu effects.
#include <cstdint>

#include "graphics/2d/SpriteFilter.h"
#include "sound/CueSheetRequest.h"

constexpr int32_t kMenuBankEffects = 0;  // "Game\Sound\SELVS_SE.csb", cue-sheet slot 6
constexpr int32_t kMenuBankModeMusic = 1;
constexpr int32_t kMenuBankSelectMusic = 2;
constexpr int32_t kMenuBankCount = 3;
constexpr int32_t kMenuEffectSlot = 6;
constexpr int32_t kMenuEffectVoice = 12;
constexpr int32_t kMenuVoiceVoice = 30;
constexpr int32_t kMenuSeFilterId = 160;

class MenuSoundBankTable {
 public:
  static MenuSoundBankTable* Instance();

  virtual ~MenuSoundBankTable();
  // Makes the requests and reads bank 0 at once.
  virtual void Create();
  virtual void Destroy();
  // One more reference on a bank: its sheet is requested (read at once when synchronous). Banks
  // 1 and 2 share cue-sheet slot 0, so loading one lets the other go. The reference count, or
  // -1 when no request could be made.
  virtual int32_t Load(int32_t bank, int32_t synchronous);
  // One reference less; the last one takes the sheet out of its slot and frees the file.
  virtual void Unload(int32_t bank);
  virtual void UnloadAll();
  // Advances the request; true once its sheet sits in its slot.
  virtual bool IsLoaded(int32_t bank);
  // The bank's request failed (its file could not be read or its sheet was refused).
  virtual bool HasFailed(int32_t bank) const;
  virtual int32_t GetCueSheetSlot(int32_t bank) const;

  bool IsCreated() const { return requests_ != nullptr; }
  const CueSheetRequest* GetRequest(int32_t bank) const;

 private:
  MenuSoundBankTable() = default;
  CueSheetRequest* requests_ = nullptr;
};

// Base of sound handles: a handle plays, stops and sets the volume of its voices.
class SoundHandle {
 public:
  virtual void Release() { delete this; }
  virtual bool IsLoaded() = 0;
  virtual void PlayCue(int32_t channel, int32_t cue) = 0;
  virtual void Stop(int32_t channel) = 0;
  virtual bool IsPlaying(int32_t channel) = 0;
  virtual void SetVolume(int32_t channel, float volume) = 0;
  virtual ~SoundHandle() = default;
};

// A hold on one menu bank; channel 1 plays on voice 3, any other channel on voice 0.
class MenuSoundHandle : public SoundHandle {
 public:
  explicit MenuSoundHandle(int32_t bank);
  ~MenuSoundHandle() override;
  MenuSoundHandle(const MenuSoundHandle&) = delete;
  MenuSoundHandle& operator=(const MenuSoundHandle&) = delete;

  bool IsLoaded() override;
  // Only a cue the bank's sheet has.
  void PlayCue(int32_t channel, int32_t cue) override;
  void Stop(int32_t channel) override;
  // The voice is preparing or playing.
  bool IsPlaying(int32_t channel) override;
  // Clamped to 0..1 and stored as the voice's gain.
  void SetVolume(int32_t channel, float volume) override;

  static int32_t VoiceOf(int32_t channel) { return channel == 1 ? 3 : 0; }
  int32_t GetBank() const { return bank_; }

 private:
  int32_t bank_;
};

// A menu effect: cue `cue` of bank 0's sheet on voice 12, when the sheet has it.
void PlayMenuSe(int32_t cue);
// A menu voice of kind 0..3: one of five cues (15-19, 20-24, 25-29, 30-34) drawn from the global
// random generator, on voice 30. Other kinds play nothing and draw nothing.
void PlayMenuVoice(int32_t kind);

// Sprite filter 160: a sprite whose filter track selects it plays its first filter parameter
// as a menu effect at every evaluation.
class MenuSeFilter : public SpriteFilter {
 public:
  void Attach(Sprite& sprite) override;
  void BeginDraw(const Sprite&, RenderCore&) override {}
  void EndDraw(const Sprite&, RenderCore&) override {}
};
