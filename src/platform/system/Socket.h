#pragma once
// Non-blocking IPv4 sockets for the LAN transport. Addresses are 32-bit values in network byte
// order (the bytes in transmission order), ports are host-order numbers. No call ever waits:
// would-block is reported as its own result, never as an error.
#include <cstdint>

namespace platform {

using SocketHandle = int32_t;
constexpr SocketHandle kInvalidSocket = -1;

// Results of the transfer calls besides a byte count.
constexpr int32_t kSocketWouldBlock = -2;
constexpr int32_t kSocketError = -1;

// Connection progress of a stream socket.
enum class ConnectProgress : int32_t { kFailed = -1, kPending = 0, kConnected = 1 };

// The network stack; it always starts here. Kept as a pair so start-up and shut-down read as
// they do on systems that need it.
bool StartNetworking();
void StopNetworking();

// Fresh non-blocking sockets; kInvalidSocket on failure.
SocketHandle OpenDatagramSocket();
SocketHandle OpenStreamSocket();
void CloseSocket(SocketHandle socket);
// Makes an accepted socket non-blocking.
bool SetNonBlocking(SocketHandle socket);
bool SetReuseAddress(SocketHandle socket);
bool SetNoDelay(SocketHandle socket);
bool SetBroadcast(SocketHandle socket);

// Why a bind failed, so that an operator can be told what to change: the port is taken on that
// address, or the address is none of this machine's.
enum class BindResult : int32_t { kBound = 0, kAddressInUse, kAddressNotLocal, kFailed };
BindResult BindSocket(SocketHandle socket, uint32_t address, uint16_t port);
bool ListenSocket(SocketHandle socket);
// Test hook: while set, every listen fails as it does when another socket started listening on
// the same address and port between this socket's bind and its listen (a race no test can time).
void SetListenFailure(bool fail);
// An accepted connection, or kInvalidSocket when none is waiting (or on error).
SocketHandle AcceptSocket(SocketHandle listener, uint32_t* address, uint16_t* port);
// Starts a connection; kPending while it is under way, kFailed when it cannot start.
ConnectProgress ConnectSocket(SocketHandle socket, uint32_t address, uint16_t port);
// Zero-timeout check of a connect in progress.
ConnectProgress PollConnect(SocketHandle socket);
bool GetPeerAddress(SocketHandle socket, uint32_t* address, uint16_t* port);
bool GetLocalPort(SocketHandle socket, uint16_t* port);

// Byte counts, kSocketWouldBlock or kSocketError; a stream receive of 0 means closed. Sends
// never raise a signal when the other side has gone. A call the system could not do at that
// moment (would block, interrupted by a signal, out of buffers) is kSocketWouldBlock: the socket
// is fine and the same call may be made again later; kSocketError means the socket failed.
int32_t SendSocket(SocketHandle socket, const void* data, int32_t size);
int32_t SendSocketTo(SocketHandle socket, const void* data, int32_t size, uint32_t address,
                     uint16_t port);
int32_t ReceiveSocket(SocketHandle socket, void* buffer, int32_t capacity);
// A datagram that did not fit the buffer counts as an error.
int32_t ReceiveSocketFrom(SocketHandle socket, void* buffer, int32_t capacity, uint32_t* address,
                          uint16_t* port);

// The system calls that move bytes, through which the transfer calls above go. A test may put a
// stand-in in their place that answers as the system does (a byte count, or -1 with errno set):
// a send that takes part of its bytes or none (EAGAIN), a call interrupted by a signal (EINTR),
// a receive that returns part of what came, a socket that fails. This base passes every call to
// the system; a stand-in overrides what it changes.
class SocketCalls {
 public:
  virtual ~SocketCalls() = default;
  virtual int64_t Send(SocketHandle socket, const void* data, int32_t size);
  virtual int64_t SendTo(SocketHandle socket, const void* data, int32_t size, uint32_t address,
                         uint16_t port);
  virtual int64_t Receive(SocketHandle socket, void* buffer, int32_t capacity);
  // The datagram's whole length, also when it was longer than the buffer (its rest is lost).
  virtual int64_t ReceiveFrom(SocketHandle socket, void* buffer, int32_t capacity,
                              uint32_t* address, uint16_t* port);
};
// Test hook: the calls of every socket from now on, for all threads; null puts the system's back.
void UseSocketCalls(SocketCalls* calls);

// Dotted text of an address into 16 characters; the text parser gives 0xFFFFFFFF for an empty
// or malformed text.
void AddressToText(uint32_t address, char* text16);
uint32_t TextToAddress(const char* text);
// The computer's name, at most capacity - 1 characters and a terminator.
void GetHostName(char* name, int32_t capacity);

}  // namespace platform
