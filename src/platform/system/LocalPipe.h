#pragma once
// A local pipe between two processes of one user, standing in for a Win32 named pipe: a Unix
// domain stream socket in the private run directory. The name "\\.\pipe\NAME" becomes the file
// "NAME.pipe" there. Connections are accepted only from processes of the same user.
#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <string>

namespace platform {

// The socket file's name for a pipe name ("\\.\pipe\NAME" or plain "NAME"): "NAME.pipe"; empty
// when the name holds no usable part.
std::string LocalPipeFileName(const char* pipeName);
// The socket path for a pipe name, in the run directory; empty when the name holds no usable
// part or the run directory cannot be had.
std::string LocalPipePath(const char* pipeName);

class LocalPipe {
 public:
  LocalPipe() = default;
  ~LocalPipe();
  LocalPipe(const LocalPipe&) = delete;
  LocalPipe& operator=(const LocalPipe&) = delete;

  // Connects to the pipe's server; false when none listens or its peer is another user.
  // An open pipe is closed first.
  bool Open(const char* pipeName);
  // Takes over a connected socket (the server side of an accepted connection).
  void Adopt(int fd);
  void Close();
  bool IsOpen() const { return fd_.load(std::memory_order_acquire) >= 0; }

  // Writes every byte; false when the pipe is closed or broken.
  bool Write(const uint8_t* data, int length);
  // Waits up to timeoutMs for data and reads at most capacity bytes: the count, 0 on time-out,
  // -1 when the pipe is closed or the other side has gone. Reading and writing may happen on
  // two threads at once; Open and Close wait for a read in progress to return.
  int Read(uint8_t* buffer, int capacity, uint32_t timeoutMs);

 private:
  void CloseLocked();

  std::shared_mutex lock_;
  std::atomic<int> fd_{-1};
};

// The listening end, used by the simulated service.
class LocalPipeServer {
 public:
  LocalPipeServer() = default;
  ~LocalPipeServer();
  LocalPipeServer(const LocalPipeServer&) = delete;
  LocalPipeServer& operator=(const LocalPipeServer&) = delete;

  // Creates the pipe (replacing a stale file of the same name); false on failure, with the
  // reason in *why when it is not null (the pipe's path is not in it: its caller names the pipe).
  bool Listen(const char* pipeName, std::string* why = nullptr);
  // Waits up to timeoutMs for a client of the same user; the accepted socket, or -1.
  int Accept(uint32_t timeoutMs);
  void Close();
  bool IsListening() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace platform
