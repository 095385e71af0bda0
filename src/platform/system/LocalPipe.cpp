/*
 * Carries byte streams between processes of one user over Unix domain stream sockets whose files
 * lie in the run directory, each named from a pipe name through PipeBaseName and LocalPipePath.
 * LocalPipeServer binds and listens on such a file, and Accept returns a client socket whose peer
 * has passed the same-user check; LocalPipe either connects with Open or takes over an accepted
 * socket with Adopt. LocalPipe guards its descriptor with a shared mutex: Read and Write hold it
 * shared, so they may run on two threads at once, while Open, Adopt and Close hold it exclusively
 * and so wait for them.
 */
#include "platform/system/LocalPipe.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "platform/system/FdWait.h"
#include "platform/system/RunDirectory.h"

namespace platform {
namespace {

// The part after the last backslash, kept only when it is a plain name.
std::string PipeBaseName(const char* pipeName) {
  if (pipeName == nullptr) return {};
  const char* base = std::strrchr(pipeName, '\\');
  base = base != nullptr ? base + 1 : pipeName;
  std::string name;
  // Only letters, digits, '-' and '_' pass, so "\\.\pipe\svc_1" gives "svc_1" while "a.b" or "x/y"
  // gives "" and no dot or slash reaches the path.
  for (const char* c = base; *c != 0; ++c) {
    const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                       (*c >= '0' && *c <= '9') || *c == '-' || *c == '_';
    if (!plain) return {};
    name += *c;
  }
  return name;
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  // A path as long as sun_path leaves no room for the terminating NUL, which the memcpy below
  // copies too, so it is refused.
  if (path.size() >= sizeof(address->sun_path)) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The other end must run as our user: a pipe in a private directory could still be reached
// through a descriptor passed on, so the credentials are checked on every connection.
bool PeerIsOurUser(int fd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  // A failed credential query counts as another user.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == getuid();
}

}  // namespace

std::string LocalPipeFileName(const char* pipeName) {
  const std::string base = PipeBaseName(pipeName);
  return base.empty() ? std::string() : base + ".pipe";
}

std::string LocalPipePath(const char* pipeName) {
  const std::string file = LocalPipeFileName(pipeName);
  if (file.empty()) return {};
  const std::string directory = RunDirectory();
  if (directory.empty()) return {};
  return directory + "/" + file;
}

LocalPipe::~LocalPipe() { Close(); }

bool LocalPipe::Open(const char* pipeName) {
  std::unique_lock<std::shared_mutex> hold(lock_);
  // Any earlier connection is closed first, under the same exclusive hold.
  CloseLocked();
  sockaddr_un address;
  if (!FillAddress(LocalPipePath(pipeName), &address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      !PeerIsOurUser(fd)) {
    ::close(fd);
    return false;
  }
  // fd_ is atomic so IsOpen can read it without taking lock_.
  fd_.store(fd, std::memory_order_release);
  return true;
}

void LocalPipe::Adopt(int fd) {
  std::unique_lock<std::shared_mutex> hold(lock_);
  CloseLocked();
  fd_.store(fd, std::memory_order_release);
}

void LocalPipe::Close() {
  std::unique_lock<std::shared_mutex> hold(lock_);
  CloseLocked();
}

void LocalPipe::CloseLocked() {
  // The exchange hands the descriptor to exactly one closer; a second Close finds -1.
  const int fd = fd_.exchange(-1, std::memory_order_acq_rel);
  if (fd >= 0) ::close(fd);
}

bool LocalPipe::Write(const uint8_t* data, int length) {
  std::shared_lock<std::shared_mutex> hold(lock_);
  const int fd = fd_.load(std::memory_order_acquire);
  if (fd < 0 || length < 0) return false;
  return WriteAll(fd, data, length, true);
}

int LocalPipe::Read(uint8_t* buffer, int capacity, uint32_t timeoutMs) {
  std::shared_lock<std::shared_mutex> hold(lock_);
  const int fd = fd_.load(std::memory_order_acquire);
  if (fd < 0) return -1;
  pollfd watch{fd, POLLIN, 0};
  const int ready = poll(&watch, 1, static_cast<int>(timeoutMs));
  if (ready == 0) return 0;
  // An interrupted wait reads as a time-out, so the caller sees 0 and can simply call again.
  if (ready < 0) return errno == EINTR ? 0 : -1;
  // MSG_DONTWAIT keeps a readiness report without data from blocking while the shared hold is
  // kept; recv returning 0 means the peer closed.
  const ssize_t got = recv(fd, buffer, static_cast<size_t>(capacity), MSG_DONTWAIT);
  if (got > 0) return static_cast<int>(got);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  return -1;  // closed by the other side, or broken
}

LocalPipeServer::~LocalPipeServer() { Close(); }

bool LocalPipeServer::Listen(const char* pipeName, std::string* why) {
  // Closing first also unlinks the socket file of an earlier Listen.
  Close();
  path_ = LocalPipePath(pipeName);
  const auto fail = [&](const std::string& reason) {
    if (why != nullptr) *why = reason;
    Close();
    return false;
  };
  if (path_.empty()) return fail("no pipe name or no run folder");
  sockaddr_un address;
  if (!FillAddress(path_, &address)) {
    return fail("its path is " + std::to_string(path_.size()) +
                " bytes long, more than a socket path holds (" +
                std::to_string(sizeof(address.sun_path) - 1) + ")");
  }
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return fail(std::strerror(errno));
  ::unlink(path_.c_str());
  if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(fd_, 4) != 0) {
    return fail(std::strerror(errno));
  }
  return true;
}

int LocalPipeServer::Accept(uint32_t timeoutMs) {
  if (fd_ < 0) return -1;
  pollfd watch{fd_, POLLIN, 0};
  // A time-out and a poll error both give -1, like a refused peer.
  if (poll(&watch, 1, static_cast<int>(timeoutMs)) <= 0) return -1;
  const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return -1;
  if (!PeerIsOurUser(client)) {
    ::close(client);
    return -1;
  }
  return client;
}

void LocalPipeServer::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
  }
  path_.clear();
}

}  // namespace platform
