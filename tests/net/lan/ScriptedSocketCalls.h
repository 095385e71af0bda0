#pragma once
// A socket stand-in for the LAN tests: the sends and receives of stream sockets (and the
// datagram receives, when asked) follow a script of answers, one answer a call, as a machine
// under load may give them: take only some of the bytes, refuse (EAGAIN), be interrupted
// (EINTR), fail. A call the script does not cover goes to the system. Installed for the life of
// the object. The script answers only the thread that made the stand-in (the test's, which runs
// the frames): the calls of other threads (the stall keep-alive's watcher) go to the system, so
// that which thread calls first never decides which answer it gets. While refusing, every
// stream send the script does not cover would block.
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/system/Socket.h"

namespace lantest {

// One answer: at most `bytes` bytes moved through the system's call, or, with an error number,
// -1 with errno set to it and nothing moved.
struct SocketAnswer {
  int32_t bytes = 0;
  int error = 0;
};

inline SocketAnswer Take(int32_t bytes) { return SocketAnswer{bytes, 0}; }
inline SocketAnswer Fail(int error) { return SocketAnswer{0, error}; }

class ScriptedSocketCalls : public platform::SocketCalls {
 public:
  ScriptedSocketCalls() { platform::UseSocketCalls(this); }
  ~ScriptedSocketCalls() override { platform::UseSocketCalls(nullptr); }
  ScriptedSocketCalls(const ScriptedSocketCalls&) = delete;
  ScriptedSocketCalls& operator=(const ScriptedSocketCalls&) = delete;

  void ScriptSends(const std::vector<SocketAnswer>& answers) { Append(&sends_, answers); }
  void ScriptReceives(const std::vector<SocketAnswer>& answers) { Append(&receives_, answers); }
  void ScriptDatagramReceives(const std::vector<SocketAnswer>& answers) {
    Append(&datagramReceives_, answers);
  }
  void RefuseSends(bool refuse) {
    std::lock_guard<std::mutex> hold(lock_);
    refuseSends_ = refuse;
  }
  // The scripted answers not yet given.
  size_t SendsLeft() {
    std::lock_guard<std::mutex> hold(lock_);
    return sends_.size();
  }
  size_t ReceivesLeft() {
    std::lock_guard<std::mutex> hold(lock_);
    return receives_.size();
  }

  int64_t Send(platform::SocketHandle socket, const void* data, int32_t size) override {
    SocketAnswer answer;
    if (!IsScriptedStream(socket)) return SocketCalls::Send(socket, data, size);
    if (!Next(&sends_, &answer)) {
      if (!Refusing()) return SocketCalls::Send(socket, data, size);
      answer = Fail(EAGAIN);
    }
    if (answer.error != 0) return Refuse(answer.error);
    return SocketCalls::Send(socket, data, std::min(size, answer.bytes));
  }

  int64_t Receive(platform::SocketHandle socket, void* buffer, int32_t capacity) override {
    SocketAnswer answer;
    if (!IsScriptedStream(socket) || !Next(&receives_, &answer)) {
      return SocketCalls::Receive(socket, buffer, capacity);
    }
    if (answer.error != 0) return Refuse(answer.error);
    return SocketCalls::Receive(socket, buffer, std::min(capacity, answer.bytes));
  }

  int64_t ReceiveFrom(platform::SocketHandle socket, void* buffer, int32_t capacity,
                      uint32_t* address, uint16_t* port) override {
    SocketAnswer answer;
    if (std::this_thread::get_id() != owner_ || !Next(&datagramReceives_, &answer) ||
        answer.error == 0) {
      return SocketCalls::ReceiveFrom(socket, buffer, capacity, address, port);
    }
    return Refuse(answer.error);
  }

 private:
  bool IsScriptedStream(platform::SocketHandle socket) const {
    if (std::this_thread::get_id() != owner_) return false;
    int type = 0;
    socklen_t length = sizeof(type);
    return getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
  }
  static int64_t Refuse(int error) {
    errno = error;
    return -1;
  }
  bool Refusing() {
    std::lock_guard<std::mutex> hold(lock_);
    return refuseSends_;
  }
  void Append(std::deque<SocketAnswer>* script, const std::vector<SocketAnswer>& answers) {
    std::lock_guard<std::mutex> hold(lock_);
    script->insert(script->end(), answers.begin(), answers.end());
  }
  bool Next(std::deque<SocketAnswer>* script, SocketAnswer* answer) {
    std::lock_guard<std::mutex> hold(lock_);
    if (script->empty()) return false;
    *answer = script->front();
    script->pop_front();
    return true;
  }

  const std::thread::id owner_ = std::this_thread::get_id();
  std::mutex lock_;
  std::deque<SocketAnswer> sends_;
  std::deque<SocketAnswer> receives_;
  std::deque<SocketAnswer> datagramReceives_;
  bool refuseSends_ = false;
};

}  // namespace lantest
