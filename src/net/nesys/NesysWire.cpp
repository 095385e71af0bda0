/*
 * Maps each reply tag read from the service pipe to the rule for handling it: how its body is
 * stored, whether it changes the online state and which event it reports. The table is private to
 * this file, and FindReplyRule is its only way in.
 */
#include "net/nesys/NesysWire.h"

namespace nesys {
namespace {

// Each of the 24 tags appears once, so row order never changes which rule a tag finds. "-e.." is a
// refused session, while "-a?." and "-e?." share the service-error event. Only "-s.." and "-t.."
// set the client online.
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

// Scans the table for an exact match on the raw word. For example, the word 0x2E2E632D finds the
// "-c.." row. Any other word, including one that differs in a single byte, gets null.
const ReplyRule* FindReplyRule(uint32_t tag) {
  for (const ReplyRule& rule : kReplyRules) {
    if (rule.tag == tag) return &rule;
  }
  return nullptr;
}

}  // namespace nesys
