/*
 * Drives a JVS card reader as a bus device. Each frame QueueCommands queues an input read and an
 * output write, then advances one step of a request machine that turns the game's request into
 * reader commands and status checks. The game fills game_; SyncRequest copies a new request into
 * link_ while the machine is idle and copies the results back once link_.step returns to 0.
 * OnReply parses each reply into link_ for the next Step.
 */
#include "arcade/jvs/JvsCardReaderDevice.h"

#include <cstring>

#include "arcade/jvs/JvsManager.h"

namespace {

constexpr uint8_t kReadInput = 0x26;
constexpr uint8_t kWriteOutput = 0x32;
constexpr uint8_t kReaderStatus = 0x6D;
constexpr uint8_t kReaderAbort = 0x6E;
constexpr uint8_t kFirstVendorCommand = 0x6A;
constexpr uint8_t kLastVendorCommand = 0x77;
constexpr uint8_t kStatusTooManyRetries = 253;
constexpr uint8_t kStatusFailed = 255;
constexpr uint8_t kStepAbort = 255;
constexpr int kMaxStatusRetries = 9;

// The first step of the request machine after its opening status check, by kind 1-7.
constexpr uint8_t kFirstWaitStep[8] = {0, 16, 19, 22, 25, 27, 29, 32};

// Shared by every card reader: the failed status checks of the request being worked off.
int retries = 0;

bool IsFailureStatus(uint8_t status) { return status == 254 || status == 255; }

}  // namespace

JvsCardReaderDevice::JvsCardReaderDevice() = default;

int JvsCardReaderDevice::GetRetries() { return retries; }

void JvsCardReaderDevice::QueueCommands() {
  ClearQueue();
  // input_ takes the value received by the previous frame's read before the next read is queued.
  input_ = receivedInput_;
  const uint8_t readInput[2] = {kReadInput, 0x01};
  // When a command does not fit in the queue, the rest of the frame's work is skipped.
  if (!Queue(readInput, 2)) return;
  outputSent_ = outputWanted_;
  const uint8_t writeOutput[3] = {kWriteOutput, 0x01, outputSent_};
  if (!Queue(writeOutput, 3)) return;
  if (!Step() || game_.step == 0) return;
  // SyncRequest clears game_.kind when it copies the results back; that ends the request and
  // resets its timer.
  if (game_.kind == 0) {
    game_.step = 0;
    busyTime_ = 0.0f;
    return;
  }
  busyTime_ += JvsManager::GetFrameTime();
  // The time adds up the frames the request is in progress; past the limit the game's status is
  // set to failed.
  if (busyTime_ > kRequestTimeLimit) game_.status = kStatusFailed;
}

void JvsCardReaderDevice::SyncRequest() {
  game_.status = link_.status;
  // While the link side is still working, only the status is passed back.
  if (link_.step != 0) return;
  if (game_.step == 0) {
    // Kinds outside 1-7 are ignored and remain in game_.kind.
    if (game_.kind == 0 || game_.kind > 7) return;
    const uint8_t kind = game_.kind;
    if (kind != 1) {
      // Kind 1 takes no key. Other kinds copy only the selected key, and indexes 6 and up fall
      // back to key 0.
      link_.keyIndex = game_.keyIndex < 6 ? game_.keyIndex : 0;
      std::memcpy(link_.keys[link_.keyIndex], game_.keys[link_.keyIndex], 4);
    }
    if (kind == 3 || kind == 4 || kind == 6 || kind == 7) link_.parameter = game_.parameter;
    if (kind == 4 || kind == 7) std::memcpy(link_.data, game_.data, sizeof link_.data);
    link_.kind = kind;
    // game_.step records the kind under way so its results can be copied back when link_.step
    // returns to 0.
    game_.step = kind;
    return;
  }
  // Only kinds 1, 2, 3 and 6 bring data back; kinds 4, 5 and 7 end with the status alone.
  switch (game_.step) {
    case 1:
      game_.result = link_.result;
      std::memcpy(game_.KeyArea(0), link_.KeyArea(0), 8);
      break;
    case 2: std::memcpy(game_.KeyArea(2), link_.KeyArea(2), 16); break;
    case 3: std::memcpy(game_.data, link_.data, 144); break;
    case 6: std::memcpy(game_.data, link_.data, 128); break;
    default: break;
  }
  game_.kind = 0;
}

bool JvsCardReaderDevice::Send(uint8_t code) { return Queue(&code, 1); }

bool JvsCardReaderDevice::SendStatusCheck() { return Send(kReaderStatus); }

// A vendor command carrying the selected key, then `extra` of: the parameter and `tail`.
bool JvsCardReaderDevice::SendKeyed(uint8_t code, int extra, const uint8_t* tail, int tailLength) {
  // Room for the code, a four-byte key, the parameter and the 144-byte tail of the longest
  // command.
  uint8_t command[1 + 4 + 1 + 144];
  int length = 0;
  command[length++] = code;
  std::memcpy(command + length, link_.keys[link_.keyIndex < 6 ? link_.keyIndex : 0], 4);
  length += 4;
  if (extra > 0) command[length++] = link_.parameter;
  if (tail != nullptr) {
    std::memcpy(command + length, tail, static_cast<size_t>(tailLength));
    length += tailLength;
  }
  // Each keyed command is followed by a status check, so the next Step sees the reader's answer.
  return Queue(command, length) && SendStatusCheck();
}

bool JvsCardReaderDevice::Step() {
  SyncRequest();
  const uint8_t status = link_.status;
  uint8_t& step = link_.step;
  switch (step) {
    case 0:
      // A new kind starts the machine, and clearing link_.kind keeps it from starting again.
      step = link_.kind;
      link_.kind = 0;
      return true;
    case 1: case 2: case 3: case 4: case 5: case 6: case 7:
      if (!SendStatusCheck()) return false;
      // Each kind first checks the status, then waits at its own step for the reader to report 0:
      // kind 2 goes to step 19.
      step = kFirstWaitStep[step];
      retries = 0;
      return true;
    case 16: case 19: case 22: case 25: case 27: case 29: case 32:
      // A busy reader is aborted and checked again. The 11th failed check of a request ends it
      // with the too-many-retries status.
      if (status != 0) {
        if (retries > kMaxStatusRetries) {
          link_.status = kStatusTooManyRetries;
          step = kStepAbort;
          return true;
        }
        ++retries;
        return Send(kReaderAbort) && SendStatusCheck();
      }
      switch (step) {
        case 16: {
          const uint8_t start[2] = {0x6F, 0x00};
          if (!Queue(start, 2) || !SendStatusCheck()) return false;
          step = 17;
          return true;
        }
        case 19: step = 20; return SendKeyed(0x71, 0, nullptr, 0);
        case 22: step = 23; return SendKeyed(0x74, 1, nullptr, 0);
        case 25: step = 26; return SendKeyed(0x76, 1, link_.data, 144);
        case 27: step = 28; return SendKeyed(0x73, 0, nullptr, 0);
        case 29: step = 30; return SendKeyed(0x6A, 1, nullptr, 0);
        default: step = 33; return SendKeyed(0x6C, 1, link_.data, 128);
      }
    case 17: case 20: case 23: case 26: case 28:
      // The reader is checked again at each step until it reports 0; only kStatusFailed aborts
      // here.
      if (status != 0) {
        if (status == kStatusFailed) {
          step = kStepAbort;
          return true;
        }
        return SendStatusCheck();
      }
      switch (step) {
        case 17: step = 18; return Send(0x77);
        case 20: step = 21; return Send(0x72);
        case 23: step = 24; return Send(0x75);
        // Steps 26 and 28 have no reply to read, so the request ends.
        default: step = 0; return true;
      }
    // Here both 254 and 255 abort, unlike the wait steps above.
    case 30: case 33:
      if (status == 0) {
        if (step == 33) {
          step = 0;
          return true;
        }
        // Kind 6 then asks for its data with a further command, while kind 7 ends at step 33.
        step = 31;
        return Send(0x6B);
      }
      if (IsFailureStatus(status)) {
        step = kStepAbort;
        return true;
      }
      return SendStatusCheck();
    // The reader's abort command is sent and the machine returns to idle; the ending status stays
    // in link_.status until the next status reply.
    case kStepAbort:
      step = 0;
      return Send(kReaderAbort);
    default:
      // Steps 18, 21, 24 and 31 only await their reply, and the next Step ends the request.
      step = 0;
      return true;
  }
}

int JvsCardReaderDevice::CopyReply(uint8_t* target, int count, const uint8_t* reply, int remaining) {
  // The reply is the report byte followed by count data bytes, so a shorter reply gives -1.
  if (remaining < 1 + count) return -1;
  std::memcpy(target, reply + 1, static_cast<size_t>(count));
  return 1 + count;
}

// Replies of the reader's vendor commands: the bytes used, -1 for a failed report or a short
// reply, 0 for a command that is not the reader's.
int JvsCardReaderDevice::ParseVendorReply(uint8_t code, const uint8_t* reply, int remaining) {
  if (code < kFirstVendorCommand || code > kLastVendorCommand) return 0;
  // Every reply to a reader command must begin with a normal report.
  if (remaining < 1 || reply[0] != kJvsReportNormal) return -1;
  switch (code) {
    case kReaderStatus:
      if (remaining < 2) return -1;
      link_.status = reply[1];
      return 2;
    case 0x77:
      if (remaining < 10) return -1;
      link_.result = reply[1];
      std::memcpy(link_.KeyArea(0), reply + 2, 8);
      return 10;
    case 0x70: return CopyReply(link_.keys[0], 4, reply, remaining);
    case 0x72: return CopyReply(link_.KeyArea(2), 16, reply, remaining);
    case 0x75: return CopyReply(link_.data, 144, reply, remaining);
    case 0x6B: return CopyReply(link_.data, 128, reply, remaining);
    // Other reader commands carry only the report byte.
    default: return 1;
  }
}

int JvsCardReaderDevice::OnReply(int node, const uint8_t* command, const uint8_t* reply, int remaining) {
  if (node != node_ || remaining < 1) return -1;
  const uint8_t code = command[0];
  if (code == kReadInput || code == kWriteOutput) {
    // A bad report on a read or write sets the bus error but still uses one byte.
    if (reply[0] != kJvsReportNormal) {
      JvsManager::SetStatusCode(kJvsErrReport);
      return 1;
    }
    if (code == kWriteOutput) return 1;
    if (remaining < 2) {
      JvsManager::SetStatusCode(kJvsErrReport);
      // A short input reply uses all that is left.
      return remaining;
    }
    receivedInput_ = reply[1];
    return 2;
  }
  const int used = ParseVendorReply(code, reply, remaining);
  if (used > 0) return used;
  // A failed vendor reply still uses its report byte, while a command that is not the reader's
  // gives -1.
  return used < 0 ? 1 : -1;
}
