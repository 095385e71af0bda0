/*
 * Makes a class's window reachable from other processes through a Unix stream socket whose path
 * RunFilePath builds from the class name and ".window". Open first tries to connect; if someone
 * answers, another live owner holds the class and Open fails, otherwise it removes the old socket
 * file, binds and listens without blocking. The owner calls TakeRaiseRequests once per message
 * pump pass: AcceptPending moves waiting connections into up to kMaxPending slots, and ReadPending
 * reads one message from each and counts those that begin with "raise\n". Other processes only
 * connect, through RemoteWindowExists or RaiseRemoteWindow.
 */
#include "platform/system/WindowBeacon.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/system/RunDirectory.h"

namespace platform {
namespace {

constexpr char kSocketSuffix[] = ".window";
constexpr char kRaiseRequest[] = "raise\n";
constexpr size_t kRaiseRequestLength = sizeof(kRaiseRequest) - 1;
// A connection that has sent nothing after this many polls (one per message pump pass) is
// dropped, so a stuck peer cannot hold a slot.
constexpr int kMaxPollsPerConnection = 120;

bool SocketAddress(const char16_t* className, sockaddr_un* address) {
  const std::string path = RunFilePath(className, kSocketSuffix);
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  // sun_path must also hold the terminating null byte, so a path of sizeof(sun_path) bytes or more
  // is refused, as is an empty one.
  if (path.empty() || path.size() >= sizeof(address->sun_path)) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A connected socket to the class's window in another process, or -1.
int ConnectTo(const char16_t* className) {
  sockaddr_un address;
  if (!SocketAddress(className, &address)) return -1;
  const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socketFd < 0) return -1;
  if (connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(socketFd);
    return -1;
  }
  return socketFd;
}

}  // namespace

std::string WindowBeaconFileName(const char16_t* className) {
  return RunFileName(className, kSocketSuffix);
}

WindowBeacon::~WindowBeacon() { Close(); }

bool WindowBeacon::Open(const char16_t* className) {
  Close();
  sockaddr_un address;
  if (!SocketAddress(className, &address)) return false;
  // The probe must come before the unlink below; removing a path that a live process listens on
  // would cut its window off from new callers.
  const int live = ConnectTo(className);
  if (live >= 0) {
    close(live);
    return false;
  }
  // Nobody answers: a socket file left there belongs to a process that has ended.
  unlink(address.sun_path);
  // Non-blocking, so that accept4 in AcceptPending returns at once when no caller waits and the
  // message pump never stalls.
  const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socketFd < 0) return false;
  if (bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(socketFd, kMaxPending) != 0) {
    close(socketFd);
    return false;
  }
  listener_ = socketFd;
  // Kept so that Close can unlink the socket file; the whole buffer is copied, null terminator
  // included.
  std::memcpy(path_, address.sun_path, sizeof(path_));
  return true;
}

void WindowBeacon::Close() {
  for (int i = 0; i < kMaxPending; ++i) {
    if (pending_[i] >= 0) close(pending_[i]);
    pending_[i] = -1;
  }
  // A beacon that never opened returns here, so it never unlinks a file it did not create.
  if (listener_ < 0) return;
  close(listener_);
  listener_ = -1;
  unlink(path_);
  path_[0] = 0;
}

int WindowBeacon::TakeRaiseRequests() {
  if (listener_ < 0) return 0;
  AcceptPending();
  int raises = 0;
  for (int i = 0; i < kMaxPending; ++i) {
    if (pending_[i] < 0) continue;
    // ReadPending runs first; the poll count grows only while it finds nothing, so a silent peer
    // is closed on its 120th pass.
    if (ReadPending(i, &raises) || ++pendingPolls_[i] >= kMaxPollsPerConnection) {
      close(pending_[i]);
      pending_[i] = -1;
    }
  }
  return raises;
}

void WindowBeacon::AcceptPending() {
  for (;;) {
    // Loops until the queue is empty (EAGAIN) or any other error stops it.
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) return;
    int slot = 0;
    while (slot < kMaxPending && pending_[slot] >= 0) ++slot;
    // With all slots busy the new connection is closed unread and its request is dropped; the loop
    // goes on draining the queue.
    if (slot == kMaxPending) {
      close(connection);
      continue;
    }
    pending_[slot] = connection;
    pendingPolls_[slot] = 0;
  }
}

// Returns true when the connection is finished with (request read, closed or failed).
bool WindowBeacon::ReadPending(int index, int* raises) {
  char request[16];
  const ssize_t length = recv(pending_[index], request, sizeof(request), 0);
  // EAGAIN means nothing has arrived yet, so the slot waits for a later pass; any other error
  // finishes the connection.
  if (length < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
  // One recv decides: a 0-byte read from a peer that closed, or any other message, finishes the
  // connection without a raise.
  if (static_cast<size_t>(length) >= kRaiseRequestLength &&
      std::memcmp(request, kRaiseRequest, kRaiseRequestLength) == 0) {
    ++*raises;
  }
  return true;
}

bool RemoteWindowExists(const char16_t* className) {
  const int socketFd = ConnectTo(className);
  // The owner later sees this closed connection as a 0-byte read and drops it without counting a
  // raise.
  if (socketFd < 0) return false;
  close(socketFd);
  return true;
}

bool RaiseRemoteWindow(const char16_t* className) {
  const int socketFd = ConnectTo(className);
  if (socketFd < 0) return false;
  // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE here; a short send counts as
  // failure.
  const bool sent = send(socketFd, kRaiseRequest, kRaiseRequestLength, MSG_NOSIGNAL) ==
                    static_cast<ssize_t>(kRaiseRequestLength);
  close(socketFd);
  return sent;
}

}  // namespace platform
