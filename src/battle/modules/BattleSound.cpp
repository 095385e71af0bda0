/*
 * Owns the battle's music player, six sound channels and the narration; Load builds them from the
 * setup and from the music bank that BattleSoundBank holds, and Unload tears them down. Start
 * registers the "SND MAIN" task, whose data word points back at this object so the static MainTask
 * can call Update each frame. FadeBgm adds one short-lived task per fade, and that task drives the
 * music volume. PlaySound and StopSound route through handles whose top byte picks the channel.
 * Stop clears the pause state, the sounds, the narration and the sound tasks; Load and the
 * destructor both go through Unload, so Load can be called again.
 */
#include "battle/modules/BattleSound.h"

#include <new>

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/modules/BattleSoundBank.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "sound/SoundMixer.h"

namespace {

struct ChannelRow {
  uint8_t firstVoice;
  int16_t slots;
};
// Row i gives channel i its first mixer voice and its slot count. A channel's slots take
// consecutive voices, so channel 2 uses voices 13 to 16 and channel 3 uses voices 17 to 20, while
// the other four channels have one voice each.
constexpr ChannelRow kChannels[kBattleSoundChannels] = {{10, 1}, {3, 1}, {13, 4}, {17, 4}, {5, 1}, {6, 1}};

constexpr int32_t kReplayPlayback = 2;
constexpr int32_t kGuardedMode = 5;
constexpr int32_t kGuardedCues[3] = {128, 141, 142};
constexpr float kCrossFadeRate = 0.06666667f;  // a fifteenth per frame

}  // namespace

BattleModule* BattleSound::Create() { return new (std::nothrow) BattleSound(); }

void BattleSound::Load(const BattleSetup* setup) {
  // Frees anything a previous Load built, so loading again neither leaks nor keeps stale players.
  Unload();
  // Without a setup, the music number and battle mode fall back to -1 and the replay mode to 0, so
  // the replay guard stays off and no narration is built.
  bgmNumber_ = setup != nullptr ? setup->musicId : -1;
  battleMode_ = setup != nullptr ? setup->battleMode : -1;
  replayMode_ = setup != nullptr ? setup->replayMode : 0;
  BattleBankData bank = {nullptr, nullptr, 0};
  // If the bank is not initialised, the record keeps its null data and size 0; if the music file
  // is not held, the data is null and the size -1. Either way the player is still created with
  // that number.
  BattleSoundBank::Instance()->GetBankData(&bank, kBankBgm, bgmNumber_);
  bgm_ = new (std::nothrow) BattleBgmPlayer(bgmNumber_, bank.data, bank.size);
  for (int32_t i = 0; i < kBattleSoundChannels; ++i) {
    channels_[i] = new (std::nothrow)
        BattleSoundChannel(static_cast<uint8_t>(i), kChannels[i].firstVoice, kChannels[i].slots);
  }
  if (setup == nullptr) return;
  NarrationRandom().SetSeed(static_cast<uint32_t>(setup->randomSeed));
  const int32_t kind = NarrationKindOfSetup(*setup, BattleSoundBank::Instance()->GetNarrationOption());
  // Kind -1 (narration option 0, a battle mode outside 0 to 4, or no qualifying human) leaves
  // narration_ null, and every narration call then does nothing.
  if (kind >= 0) narration_ = new (std::nothrow) BattleNarration(kind, narrationHost_);
}

void BattleSound::Start(const RoundStartInfo*) {
  if (bgm_ != nullptr && bgm_->IsPlaying()) bgm_->Reset();
  TaskList* list = BattleSystem::Instance().GetTaskList(0);
  if (list == nullptr) return;
  // The task's data word receives this pointer, which MainTask reads back. If AddTask fails, no
  // main task runs and nothing updates the channels, the music cross-fade or the narration.
  if (list->AddTask(&mainTask_, kKeySoundMain, kSoundTaskGroup, kSoundTaskAttributes)) {
    list->SetTaskName(&mainTask_, "SND MAIN");
    list->SetTaskCallback(&mainTask_, &MainTask);
    if (void** slot = static_cast<void**>(list->GetTaskData(&mainTask_))) *slot = this;
  }
}

void BattleSound::Stop() {
  // Pause state 0 unpauses the voices and restores the category volumes before the sounds are
  // stopped.
  SetPauseState(0);
  StopAllSounds();
  ClearNarration();
  if (TaskList* list = BattleSystem::Instance().GetTaskList(0)) {
    // 0x2000 is a bit of kSoundTaskAttributes, the attributes given to both the main task and each
    // "BGM FADE" task, so pending fades are dropped too.
    list->ReleaseTasksByMask(kSoundTaskGroup, 0x2000, TaskMatchMode::kAnyAttribute);
  }
  mainTask_ = nullptr;
}

void BattleSound::Unload() {
  // Narration, channels and music player are deleted in that order, and each pointer is nulled, so
  // a second Unload (from Load, then the destructor) does nothing.
  delete narration_;
  narration_ = nullptr;
  for (BattleSoundChannel*& channel : channels_) {
    delete channel;
    channel = nullptr;
  }
  delete bgm_;
  bgm_ = nullptr;
}

// ---- pause ----

void BattleSound::SetPauseState(uint32_t word) {
  // Only bits 0 and 1 count: bit 0 pauses the mixer voices and bit 1 halves the volume of
  // categories 3, 5 and 6. An unchanged word returns early, so repeated calls do no mixer work.
  word &= 3;
  if (word == pauseState_) return;
  const bool paused = (word & 1) != 0;
  SoundMixer::PauseVoices5To8(paused);
  SoundMixer::PauseVoices13To29(paused);
  SoundMixer::PauseVoices30To31(paused);
  const float level = (word & 2) ? 0.5f : 1.0f;
  SoundMixer::SetCategoryVolume(3, level);
  SoundMixer::SetCategoryVolume(5, level);
  SoundMixer::SetCategoryVolume(6, level);
  // The music is halved for any nonzero word, whether 1 (paused) or 2 (dimmed), and it is only
  // touched while playing.
  if (bgm_ != nullptr && bgm_->IsPlaying()) bgm_->SetHalved(word != 0);
  pauseState_ = word;
}

// ---- sound effects ----

// While a battle plays back a replay or runs in mode 5, the common sounds of the two system
// channels are limited to three cues.
bool BattleSound::IsReplayGuarded() const {
  return battleMode_ == kGuardedMode || replayMode_ == kReplayPlayback;
}

BattleSoundHandle BattleSound::PlaySound(BattleSoundHandle* out, int32_t channel, int32_t sheet,
                                         int32_t cue, int32_t flags, const Vec4* position) {
  BattleSoundHandle handle = kEmptySoundHandle;
  bool allowed = true;
  // Only the system sheet on channels 0 and 1 is filtered. For example, during replay playback a
  // request for cue 130 there yields the empty handle, while cue 141 plays.
  if (sheet == kSystemSoundSheet && (channel == 0 || channel == 1) && IsReplayGuarded()) {
    allowed = cue == kGuardedCues[0] || cue == kGuardedCues[1] || cue == kGuardedCues[2];
  }
  if (allowed) {
    // An out-of-range channel, or one whose allocation failed, also yields the empty handle; out
    // is written in every case.
    if (BattleSoundChannel* target = GetChannel(channel)) handle = target->Play(sheet, cue, flags, position);
  }
  if (out != nullptr) *out = handle;
  return handle;
}

void BattleSound::StopSound(BattleSoundHandle* handle) {
  if (handle == nullptr) return;
  const int32_t channel = HandleChannel(*handle);
  if (channel > 5) return;
  BattleSoundChannel* target = GetChannel(channel);
  if (target == nullptr) return;
  // The handle is cleared even when its slot no longer carries the sound. It is left untouched
  // only when the channel byte is invalid or that channel is missing.
  if (BattleSoundSlot* slot = target->Find(*handle)) target->Stop(slot);
  *handle = kEmptySoundHandle;
}

void BattleSound::StopAllSounds() {
  for (BattleSoundChannel* channel : channels_) {
    if (channel != nullptr) channel->StopAll();
  }
}

int32_t BattleSound::GetSoundStatus(BattleSoundHandle handle) {
  BattleSoundChannel* channel = GetChannel(HandleChannel(handle));
  if (channel == nullptr) return 0;
  BattleSoundSlot* slot = channel->Find(handle);
  if (slot == nullptr) return 0;
  // A sound waiting for its voice counts as being prepared.
  if (slot->flags & kSoundFlagWaitForVoice) return 1;
  // Otherwise the status follows the slot's voice: 1 while preparing or playing, 0 once silent.
  return IsVoiceSounding(slot->voice) ? 1 : 0;
}

// ---- music ----

void BattleSound::PlayBgm(int32_t startCue) {
  if (bgm_ != nullptr) bgm_->Play(startCue);
}

void BattleSound::StopBgm() {
  if (bgm_ != nullptr) bgm_->Stop();
}

void BattleSound::RequestBgmLayer(int32_t layer, int32_t force) {
  if (bgm_ != nullptr) bgm_->RequestLayer(layer, force);
}

void BattleSound::SetBgmVolume(float volume) {
  if (bgm_ != nullptr) bgm_->SetMaster(volume);
}

void BattleSound::FadeBgm(float from, float to, float startTime, float duration, int32_t stop) {
  TaskList* list = BattleSystem::Instance().GetTaskList(0);
  if (list == nullptr || bgm_ == nullptr) return;
  TaskHandle task = nullptr;
  // Each fade is its own task with key 0, so several fades can be added; a failed AddTask just
  // drops the fade.
  if (!list->AddTask(&task, 0, kSoundTaskGroup, kSoundTaskAttributes)) return;
  list->SetTaskName(&task, "BGM FADE");
  list->SetTaskCallback(&task, &FadeTask);
  // startTime becomes the initial elapsed time: a negative value delays the fade and a positive
  // one skips into it. Without a data block, the task is released at once.
  BgmFadeData* data = GetTaskDataAs<BgmFadeData>(list, &task);
  if (data == nullptr) {
    list->ReleaseTask(&task);
    return;
  }
  *data = BgmFadeData{bgm_, from, to, startTime, duration, stop};
}

void BattleSound::FadeTask(TaskHandle* handle) {
  BgmFadeData* data = static_cast<BgmFadeData*>(GetTaskHandleData(handle));
  if (data == nullptr || data->player == nullptr) return;
  // Example: with from 1, to 0, startTime -10, duration 30 and a frame step of 1, elapsed reaches
  // 0 after ten frames, so the volume holds at 1. It is then 0.5 at elapsed 15 and 0 at 30, where
  // the task ends.
  data->elapsed += BattleSystem::Instance().GetFrameStepF();
  bool done = false;
  if (data->elapsed >= data->duration) {
    data->elapsed = data->duration;
    done = true;
  }
  // A fade of no length lands on its target at once.
  const float progress = data->duration > 0.0f ? (data->elapsed > 0.0f ? data->elapsed : 0.0f) / data->duration : 1.0f;
  data->player->SetMaster(data->from + (data->to - data->from) * progress);
  if (!done) return;
  // With stop set, the music is stopped once the target is reached, and then the task releases its
  // own handle.
  if (data->stop != 0 && data->player->IsPlaying()) data->player->Stop();
  ReleaseTaskHandle(handle);
}

// ---- narration ----

int32_t BattleSound::QueueNarration(int32_t line, int32_t side, int32_t variant) {
  // Lines above 20, and battles without narration, are refused with 0; a result of 1 means the
  // line was queued.
  if (narration_ == nullptr || line > 20) return 0;
  narration_->Queue(line, side, variant);
  return 1;
}

void BattleSound::ClearNarration() {
  if (narration_ != nullptr) narration_->Clear();
}

// ---- "SND MAIN" ----

void BattleSound::Update() {
  BattleSystem& battle = BattleSystem::Instance();
  if (bgm_ != nullptr && bgm_->IsPlaying()) {
    // At a scaled frame step of 1, d is 1/15, halved to 1/30 outside fighting while the music is
    // on layer 0.
    float d = battle.GetScaledFrameStepF() * kCrossFadeRate;
    if (!battle.IsFighting() && bgm_->GetLayer() == 0) d *= 0.5f;
    bgm_->CrossFade(d);
  }
  // Channels update in index order after the music, then the narration.
  for (BattleSoundChannel* channel : channels_) {
    if (channel != nullptr) channel->Update();
  }
  if (narration_ != nullptr) narration_->Update();
}

void BattleSound::MainTask(TaskHandle* handle) {
  // The data word holds the object pointer that Start stored; a null pointer skips the frame.
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data != nullptr && *data != nullptr) static_cast<BattleSound*>(*data)->Update();
}
