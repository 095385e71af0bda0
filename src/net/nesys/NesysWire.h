#pragma once
// The messages between the game and the network service process: request kinds, reply tags,
// event codes, the fixed records inside replies and the byte orders of the pipe protocol.
// Headers are two little-endian words; integers inside request payloads are big-endian, those
// inside replies as each record says.
#include <cstddef>
#include <cstdint>

#include "core/ByteOrder.h"

namespace nesys {

// The pipe's name; the platform maps it to a socket in the private run directory.
constexpr char kPipeName[] = "\\\\.\\pipe\\nesystest";
constexpr char kLibraryVersion[] = "1.16 2008/05/22";

constexpr int32_t kHeaderSize = 8;
// Replies above this size are refused: the largest real one, a download list of a few hundred
// entries, stays far below it.
constexpr uint32_t kMaxReplySize = 4u * 1024u * 1024u;

enum RequestKind : uint32_t {
  kRequestStart = 1,
  kRequestGameMode = 2,
  kRequestAttractMode = 3,
  kRequestRefused = 5,
  kRequestCardLoad = 6,
  kRequestCardCreate = 7,
  kRequestCardSaveResult = 8,
  kRequestCardTransfer = 9,
  kRequestCardValue = 11,
  kRequestRanking = 14,
  kRequestGlobalAddress = 16,
  kRequestTerminate = 17,
  kRequestRt = 18,
  kRequestNetworkConfig = 19,
  kRequestServiceVersion = 20,
  kRequestClose = 22,
};

// Event codes reported to the adapter.
enum Event : int32_t {
  kEventSessionFull = 1,
  kEventSession = 2,
  kEventStartEntries = 3,
  kEventServiceError = 4,
  kEventSessionRefused = 5,
  kEventReady = 6,
  kEventCardLoaded = 7,
  kEventCardCreated = 8,
  kEventCardResultSaved = 9,
  kEventCardTransferred = 10,
  kEventCardValue = 11,
  kEventTr = 12,
  kEventIr = 13,
  kEventServiceVersion = 14,
  kEventRankingList = 15,
  kEventIn = 16,
  kEventGlobalAddress = 17,
  kEventRt = 18,
  kEventMessage = 19,
  kEventNetworkConfig = 20,
  kEventTerminated = 21,
  kEventDownloadList = 22,
  kEventLl = 23,
  kEventUl = 24,
  kEventClientError = 255,
};

// A reply tag: four characters read as a little-endian word ("-c.." is 0x2E2E632D).
constexpr uint32_t Tag(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// What a reply carries, which decides how its body is stored.
enum class ReplyBody {
  kStatus,         // status, value 1, value 2, text
  kNone,           // not read
  kError,          // error text
  kStatusText,     // status word then a text ("pi..", "-l..")
  kMessage,        // message text
  kDownloadList,   // count, a byte, entries
  kStatusData,     // status word then a record ("cn..", "rt..")
  kInList,         // count then 72-byte entries
  kStart,          // the start reply
  kLocation,       // a location record
  kVersion,        // 32-byte version text
};

enum class OnlineChange { kUnchanged, kOnline, kOffline };

struct ReplyRule {
  uint32_t tag;
  ReplyBody body;
  OnlineChange online;
  int32_t event;
};

// The 24 replies the client accepts; null for any other tag.
const ReplyRule* FindReplyRule(uint32_t tag);

#pragma pack(push, 1)
struct LocationRecord {
  int32_t locationId;
  char name[31];
  char address[33];
  char third[32];
  uint8_t unread[4];
};
static_assert(sizeof(LocationRecord) == 104);
static_assert(offsetof(LocationRecord, name) == 4);
static_assert(offsetof(LocationRecord, address) == 35);
static_assert(offsetof(LocationRecord, third) == 68);

struct StartEntry {
  int32_t numberA;
  int32_t numberB;
  char path[1024];
};
static_assert(sizeof(StartEntry) == 1032);

struct DownloadEntry {
  int32_t numberA;
  int32_t timeStamp;  // seconds since 1 January 1970
  char path[1024];
  char name[1024];
};
static_assert(sizeof(DownloadEntry) == 2056);
static_assert(offsetof(DownloadEntry, name) == 1032);

// A dotted IPv4 text in the first 16 bytes; the rest is not read.
struct AddressField {
  char text[16];
  uint8_t unread[16];
};
static_assert(sizeof(AddressField) == 32);

struct NetworkConfigData {
  int32_t first;
  AddressField gateway;
  AddressField ipAddress;
  AddressField subnetMask;
  AddressField dhcpServer;
  AddressField dnsServer;
  char mac[32];
};
static_assert(sizeof(NetworkConfigData) == 196);
static_assert(offsetof(NetworkConfigData, ipAddress) == 36);
static_assert(offsetof(NetworkConfigData, mac) == 164);

struct RtData {
  int32_t number1;
  int32_t number2;
  AddressField addressA;
  AddressField addressB;
  int32_t number3;
  int32_t number4;
};
static_assert(sizeof(RtData) == 80);
static_assert(offsetof(RtData, number3) == 72);
#pragma pack(pop)

constexpr int32_t kInEntrySize = 72;
constexpr int32_t kVersionTextSize = 32;

}  // namespace nesys
