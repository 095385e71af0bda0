#include "sound/CueSheetRequest.h"

#include <cstring>

#include "core/AsciiText.h"
#include "io/FileStream.h"
#include "platform/audio/CriFsManagerCpk.h"
#include "platform/audio/KitError.h"
#include "platform/system/ProgramEnding.h"
#include "sound/SoundManager.h"

namespace {

bool IsSlot(int32_t slot) { return slot >= 0 && slot < SoundManager::kSlots; }
bool IsChannel(int32_t channel) { return channel >= 0 && channel < SoundManager::kStreamChannels; }

}  // namespace

// Another file, or the same file registered in another slot: the old sheet must leave its slot
// before the file under it can go.
bool CueSheetRequest::HoldsOtherFile(const char* fileName, int32_t slot) const {
  const FileStream* held = file_.GetFile();
  if (held == nullptr || !AsciiEqualNoCase(held->GetPath(), fileName)) return true;
  if (state_ == kFailed) return true;  // a failed request starts afresh
  return state_ > kFileRequested && slot_ != slot;
}

int32_t CueSheetRequest::Fail() {
  state_ = kFailed;
  return kPollFailed;
}

int32_t CueSheetRequest::Load(const char* fileName, int32_t slot, const char* archiveName,
                              int32_t channel, int32_t ownLoader, uint32_t loadFlags) {
  if (fileName == nullptr) return -1;
  if (state_ != kIdle && HoldsOtherFile(fileName, slot)) Release(1);
  slot_ = slot;
  if (archiveName != nullptr) {
    std::strncpy(archiveName_, archiveName, kArchiveNameCapacity - 1);
    archiveName_[kArchiveNameCapacity - 1] = '\0';
    channel_ = channel;
  } else {
    archiveName_[0] = '\0';
    channel_ = -1;
  }
  // The same file again only counts: its sheet stays registered as it is.
  if (state_ == kIdle) state_ = kFileRequested;
  const int32_t references = file_.Acquire(fileName, ownLoader, loadFlags);
  if (references < 0) {
    Fail();
    return references;
  }
  Poll();
  return references;
}

int32_t CueSheetRequest::Poll() {
  switch (state_) {
    case kFileRequested:
      return PollCueSheet();
    case kSheetRegistered:
      return PollStreamArchive();
    case kReady:
      return 1;
    case kFailed:
      return kPollFailed;
    default:
      return 0;
  }
}

// A slot that is already taken keeps its sheet (the sound manager refuses the load): the
// request fails without counting the sheet as its own, so its release leaves the other owner's
// sheet alone.
int32_t CueSheetRequest::PollCueSheet() {
  if (file_.HasFailed()) return Fail();
  if (!file_.IsLoaded()) return 0;
  if (SoundManager::LoadCueSheet(slot_, file_.GetData(), static_cast<uint32_t>(file_.GetSize())) !=
      kOk) {
    return Fail();
  }
  registered_ = true;
  state_ = kSheetRegistered;
  if (archiveName_[0] == '\0') {
    state_ = kReady;
    return 1;
  }
  if (IsChannel(channel_)) {
    if (platform::CriFsManagerCpk* stream = SoundManager::GetCpkManager(channel_)) {
      int32_t error = platform::kKitOk;
      stream->BindFile(archiveName_, error);
    }
  }
  return PollStreamArchive();
}

int32_t CueSheetRequest::PollStreamArchive() {
  if (!IsChannel(channel_)) return 0;
  const platform::CriFsManagerCpk* stream = SoundManager::GetCpkManager(channel_);
  if (stream == nullptr) return 0;
  const int32_t status = stream->GetStatus();
  if (status == platform::CriFsManagerCpk::kStatusError) return Fail();
  if (status != platform::CriFsManagerCpk::kStatusReady) return 0;
  SoundManager::AttachCpk(slot_, channel_);
  state_ = kReady;
  return 1;
}

CueSheetRequest::~CueSheetRequest() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  Release(1);
}

int32_t CueSheetRequest::Release(int32_t all) {
  if (state_ == kIdle) return 0;
  const bool last = all != 0 || file_.GetReferences() <= 1;
  // A request still waiting keeps its state when a reference it never had is dropped.
  if (last && (state_ != kFileRequested || file_.GetReferences() > 0 || all != 0)) {
    if (registered_ && IsSlot(slot_)) SoundManager::UnloadCueSheet(slot_);
    registered_ = false;
    slot_ = -1;
    state_ = kIdle;
  }
  // The file slot drops one reference (all of them when forced) and deletes the loader at 0.
  file_.Release(all != 0);
  return file_.GetReferences();
}
