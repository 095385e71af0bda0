#pragma once
// The flat interface of the network-service client that the game's adapter calls. There is one
// client per process; without it the request functions return -1 and the getters their
// defaults. Request results: 1 written, 0 not written, 2 busy.
#include <cstdint>

#include "net/nesys/NesysConnect.h"

// Opens the one client with the event callback; 1 when opened, -1 when the callback is null or
// the client cannot be made. The pipe name defaults to the service's.
int32_t NesysClientOpen(nesys::EventCallback callback, const char* pipeName = nesys::kPipeName);
void NesysClientClose();
int32_t NesysClientSendStart();
int32_t NesysClientSendTerminate();
const char* NesysClientGetLibraryVersion();
int32_t NesysClientRequestServiceVersion();
const char* NesysClientGetServiceVersion();
int32_t NesysClientReportMode(int32_t attract);
int32_t NesysClientRequestGlobalAddress();
const char* NesysClientGetGlobalAddress();
int32_t NesysClientGetGlobalAddressStatus();
const char* NesysClientGetMessageText();
int32_t NesysClientHasMessage();
int32_t NesysClientRequestRt(const char* text);
const nesys::RtData* NesysClientGetRtData();
int32_t NesysClientGetRtStatus();
int32_t NesysClientRequestNetworkConfig();
const nesys::NetworkConfigData* NesysClientGetNetworkConfig();
int32_t NesysClientGetNetworkConfigStatus();
int32_t NesysClientGetStatusCode();
const char* NesysClientGetStatusText();
nesys::LocationRecord* NesysClientGetLocationRecord(nesys::LocationRecord* destination);
int32_t NesysClientGetStartEntryCount();
const nesys::StartEntry* NesysClientGetStartEntries();
int32_t NesysClientGetDownloadCount();
const nesys::DownloadEntry* NesysClientGetDownloadEntries();
int32_t NesysClientRequestRanking(uint32_t selector);
int32_t NesysClientGetRankingStatus();
const nesys::StoredText* NesysClientGetRankingText();
int32_t NesysClientGetRankingCode();

// Value 1, value 2 and the result text of the last status reply.
struct NesysReplyValues {
  int32_t value1;
  int32_t value2;
  int32_t resultTextLength;
  const char* resultText;
};
const NesysReplyValues* NesysClientGetReplyValues();
int32_t NesysClientGetResultFlag();
int32_t NesysClientGetReplyValue1();
int32_t NesysClientGetReplyValue2();

int32_t NesysClientCardLoad(const char* cardNumber, uint32_t value);
int32_t NesysClientCardCreate(const char* cardNumber, uint32_t a, const char* data,
                              int32_t length, uint32_t b);
int32_t NesysClientCardSaveResult(const char* cardNumber, uint32_t a, const char* data,
                                  int32_t length, uint32_t b);
int32_t NesysClientCardTransfer(const char* newCardNumber, const char* oldCardNumber);
int32_t NesysClientCardValue(const char* cardNumber, int32_t value);
int32_t NesysClientIsOnline();
int32_t NesysClientGetErrorCode();

// The receiver has handled one event (all events) and its stored reply data may be replaced.
void NesysClientReleaseEvent();
void NesysClientReleaseAllEvents();

// The code of a status or ranking text: -1 for none, 5 for a text starting at "D" or later,
// else its leading decimal number; and the text shown for it.
int32_t NesysStatusCodeOf(const char* text);
const char* NesysStatusTextOf(const char* text);
// The number in an error text: after a leading "(" (at most 15 characters) or the whole text.
int32_t NesysErrorCodeOf(const char* text, int32_t length);
