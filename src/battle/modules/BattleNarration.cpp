/*
 * Plays battle narration one line at a time. Queue checks a request against the mode's row table,
 * then offers it at once or holds it for a delay parsed from its first cue's name. Update counts
 * the held requests down and offers those that expire into a single pending slot. It then plays
 * the pending line as the current one, forgets the current line once its voice falls silent and,
 * in character mode, pans it toward the speaker's side. A pending line is replaced only by an
 * offer whose priority is at least both the current and the pending one.
 */
#include "battle/modules/BattleNarration.h"

#include "battle/BattleSystem.h"
#include "battle/chara/Character.h"
#include "battle/modules/BattleSoundChannel.h"
#include "core/Random.h"
#include "platform/audio/CriAuPlayer.h"
#include "sound/CueSheet.h"
#include "sound/SoundManager.h"
#include "sound/SoundMixer.h"

namespace {

// One row per line for each mode, indexed by line number; a priority of -1 marks a line absent in
// that mode.
constexpr NarrationRow kRows[2][kNarrationLines] = {
    {{0, 0, 5},   {3, 5, 5},   {0, 10, 5},  {2, 15, 5},  {2, 20, 5},  {3, 25, 5},  {3, 30, 5},
     {3, 35, 5},  {4, 40, 5},  {0, 45, 5},  {1, 50, 5},  {1, 55, 5},  {2, 60, 5},  {2, 65, 5},
     {5, 70, 5},  {5, 75, 5},  {5, 80, 5},  {5, 85, 10}, {5, 95, 1},  {5, 96, 1},  {5, 100, 27}},
    {{0, 1, 1},   {3, 2, 1},   {0, 3, 1},   {2, 4, 1},   {2, 5, 1},   {3, 6, 1},   {3, 7, 1},
     {3, 8, 1},   {4, 9, 1},   {0, 10, 1},  {1, 11, 1},  {1, 12, 1},  {2, 13, 1},  {2, 14, 1},
     {5, 15, 1},  {5, 16, 1},  {5, 17, 1},  {-1, -1, 1}, {-1, -1, 1}, {-1, -1, 1}, {-1, -1, 1}},
};

constexpr NarrationLine kEmpty = {-1, -1, -1, -1};
constexpr float kHalfScreen = 2.5f;

NarrationHost g_defaultHost;

int32_t CueCount() {
  const CueSheet* sheet = SoundManager::GetCueSheet(kNarrationSheetSlot);
  // Without a loaded sheet the count is 0, so PlayPending plays nothing.
  return sheet != nullptr ? static_cast<int32_t>(sheet->GetNumCues()) : 0;
}

}  // namespace

const NarrationRow& GetNarrationRow(int32_t mode, int32_t line) { return kRows[mode != 0 ? 1 : 0][line]; }

Random& NarrationRandom() {
  static Random random;
  return random;
}

Random* NarrationHost::GetRandom() { return &NarrationRandom(); }

int32_t NarrationHost::GetFirstHuman() {
  BattleSystem& battle = BattleSystem::Instance();
  // With no human player, side 0 is treated as the first human.
  return battle.GetHumanCount() > 0 ? battle.GetHuman(0) : 0;
}

float NarrationHost::GetSideOffset(int32_t side) {
  BattleSystem& battle = BattleSystem::Instance();
  Character* character = battle.GetCharacter(side);
  if (character == nullptr) return 0.0f;
  // Update clamps the result to [-1, 1]: a character 3.75 to the right of the base gives 1.5,
  // which is clamped to 1.
  return (character->GetWorldPosition()->x - battle.GetBasePosition()->x) / kHalfScreen;
}

int32_t ParseCueDelay(const char* name) {
  if (name == nullptr) return 0;
  while (*name == ' ' || *name == '\t') ++name;
  bool negative = false;
  if (*name == '-') {
    negative = true;
    ++name;
  }
  int64_t value = 0;
  while (*name >= '0' && *name <= '9') {
    value = value * 10 + (*name - '0');
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;  // a runaway number stays a number
    ++name;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

BattleNarration::BattleNarration(int32_t mode, NarrationHost* host)
    : mode_(mode), host_(host != nullptr ? host : &g_defaultHost) {}

BattleNarration::~BattleNarration() {
  current_ = kEmpty;
  pending_ = kEmpty;
  SoundMixer::StopVoice(kNarrationVoice);
  SoundManager::UnloadCueSheet(kNarrationSheetSlot);
}

int32_t BattleNarration::Delay(int32_t sideOffset, int32_t firstCue) const {
  const CueSheet* sheet = SoundManager::GetCueSheet(kNarrationSheetSlot);
  if (sheet == nullptr) return 0;
  int32_t error = 0;
  // The delay is read from the name of the cue at firstCue plus the side offset; the error code is
  // ignored.
  return ParseCueDelay(sheet->GetCueNameById(static_cast<uint32_t>(sideOffset + firstCue), error));
}

int32_t BattleNarration::Queue(int32_t line, int32_t side, int32_t variant) {
  if (line < 0 || line >= kNarrationLines || side < -1 || side > 1) return 0;
  // A random side comes from the program's generator; narration runs on the main thread only,
  // in frame order.
  if (side == -1) side = RandomBelow(2);
  const NarrationRow& row = GetNarrationRow(mode_, line);
  // A variant of -1 means random, and it is drawn only when the line is played.
  if (row.priority < 0 || variant < -1 || variant >= row.variants) return 0;
  const int32_t sideOffset =
      mode_ == kNarrationCharacter ? (side ^ host_->GetFirstHuman()) * kNarrationOpponentCueOffset : 0;
  const NarrationLine entry = {line, row.priority, side, variant};
  const int32_t delay = Delay(sideOffset, row.firstCue);
  // Requests with no delay skip the queue; a full queue drops delayed requests.
  if (delay < 1) {
    Offer(entry);
    return 1;
  }
  if (count_ >= kNarrationQueueCapacity) return 0;
  queue_[count_++] = Entry{entry, delay};
  return 1;
}

int32_t BattleNarration::Key(const NarrationLine& line) const {
  if (line.line < 0) return -1;
  // In character mode the key separates one line spoken for the two sides, as relative side × 21 +
  // line.
  if (mode_ == kNarrationCharacter) return (host_->GetFirstHuman() ^ line.side) * kNarrationLines + line.line;
  return line.line;
}

void BattleNarration::Offer(const NarrationLine& entry) {
  if (Key(entry) == Key(pending_)) return;
  // Ties replace the pending line, and an empty slot has priority -1, so any real line beats an
  // empty slot.
  if (entry.priority >= current_.priority && entry.priority >= pending_.priority) pending_ = entry;
}

void BattleNarration::PlayPending() {
  const NarrationRow& row = GetNarrationRow(mode_, pending_.line);
  int32_t v = pending_.variant;
  if (v < 0) {
    Random* random = host_->GetRandom();
    const uint32_t r = random != nullptr ? random->NextUInt() : 0;
    // A missing generator always yields variant 0.
    v = static_cast<int32_t>(r % static_cast<uint32_t>(row.variants));
  }
  if (mode_ == kNarrationCharacter) v += (host_->GetFirstHuman() ^ pending_.side) * kNarrationOpponentCueOffset;
  // The voice is stopped before playing, so a new line cuts off the current one.
  SoundMixer::StopVoice(kNarrationVoice);
  const int32_t cue = row.firstCue + v;
  // A cue outside the sheet plays nothing, but it still becomes current; the next Update finds the
  // voice silent and clears it.
  if (cue >= 0 && cue < CueCount()) SoundManager::PlayCue(kNarrationVoice, kNarrationSheetSlot, cue);
  current_ = pending_;
  pending_ = kEmpty;
}

void BattleNarration::Update() {
  int32_t i = 0;
  while (i < count_) {
    Entry& entry = queue_[i];
    // An entry queued with a delay of 3 is offered on the fourth Update, as the delay goes 2, 1,
    // 0, -1.
    --entry.delay;
    if (entry.delay < 0) {
      const NarrationLine line = entry.line;
      // Shifting down keeps the queue in order, and i stays put because the next entry now sits at
      // i.
      for (int32_t j = i + 1; j < count_; ++j) queue_[j - 1] = queue_[j];
      --count_;
      Offer(line);
    } else {
      ++i;
    }
  }
  // Every expired request is offered before playing, so the highest priority among them wins, and
  // at most one line starts per frame.
  if (pending_.line >= 0) PlayPending();
  if (current_.line < 0) return;
  if (!IsVoiceSounding(kNarrationVoice)) {
    current_ = kEmpty;
    return;
  }
  if (mode_ != kNarrationCharacter) return;
  SoundMixer::StopVoice(5 + current_.side);
  float x = host_->GetSideOffset(current_.side);
  x = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
  if (platform::CriAuPlayer* player = SoundManager::GetPlayer(kNarrationVoice)) {
    int32_t error = 0;
    // The AISAC control takes 0 to 1, so x = -1 maps to 0, x = 0 to 0.5 and x = 1 to 1.
    player->SetAisacControl("Pan", (x + 1.0f) / 2.0f, error);
  }
}

void BattleNarration::Clear() {
  // Unlike the destructor, Clear keeps the cue sheet loaded and leaves any queued requests in
  // place.
  current_ = kEmpty;
  pending_ = kEmpty;
  SoundMixer::StopVoice(kNarrationVoice);
}
