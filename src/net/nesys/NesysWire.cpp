#include "net/nesys/NesysWire.h"

namespace nesys {
namespace {

constexpr ReplyRule kReplyRules[] = {
    {Tag("-c.."), ReplyBody::kStatus, OnlineChange::kUnchanged, kEventCardLoaded},
    {Tag("-d.."), ReplyBody::kStatus, OnlineChange::kUnchanged, kEventCardValue},
    {Tag("-i.."), ReplyBody::kStatus, OnlineChange::kUnchanged, kEventCardCreated},
    {Tag("-o.."), ReplyBody::kStatus, OnlineChange::kUnchanged, kEventCardTransferred},
    {Tag("-u.."), ReplyBody::kStatus, OnlineChange::kUnchanged, kEventCardResultSaved},
    {Tag("ir.."), ReplyBody::kStatus, OnlineChange::kUnchanged, kEventIr},
    {Tag("tr.."), ReplyBody::kStatus, OnlineChange::kUnchanged, kEventTr},
    {Tag("id.."), ReplyBody::kNone, OnlineChange::kOffline, kEventTerminated},
    {Tag("-e.."), ReplyBody::kError, OnlineChange::kOffline, kEventSessionRefused},
    {Tag("-a?."), ReplyBody::kError, OnlineChange::kOffline, kEventServiceError},
    {Tag("-e?."), ReplyBody::kError, OnlineChange::kOffline, kEventServiceError},
    {Tag("pi.."), ReplyBody::kStatusText, OnlineChange::kUnchanged, kEventGlobalAddress},
    {Tag("-l.."), ReplyBody::kStatusText, OnlineChange::kUnchanged, kEventRankingList},
    {Tag("ll.."), ReplyBody::kNone, OnlineChange::kOffline, kEventLl},
    {Tag("ul.."), ReplyBody::kNone, OnlineChange::kUnchanged, kEventUl},
    {Tag("-m.."), ReplyBody::kMessage, OnlineChange::kUnchanged, kEventMessage},
    {Tag("-n.."), ReplyBody::kDownloadList, OnlineChange::kUnchanged, kEventDownloadList},
    {Tag("cn.."), ReplyBody::kStatusData, OnlineChange::kUnchanged, kEventNetworkConfig},
    {Tag("in.."), ReplyBody::kInList, OnlineChange::kUnchanged, kEventIn},
    {Tag("-r.."), ReplyBody::kNone, OnlineChange::kUnchanged, kEventReady},
    {Tag("-s.."), ReplyBody::kStart, OnlineChange::kOnline, kEventSessionFull},
    {Tag("-t.."), ReplyBody::kLocation, OnlineChange::kOnline, kEventSession},
    {Tag("rt.."), ReplyBody::kStatusData, OnlineChange::kUnchanged, kEventRt},
    {Tag("-v.."), ReplyBody::kVersion, OnlineChange::kUnchanged, kEventServiceVersion},
};

}  // namespace

const ReplyRule* FindReplyRule(uint32_t tag) {
  for (const ReplyRule& rule : kReplyRules) {
    if (rule.tag == tag) return &rule;
  }
  return nullptr;
}

uint32_t ReadLe32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint32_t ReadBe32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[3]) | static_cast<uint32_t>(bytes[2]) << 8 |
         static_cast<uint32_t>(bytes[1]) << 16 | static_cast<uint32_t>(bytes[0]) << 24;
}

void WriteLe32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteBe32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[3 - i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace nesys
