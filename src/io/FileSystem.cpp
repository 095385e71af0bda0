/*
 * Runs the loader behind FileSystem with three fixed pools (shared files, requests, commands),
 * each handed out from a stack of free pointers indexed by its in-use count. Owners take a request
 * and a command and queue an open or close. Each pass drains that queue, then reads or writes the
 * heads of a priority-ordered service list until the pass budget is spent. Five locks each guard
 * one structure, and the byte counters are atomics adjusted on attach, release and every step.
 */
#include "io/FileSystem.h"

#include <cstring>
#include <new>

#include "platform/system/ProgramEnding.h"

namespace {

const FileSystemCounts kDefaultCounts = {256, 256, 128};

int32_t AtLeastOne(int32_t count) { return count > 0 ? count : 1; }

// At most 255 characters plus the terminator are kept; a null path gives an empty string.
void CopyRequestPath(char* to, const char* from) {
  size_t length = from == nullptr ? 0 : std::strlen(from);
  if (length > kFilePathCapacity - 1) length = kFilePathCapacity - 1;
  if (length != 0) std::memcpy(to, from, length);
  to[length] = 0;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Succeeds only when the matching pair is the terminator, so both strings ended together:
// "Data\A.BIN" matches "data\a.bin", but "data" against "data2" stops at 0 against '2'. Only A to
// Z are folded.
bool SamePathIgnoringCase(const char* a, const char* b) {
  for (; Lower(*a) == Lower(*b); ++a, ++b) {
    if (*a == 0) return true;
  }
  return false;
}

}  // namespace

FileSystem& FileSystem::Instance() {
  static FileSystem instance;
  return instance;
}

// At a mid-run exit (see ProgramEnding.h) only the loader thread stops: what it loaded stays,
// since a voice may still be playing from it.
FileSystem::~FileSystem() {
  if (platform::EndingMidRun()) {
    StopThread();
    return;
  }
  Stop();
}

Result FileSystem::Start(const FileSystemCounts* counts) {
  if (IsRunning()) return kErrInvalid;
  const FileSystemCounts& given = counts != nullptr ? *counts : kDefaultCounts;
  const FileSystemCounts sizes = {AtLeastOne(given.files), AtLeastOne(given.requests),
                                  AtLeastOne(given.commands)};
  // After a partial failure some arrays may be missing; FreePools deletes what was made (delete[]
  // of null does nothing) and zeroes the counts.
  if (!AllocatePools(sizes)) {
    FreePools();
    return kErrOutOfMemory;
  }
  // Set before the thread starts, so the first IsRunning check in ThreadMain does not see 0 and
  // return at once.
  running_.store(1, std::memory_order_release);
  if (!thread_.Start(ThreadMain, this)) {
    running_.store(0, std::memory_order_release);
    FreePools();
    return kErrFailure;
  }
  return kOk;
}

bool FileSystem::AllocatePools(const FileSystemCounts& counts) {
  const size_t files = static_cast<size_t>(counts.files);
  const size_t requests = static_cast<size_t>(counts.requests);
  const size_t commands = static_cast<size_t>(counts.commands);
  files_ = new (std::nothrow) SharedFile[files];
  freeFiles_ = new (std::nothrow) SharedFile*[files];
  requests_ = new (std::nothrow) FileRequest[requests];
  freeRequests_ = new (std::nothrow) FileRequest*[requests];
  commands_ = new (std::nothrow) Command[commands];
  freeCommands_ = new (std::nothrow) Command*[commands];
  if (!files_ || !freeFiles_ || !requests_ || !freeRequests_ || !commands_ || !freeCommands_) {
    return false;
  }
  // The free stacks start full in pool order. Entries from the in-use count upward are the free
  // objects: taking reads free[inUse++] and giving back writes free[--inUse], so objects may come
  // back in any order.
  for (size_t i = 0; i < files; ++i) freeFiles_[i] = &files_[i];
  for (size_t i = 0; i < requests; ++i) {
    requests_[i].owner_ = this;
    freeRequests_[i] = &requests_[i];
  }
  for (size_t i = 0; i < commands; ++i) {
    commands_[i] = Command{};
    freeCommands_[i] = &commands_[i];
  }
  fileCapacity_ = counts.files;
  requestCapacity_ = counts.requests;
  commandCapacity_ = counts.commands;
  filesInUse_ = requestsInUse_ = commandsInUse_ = 0;
  serviceHead_ = serviceTail_ = nullptr;
  queueHead_ = queueTail_ = nullptr;
  totalBytes_.store(0);
  doneBytes_.store(0);
  return true;
}

void FileSystem::FreePools() {
  delete[] files_;
  delete[] freeFiles_;
  delete[] requests_;
  delete[] freeRequests_;
  delete[] commands_;
  delete[] freeCommands_;
  files_ = nullptr;
  freeFiles_ = nullptr;
  requests_ = nullptr;
  freeRequests_ = nullptr;
  commands_ = nullptr;
  freeCommands_ = nullptr;
  fileCapacity_ = requestCapacity_ = commandCapacity_ = 0;
  filesInUse_ = requestsInUse_ = commandsInUse_ = 0;
  serviceHead_ = serviceTail_ = nullptr;
  queueHead_ = queueTail_ = nullptr;
}

void FileSystem::Stop() {
  if (!IsRunning()) return;
  StopThread();
  FreePools();
}

void FileSystem::StopThread() {
  // Cleared before the event is set, so the woken thread sees 0 at its IsRunning check and
  // returns.
  running_.store(0, std::memory_order_release);
  wake_.Set();
  thread_.Wait();
}

void FileSystem::Kick() { wake_.Set(); }

uint32_t FileSystem::ThreadMain(void* self) {
  FileSystem& system = *static_cast<FileSystem*>(self);
  for (;;) {
    // The event is manual-reset, so it is reset after each wake; a Kick that arrives during the
    // pass sets it again and gives one more pass.
    if (system.wake_.Wait()) system.wake_.Reset();
    if (!system.IsRunning()) return 0;
    system.ServicePass();
    platform::Sleep(0);
  }
}

// Requests and commands.

FileRequest* FileSystem::OpenRead(const char* path, uint32_t flags) {
  // Only the low 16 bits are kept, which drops kFileWrite and kFileSized; a buffer field of 0x6
  // becomes heap, so 0x4006 is stored as 0x4000.
  uint32_t stored = flags & 0xFFFF;
  if ((stored & kFileBufferMask) == kFileBufferClosed) stored &= ~kFileBufferMask;
  return TakeRequest(path, stored, kOpenRead, nullptr, 0);
}

FileRequest* FileSystem::OpenWrite(const char* path, const void* data, uint32_t size,
                                   uint32_t flags) {
  return TakeRequest(path, (flags & kFilePriorityMask) | kFileWrite, kOpenWrite, data, size);
}

FileRequest* FileSystem::TakeRequest(const char* path, uint32_t flags, int32_t kind,
                                     const void* data, uint32_t size) {
  if (!IsRunning()) return nullptr;
  FileRequest* request = nullptr;
  {
    platform::ScopedLock lock(requestLock_);
    if (requestsInUse_ >= requestCapacity_) return nullptr;
    request = freeRequests_[requestsInUse_++];
    request->inUse_ = true;
  }
  Command* command = TakeCommand();
  if (command == nullptr) {
    GiveBackRequest(request);
    return nullptr;
  }
  CopyRequestPath(request->path_, path);
  request->flags_ = flags;
  request->data_ = data;
  request->size_ = size;
  command->kind = kind;
  command->request = request;
  // The queue lock publishes the request's fields to the loader thread.
  QueueCommand(command);
  return request;
}

int32_t FileSystem::Close(FileRequest* request) {
  if (request == nullptr || !IsRunning()) return 0;
  Command* command = TakeCommand();
  // When no command is free, the request stays taken with its file attached; the owner may call
  // Close again.
  if (command == nullptr) return 0;
  command->kind = kClose;
  command->request = request;
  QueueCommand(command);
  return 1;
}

FileSystem::Command* FileSystem::TakeCommand() {
  platform::ScopedLock lock(commandLock_);
  if (commandsInUse_ >= commandCapacity_) return nullptr;
  Command* command = freeCommands_[commandsInUse_++];
  command->next = command->previous = nullptr;
  return command;
}

void FileSystem::GiveBackCommand(Command* command) {
  platform::ScopedLock lock(commandLock_);
  *command = Command{};
  freeCommands_[--commandsInUse_] = command;
}

void FileSystem::GiveBackRequest(FileRequest* request) {
  // The fields are reset before the slot is pushed under requestLock_, the lock TakeRequest pops
  // under, so a new owner never sees the old path or data.
  request->file_.store(nullptr, std::memory_order_release);
  request->path_[0] = 0;
  request->flags_ = kFileClosedFlags;
  request->data_ = nullptr;
  request->size_ = 0;
  request->linked_ = false;
  request->previous_ = request->next_ = nullptr;
  platform::ScopedLock lock(requestLock_);
  request->inUse_ = false;
  freeRequests_[--requestsInUse_] = request;
}

void FileSystem::QueueCommand(Command* command) {
  platform::ScopedLock lock(queueLock_);
  command->previous = queueTail_;
  command->next = nullptr;
  if (queueTail_ != nullptr) {
    queueTail_->next = command;
  } else {
    queueHead_ = command;
  }
  queueTail_ = command;
}

int32_t FileSystem::GetFilesInUse() {
  platform::ScopedLock lock(fileLock_);
  return filesInUse_;
}

int32_t FileSystem::GetRequestsInUse() {
  platform::ScopedLock lock(requestLock_);
  return requestsInUse_;
}

int32_t FileSystem::GetCommandsInUse() {
  platform::ScopedLock lock(commandLock_);
  return commandsInUse_;
}

void FileSystem::UpdateProgress() {
  platform::ScopedLock lock(serviceLock_);
  // Rebuilt from scratch over the listed requests, replacing the running counters; a file shared
  // by two listed requests is summed twice, and unlinked (done or failed) requests no longer
  // count.
  int64_t total = 0;
  int64_t done = 0;
  for (FileRequest* request = serviceHead_; request != nullptr; request = request->next_) {
    const SharedFile* file = request->file_.load(std::memory_order_relaxed);
    if (file == nullptr) continue;
    total += file->GetTotalSize();
    done += file->GetBytesDone();
  }
  totalBytes_.store(total, std::memory_order_relaxed);
  doneBytes_.store(done, std::memory_order_relaxed);
}

// The loader's pass.

void FileSystem::ServicePass() {
  ProcessCommands();
  Serve();
}

void FileSystem::ProcessCommands() {
  Command* command;
  {
    // The whole queue is detached under the lock and worked through without it, so owners can keep
    // queuing during the pass.
    platform::ScopedLock lock(queueLock_);
    command = queueHead_;
    queueHead_ = queueTail_ = nullptr;
  }
  while (command != nullptr) {
    Command* next = command->next;
    FileRequest* request = command->request;
    if (command->kind == kClose) {
      // Out of the service list first, so that a progress update never reads a closing file.
      Unlink(request);
      if (request->file_.load(std::memory_order_relaxed) != nullptr) ReleaseFile(request);
      GiveBackRequest(request);
    } else {
      // The open sizes the file; its handle is opened again when the request is served.
      if (AttachFile(request)) request->file_.load(std::memory_order_relaxed)->CloseHandle();
      // Inserted even when AttachFile found no free file slot; Serve tries again when the request
      // reaches the head.
      InsertByPriority(request);
    }
    GiveBackCommand(command);
    command = next;
  }
}

void FileSystem::Serve() {
  platform::ScopedLock lock(serviceLock_);
  uint32_t sum = 0;
  // Serves heads until 0x100000 bytes have moved: a head that finishes after 0x40000 bytes leaves
  // the list, and the next head gets the remaining 0xC0000.
  while (serviceHead_ != nullptr && sum < passBudget_) {
    FileRequest* request = serviceHead_;
    // With no free file slot the pass stops, rather than letting later requests overtake the head.
    if (!AttachFile(request)) break;
    SharedFile* file = request->file_.load(std::memory_order_relaxed);
    uint32_t moved = passBudget_ - sum;
    int32_t status;
    // Without a handle nothing moves and the status is taken as it stands, so the checks below
    // either remove the request or end the pass.
    if (!file->HasHandle()) {
      status = file->GetStatus();
      moved = 0;
    } else if (file->GetFlags() & kFileWrite) {
      status = file->WriteStep(&moved);
    } else {
      status = file->ReadStep(&moved);
    }
    // A failed request is finished: it leaves the list with its failure status, which its owner
    // reads before closing it, and the requests behind it are served. Holding the head instead
    // would keep every later file of the scene from loading.
    if (status < 0) {
      file->CloseHandle();
      Unlink(request);
      continue;
    }
    // Each attached request added the file's total size once, so bytes count once per reference:
    // 0x20000 bytes into a file shared by three requests adds 0x60000.
    doneBytes_.fetch_add(int64_t{moved} * file->GetReferences(), std::memory_order_relaxed);
    sum += moved;
    if (status == kFileDone) {
      file->CloseHandle();
      Unlink(request);
    } else if (moved == 0) {
      break;  // no progress: serving the same head again would spin
    }
  }
}

bool FileSystem::AttachFile(FileRequest* request) {
  SharedFile* file = request->file_.load(std::memory_order_relaxed);
  if (file != nullptr) {
    const int32_t status = file->GetStatus();
    // A file whose handle was closed after the sizing open, or whose open failed, gets a new
    // handle for these three statuses; success marks it ready.
    const bool reopen = status == kFileOpenFailed || status == kFileReady ||
                        status == kFileTransferring;
    if (reopen && !file->HasHandle() && file->Open(file->GetPath(), file->GetFlags())) {
      file->SetStatus(kFileReady);
    }
    return true;
  }
  if (request->flags_ & kFileShareable) file = FindSharedFile(request->path_);
  if (file == nullptr) {
    {
      platform::ScopedLock lock(fileLock_);
      if (filesInUse_ >= fileCapacity_) return false;
      file = freeFiles_[filesInUse_++];
    }
    file->OpenShared(request->path_, request->flags_);
    if (request->flags_ & kFileWrite) file->SetWriteSource(request->data_, request->size_);
  }
  request->file_.store(file, std::memory_order_release);
  totalBytes_.fetch_add(file->GetTotalSize(), std::memory_order_relaxed);
  doneBytes_.fetch_add(file->GetBytesDone(), std::memory_order_relaxed);
  return true;
}

SharedFile* FileSystem::FindSharedFile(const char* path) {
  platform::ScopedLock lock(fileLock_);
  // The reference is added inside fileLock_, where ReleaseFile checks for 0, so a found file
  // cannot return to the free stack before it is claimed.
  for (int32_t i = 0; i < fileCapacity_; ++i) {
    SharedFile& file = files_[i];
    if (file.GetReferences() > 0 && (file.GetFlags() & kFileShareable) &&
        SamePathIgnoringCase(file.GetPath(), path)) {
      file.AddReference();
      return &file;
    }
  }
  return nullptr;
}

void FileSystem::ReleaseFile(FileRequest* request) {
  SharedFile* file = request->file_.load(std::memory_order_relaxed);
  // A finished file's bytes stay in the counters; an unfinished file's bytes are taken out, since
  // they will never arrive.
  if (file->GetStatus() != kFileDone) {
    totalBytes_.fetch_sub(file->GetTotalSize(), std::memory_order_relaxed);
    doneBytes_.fetch_sub(file->GetBytesDone(), std::memory_order_relaxed);
  }
  request->file_.store(nullptr, std::memory_order_release);
  platform::ScopedLock lock(fileLock_);
  file->Close();
  if (file->GetReferences() == 0) freeFiles_[--filesInUse_] = file;
}

void FileSystem::InsertByPriority(FileRequest* request) {
  platform::ScopedLock lock(serviceLock_);
  // Urgent goes first, background last, and anything else (0 included) before the first background
  // request: in U N B B, a new normal request lands between N and B.
  const uint32_t priority = request->flags_ & kFilePriorityMask;
  FileRequest* before = nullptr;  // insert before this one; null = at the tail
  if (priority == kFilePriorityUrgent) {
    before = serviceHead_;
  } else if (priority != kFilePriorityBackground) {
    before = serviceHead_;
    while (before != nullptr && (before->flags_ & kFilePriorityMask) != kFilePriorityBackground) {
      before = before->next_;
    }
  }
  request->next_ = before;
  request->previous_ = before != nullptr ? before->previous_ : serviceTail_;
  if (request->previous_ != nullptr) {
    request->previous_->next_ = request;
  } else {
    serviceHead_ = request;
  }
  if (before != nullptr) {
    before->previous_ = request;
  } else {
    serviceTail_ = request;
  }
  request->linked_ = true;
}

void FileSystem::Unlink(FileRequest* request) {
  platform::ScopedLock lock(serviceLock_);
  // Serve unlinks finished and failed requests, and their later Close calls Unlink again; this
  // check makes that second call do nothing.
  if (!request->linked_) return;
  if (request->previous_ != nullptr) {
    request->previous_->next_ = request->next_;
  } else {
    serviceHead_ = request->next_;
  }
  if (request->next_ != nullptr) {
    request->next_->previous_ = request->previous_;
  } else {
    serviceTail_ = request->previous_;
  }
  request->previous_ = request->next_ = nullptr;
  request->linked_ = false;
}
