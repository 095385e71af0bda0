#pragma once
// Asynchronous file access through one loader thread. The owner asks for a file with OpenRead or
// OpenWrite and gets a FileRequest at once; each Kick wakes the loader for one service pass,
// which first takes the queued open and close commands and then serves the service list by
// priority, moving at most 1 MiB per pass. Read requests for the same path with the shareable
// flag share one file and one buffer. A request whose file cannot be opened or read leaves the
// service list with its failure status (the owner reads it and closes the request); the requests
// behind it go on being served.
#include <atomic>
#include <cstdint>

#include "core/Result.h"
#include "io/FileRequest.h"
#include "io/SharedFile.h"
#include "platform/system/CriticalSection.h"
#include "platform/system/Event.h"
#include "platform/system/Thread.h"

struct FileSystemCounts {
  int32_t files;
  int32_t requests;
  int32_t commands;
};

class FileSystem {
 public:
  static constexpr uint32_t kPassBudget = 0x100000;

  static FileSystem& Instance();

  FileSystem() = default;
  ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  // Allocates the pools ({256, 256, 128} for null; counts of 0 or below become 1) and starts the
  // loader thread. Once only: 0x80000001 when already running, 0x80000003 when a pool cannot be
  // had (everything is freed again and the system stays stopped).
  Result Start(const FileSystemCounts* counts);
  // Stops the loader thread, waits for it and frees the pools.
  void Stop();
  bool IsRunning() const { return running_.load(std::memory_order_acquire) != 0; }
  // Wakes the loader thread for one pass; called in every idle step.
  void Kick();

  // Null when no request or no command is free.
  FileRequest* OpenRead(const char* path, uint32_t flags);
  FileRequest* OpenWrite(const char* path, const void* data, uint32_t size, uint32_t flags);
  // Queues a close of the request; 0 for a null request or when no command is free.
  int32_t Close(FileRequest* request);

  int32_t GetFilesInUse();
  int32_t GetFileCapacity() const { return fileCapacity_; }
  int32_t GetRequestsInUse();
  int32_t GetRequestCapacity() const { return requestCapacity_; }
  int32_t GetCommandsInUse();
  int32_t GetCommandCapacity() const { return commandCapacity_; }
  // Recomputes the total and done bytes of the requests in the service list.
  void UpdateProgress();
  int64_t GetTotalBytes() const { return totalBytes_.load(std::memory_order_relaxed); }
  int64_t GetDoneBytes() const { return doneBytes_.load(std::memory_order_relaxed); }

  // One pass of the loader thread: commands, then serving. Public so that a test can run passes
  // on its own thread while the loader thread sleeps.
  void ServicePass();

 private:
  struct Command {
    int32_t kind;  // kOpenRead, kOpenWrite, kClose
    FileRequest* request;
    Command* next;
    Command* previous;
  };
  static constexpr int32_t kOpenRead = 0;
  static constexpr int32_t kOpenWrite = 1;
  static constexpr int32_t kClose = 2;

  static uint32_t ThreadMain(void* self);
  bool AllocatePools(const FileSystemCounts& counts);
  void FreePools();
  // Stops the loader thread and waits for it; the pools stay.
  void StopThread();
  FileRequest* TakeRequest(const char* path, uint32_t flags, int32_t kind, const void* data,
                           uint32_t size);
  Command* TakeCommand();
  void GiveBackCommand(Command* command);
  void GiveBackRequest(FileRequest* request);
  void QueueCommand(Command* command);
  void ProcessCommands();
  void Serve();
  // Attaches a file to the request (again): re-opens a closed one, shares or opens a new one.
  bool AttachFile(FileRequest* request);
  SharedFile* FindSharedFile(const char* path);
  void ReleaseFile(FileRequest* request);
  void InsertByPriority(FileRequest* request);
  void Unlink(FileRequest* request);

  SharedFile* files_ = nullptr;
  SharedFile** freeFiles_ = nullptr;
  FileRequest* requests_ = nullptr;
  FileRequest** freeRequests_ = nullptr;
  Command* commands_ = nullptr;
  Command** freeCommands_ = nullptr;
  int32_t filesInUse_ = 0;
  int32_t requestsInUse_ = 0;
  int32_t commandsInUse_ = 0;
  int32_t fileCapacity_ = 0;
  int32_t requestCapacity_ = 0;
  int32_t commandCapacity_ = 0;
  FileRequest* serviceHead_ = nullptr;
  FileRequest* serviceTail_ = nullptr;
  Command* queueHead_ = nullptr;
  Command* queueTail_ = nullptr;
  std::atomic<int32_t> running_{0};
  uint32_t passBudget_ = kPassBudget;
  std::atomic<int64_t> totalBytes_{0};
  std::atomic<int64_t> doneBytes_{0};
  platform::Thread thread_;
  platform::Event wake_{platform::Event::Mode::kManual, false};
  platform::CriticalSection fileLock_;
  platform::CriticalSection requestLock_;
  platform::CriticalSection commandLock_;
  platform::CriticalSection serviceLock_;
  platform::CriticalSection queueLock_;
};
