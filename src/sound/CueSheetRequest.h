#pragma once
// Brings one cue-sheet file into a cue-sheet slot of the sound manager and, optionally, mounts a
// stream archive on one of its four stream channels and binds the slot to it. The file is held
// through a reference-counted FileRef: every Load adds a reference, every Release drops one, and
// the last one unloads the sheet from its slot and deletes the file's loader. The owner polls
// the request until it is ready; menus, scenes, the mixer and the battle sound banks use it.
#include <cstdint>

#include "io/FileRef.h"

class CueSheetRequest {
 public:
  enum State : int32_t {
    kIdle = 0,
    kFileRequested = 1,
    kSheetRegistered = 2,  // waiting for the stream archive
    kReady = 3,
    // The file could not be read, the sound manager refused the sheet (slot taken, bad data)
    // or the stream archive's channel reported an error; Poll reports kPollFailed until the
    // request is released or loaded again.
    kFailed = 4,
  };
  static constexpr int32_t kPollFailed = -1;
  static constexpr uint32_t kArchiveNameCapacity = 256;  // at most 255 characters are kept

  CueSheetRequest() = default;
  // A request destroyed while its sheet is registered unloads the sheet first, so the slot never
  // points into the freed file, whatever its reference count.
  ~CueSheetRequest();
  CueSheetRequest(const CueSheetRequest&) = delete;
  CueSheetRequest& operator=(const CueSheetRequest&) = delete;

  // Requests the cue sheet `fileName` for `slot`, with the stream archive `archiveName` (null
  // for none) on stream `channel`. ownLoader non-zero reads the whole file at once on the calling
  // thread, else the file system's loader thread reads it with `loadFlags`. A request that holds
  // another file is released fully first. Polls once; returns the reference count, or -1 when no
  // loader could be made (the request has then failed, without a loader).
  int32_t Load(const char* fileName, int32_t slot, const char* archiveName, int32_t channel,
               int32_t ownLoader, uint32_t loadFlags);
  // State 1 polls the cue sheet, state 2 the stream archive, state 3 gives 1, state 0 gives 0,
  // a failed request kPollFailed.
  int32_t Poll();
  // 0 until the file is loaded; then the sheet goes into its slot (state 2) and, with an
  // archive, the channel starts mounting it and the result is PollStreamArchive's; without one
  // the request is ready: state 3 and 1. A file that fails to load or a sheet the sound manager
  // refuses fails the request (nothing is registered).
  int32_t PollCueSheet();
  // 0 until the channel reports its archive mounted; then the slot reads its streamed waveforms
  // through the channel: state 3 and 1. A channel reporting an error fails the request; a channel
  // outside 0..3 keeps it in state 2.
  int32_t PollStreamArchive();
  // Drops one reference, or all of them when `all` is non-zero; the last one unloads the sheet
  // it registered, returns the request to idle and deletes the loader. A failed request that
  // holds no reference becomes idle. The remaining count (0 when idle).
  int32_t Release(int32_t all);

  State GetState() const { return state_; }
  int32_t GetSlot() const { return slot_; }
  int32_t GetChannel() const { return channel_; }
  int32_t GetReferences() const { return file_.GetReferences(); }
  const char* GetArchiveName() const { return archiveName_; }
  const FileRef& GetFile() const { return file_; }

 private:
  bool HoldsOtherFile(const char* fileName, int32_t slot) const;
  int32_t Fail();

  FileRef file_;
  char archiveName_[kArchiveNameCapacity] = {};
  int32_t slot_ = -1;
  int32_t channel_ = -1;
  State state_ = kIdle;
  bool registered_ = false;  // the sheet in slot_ is this request's
};
