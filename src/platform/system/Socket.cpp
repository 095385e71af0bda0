/*
 * Wraps POSIX IPv4 sockets behind the platform calls. Sockets open non-blocking and close-on-exec,
 * and the option, bind and connect helpers turn system results into booleans or enums. The four
 * transfer calls go through a SocketCalls object chosen by Calls, and TransferResult folds their
 * raw byte count and errno into a count, kSocketWouldBlock or kSocketError. A flag set by
 * SetListenFailure makes ListenSocket fail as though its address were taken. Addresses stay in
 * network byte order throughout, and ports are swapped with htons/ntohs at each system boundary.
 */
#include "platform/system/Socket.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// While true, ListenSocket fails with errno EADDRINUSE without calling listen; relaxed ordering
// suffices because the flag guards no other data.
std::atomic<bool> g_listenFails{false};
// Null selects the system's calls; the release store in UseSocketCalls pairs with the acquire load
// in Calls, so a thread that sees the pointer also sees the object fully built.
std::atomic<SocketCalls*> g_standIn{nullptr};

// The system's calls live to the very end of the program (never destroyed): a thread that still
// sends while the static objects go down at exit finds them whole.
SocketCalls& Calls() {
  static SocketCalls* const system = new SocketCalls();
  SocketCalls* standIn = g_standIn.load(std::memory_order_acquire);
  return standIn != nullptr ? *standIn : *system;
}

// The address is already in network order and is stored as given; only the port is swapped, so
// port 80 goes out as the bytes 0x00 0x50.
sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = htons(port);
  return a;
}

// Errors that say nothing about the socket: the call may simply be made again later. A signal
// (a stop and resume of the process, say) interrupts a call; buffers run short for a moment.
bool IsWouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ENOBUFS ||
         error == ENOMEM;
}

bool SetIntOption(SocketHandle socket, int level, int name, int value) {
  return setsockopt(socket, level, name, &value, sizeof(value)) == 0;
}

SocketHandle OpenSocket(int type) {
  // Both flags are given at creation, so no later fcntl is needed and the descriptor never leaks
  // into an exec'd child.
  const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  return fd < 0 ? kInvalidSocket : fd;
}

// A count of 0 passes through unchanged (a closed stream on receive). A negative count reads
// errno, so this must run straight after the system call, before anything else can overwrite
// errno.
int32_t TransferResult(int64_t n) {
  if (n >= 0) return static_cast<int32_t>(n);
  return IsWouldBlock(errno) ? kSocketWouldBlock : kSocketError;
}

}  // namespace

// POSIX sockets need no set-up or tear-down, so start always succeeds and stop does nothing.
bool StartNetworking() { return true; }
void StopNetworking() {}

SocketHandle OpenDatagramSocket() { return OpenSocket(SOCK_DGRAM); }
SocketHandle OpenStreamSocket() { return OpenSocket(SOCK_STREAM); }

void CloseSocket(SocketHandle socket) {
  // kInvalidSocket is skipped, so callers may close a handle whether or not its open succeeded.
  if (socket != kInvalidSocket) ::close(socket);
}

bool SetNonBlocking(SocketHandle socket) {
  const int flags = fcntl(socket, F_GETFL, 0);
  // The current flags are read first so that O_NONBLOCK is added without clearing the others; a
  // failure of either fcntl gives false.
  return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool SetReuseAddress(SocketHandle socket) {
  return SetIntOption(socket, SOL_SOCKET, SO_REUSEADDR, 1);
}

bool SetNoDelay(SocketHandle socket) { return SetIntOption(socket, IPPROTO_TCP, TCP_NODELAY, 1); }

bool SetBroadcast(SocketHandle socket) { return SetIntOption(socket, SOL_SOCKET, SO_BROADCAST, 1); }

BindResult BindSocket(SocketHandle socket, uint32_t address, uint16_t port) {
  const sockaddr_in a = MakeAddress(address, port);
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0) return BindResult::kBound;
  // errno is read directly after bind; any error other than these two becomes kFailed.
  switch (errno) {
    case EADDRINUSE: return BindResult::kAddressInUse;
    case EADDRNOTAVAIL: return BindResult::kAddressNotLocal;
    default: return BindResult::kFailed;
  }
}

bool ListenSocket(SocketHandle socket) {
  // Checked before listen, so the socket stays bound but never listens.
  if (g_listenFails.load(std::memory_order_relaxed)) {
    errno = EADDRINUSE;
    return false;
  }
  return ::listen(socket, SOMAXCONN) == 0;
}

void SetListenFailure(bool fail) { g_listenFails.store(fail, std::memory_order_relaxed); }

SocketHandle AcceptSocket(SocketHandle listener, uint32_t* address, uint16_t* port) {
  sockaddr_in a{};
  socklen_t length = sizeof(a);
  // accept4 adds only close-on-exec, so the accepted socket blocks until SetNonBlocking is called
  // on it. Nothing waiting and a real error both give kInvalidSocket.
  const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&a), &length, SOCK_CLOEXEC);
  if (fd < 0) return kInvalidSocket;
  // Either out pointer may be null when the caller has no use for the peer's address or port.
  if (address != nullptr) *address = a.sin_addr.s_addr;
  if (port != nullptr) *port = ntohs(a.sin_port);
  return fd;
}

ConnectProgress ConnectSocket(SocketHandle socket, uint32_t address, uint16_t port) {
  const sockaddr_in a = MakeAddress(address, port);
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0) {
    return ConnectProgress::kConnected;
  }
  // EINPROGRESS is the usual answer of a non-blocking connect; its outcome must then be read with
  // PollConnect.
  if (errno == EINPROGRESS || errno == EAGAIN || errno == EINTR) return ConnectProgress::kPending;
  return ConnectProgress::kFailed;
}

// A failed connect shows as writable with a pending socket error.
ConnectProgress PollConnect(SocketHandle socket) {
  pollfd p{socket, POLLOUT, 0};
  // A zero timeout makes poll return at once; n is 0 while the connect is still under way.
  const int n = ::poll(&p, 1, 0);
  if (n < 0) return IsWouldBlock(errno) ? ConnectProgress::kPending : ConnectProgress::kFailed;
  if (n == 0) return ConnectProgress::kPending;
  int error = 0;
  socklen_t length = sizeof(error);
  // SO_ERROR is read before revents because a refused connect can also report writable.
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
    return ConnectProgress::kFailed;
  }
  // Error or hang-up flags mean failure even when SO_ERROR reads 0.
  if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return ConnectProgress::kFailed;
  return (p.revents & POLLOUT) != 0 ? ConnectProgress::kConnected : ConnectProgress::kPending;
}

bool GetPeerAddress(SocketHandle socket, uint32_t* address, uint16_t* port) {
  sockaddr_in a{};
  socklen_t length = sizeof(a);
  // Unlike in AcceptSocket, both out pointers are dereferenced, so they must not be null; they are
  // written only on success.
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&a), &length) != 0) return false;
  *address = a.sin_addr.s_addr;
  *port = ntohs(a.sin_port);
  return true;
}

bool GetLocalPort(SocketHandle socket, uint16_t* port) {
  sockaddr_in a{};
  socklen_t length = sizeof(a);
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &length) != 0) return false;
  *port = ntohs(a.sin_port);
  return true;
}

int64_t SocketCalls::Send(SocketHandle socket, const void* data, int32_t size) {
  // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
  return ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
}

int64_t SocketCalls::SendTo(SocketHandle socket, const void* data, int32_t size, uint32_t address,
                            uint16_t port) {
  const sockaddr_in a = MakeAddress(address, port);
  return ::sendto(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&a), sizeof(a));
}

int64_t SocketCalls::Receive(SocketHandle socket, void* buffer, int32_t capacity) {
  return ::recv(socket, buffer, static_cast<size_t>(capacity), 0);
}

int64_t SocketCalls::ReceiveFrom(SocketHandle socket, void* buffer, int32_t capacity,
                                 uint32_t* address, uint16_t* port) {
  sockaddr_in a{};
  socklen_t length = sizeof(a);
  // MSG_TRUNC makes recvfrom return the datagram's full length even when only capacity bytes were
  // copied; ReceiveSocketFrom relies on this to detect a datagram that did not fit.
  const ssize_t n = ::recvfrom(socket, buffer, static_cast<size_t>(capacity), MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&a), &length);
  // Address and port are written only when a datagram arrived.
  if (n >= 0) {
    *address = a.sin_addr.s_addr;
    *port = ntohs(a.sin_port);
  }
  return n;
}

// The pointer is only stored, never deleted: the object must outlive every transfer call made
// while it is installed.
void UseSocketCalls(SocketCalls* calls) { g_standIn.store(calls, std::memory_order_release); }

int32_t SendSocket(SocketHandle socket, const void* data, int32_t size) {
  return TransferResult(Calls().Send(socket, data, size));
}

int32_t SendSocketTo(SocketHandle socket, const void* data, int32_t size, uint32_t address,
                     uint16_t port) {
  return TransferResult(Calls().SendTo(socket, data, size, address, port));
}

int32_t ReceiveSocket(SocketHandle socket, void* buffer, int32_t capacity) {
  return TransferResult(Calls().Receive(socket, buffer, capacity));
}

int32_t ReceiveSocketFrom(SocketHandle socket, void* buffer, int32_t capacity, uint32_t* address,
                          uint16_t* port) {
  const int64_t n = Calls().ReceiveFrom(socket, buffer, capacity, address, port);
  // A 1500-byte datagram into a 512-byte buffer returns 1500 here, so the call reports
  // kSocketError even though the buffer holds the first 512 bytes.
  if (n > capacity) return kSocketError;
  return TransferResult(n);
}

void AddressToText(uint32_t address, char* text16) {
  in_addr a{};
  a.s_addr = address;
  if (inet_ntop(AF_INET, &a, text16, 16) == nullptr) text16[0] = '\0';
}

uint32_t TextToAddress(const char* text) {
  in_addr a{};
  // Null or unparsable text gives all bits set.
  if (text == nullptr || inet_pton(AF_INET, text, &a) != 1) return 0xFFFFFFFFu;
  return a.s_addr;
}

void GetHostName(char* name, int32_t capacity) {
  if (capacity <= 0) return;
  char full[256] = {};
  // The buffer is zero-filled and passed one byte short, so the name stays terminated even when
  // gethostname truncates it without a terminator.
  if (::gethostname(full, sizeof(full) - 1) != 0) full[0] = '\0';
  // With capacity 8 and the host name "arcade-cabinet", this copies "arcade-" and the next line
  // terminates it.
  std::strncpy(name, full, static_cast<size_t>(capacity - 1));
  name[capacity - 1] = '\0';
}

}  // namespace platform
