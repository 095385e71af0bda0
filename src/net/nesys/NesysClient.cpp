/*
 * Wraps the single process-wide NesysConnect, held in g_client, behind flat functions. Open
 * creates it, Close deletes it, and every other function first checks that it exists, then checks
 * its arguments and forwards to Send or to the client's stored reply data. Requests pass on Send's
 * result, or give -1 without a client and 0 for arguments refused here. Getters fall back to fixed
 * defaults. Helpers at the top turn the stored status and error texts into numbers and shown
 * messages.
 */
#include "net/nesys/NesysClient.h"

#include <cstdlib>
#include <cstring>

namespace {

// Set by NesysClientOpen and cleared by NesysClientClose; null means there is no client.
nesys::NesysConnect* g_client = nullptr;
// Static storage refilled by each NesysClientGetReplyValues call, so a returned pointer shows the
// values of the latest call.
NesysReplyValues g_replyValues = {};

constexpr int32_t kNoClient = -1;

// A status code and the text NesysStatusTextOf shows for it.
struct StatusMessage {
  int32_t code;
  const char* text;
};

// What the operator's pages show for the service's status codes.
constexpr StatusMessage kStatusMessages[] = {
    {1, "正常に処理は完了しました。"},
    {3, "存在しないゲームＩＤです。"},
    {4, "ＮＥＳＹＳカードのＩＤではありません。"},
    {5, "ＮＥＳＹＳサーバーで設定されていないＩＤです。"},
    {6, "カードデータを更新できませんでした。"},
    {7, "パラメーターエラーです。"},
    {8, "サーバのデーターベースが正しく動作していません。"},
    {9, "メンテナンス時間中です。"},
    {10, "カード使用回数減算方法が「自動」に設定されています。"},
    {20, "カードは使用済みです。"},
    {21, "カード使用期間が切れました。"},
    {22, "カード度数が切れました。"},
    {23, "未登録のカードです。"},
    {24, "使用済みか使用不能カードです。"},
    {25, "このカードから引継ぎを行うことは出来ません。"},
    {26, "カード引継ぎ中にエラーが発生しました。"},
    {27, "カード引継ぎ予約がされていません。"},
    {31, "カードサーバと通信が出来ませんでした。"},
    {32, "NULLデータがセットされました"},
    {40, "カードサーバからの戻り値に数字以外の文字が入っていました。"},
    {41, "レスポンスコードがカラです。"},
    {42, "カードの残り回数または使用期限の値がカラです。"},
};

// Without a client nothing is sent and the result is -1; otherwise it is Send's result.
int32_t SendIfClient(const nesys::Request& request) {
  return g_client != nullptr ? g_client->Send(request) : kNoClient;
}

// A null pointer and a text starting with a zero both count as empty.
bool IsEmpty(const char* text) { return text == nullptr || text[0] == 0; }

}  // namespace

// The connection stores a failed status as its decimal digits. Example: "20" gives 20; "Dx" (first
// byte 0x44) gives 5; "ABC" (first byte below 0x44) gives 0, as strtol finds no digits.
int32_t NesysStatusCodeOf(const char* text) {
  if (text == nullptr) return -1;
  if (static_cast<uint8_t>(text[0]) >= 0x44) return 5;
  return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

const char* NesysStatusTextOf(const char* text) {
  if (text == nullptr) return "----";
  // A text that passes the same first-byte test is shown as it is.
  if (static_cast<uint8_t>(text[0]) >= 0x44) return text;
  const int32_t code = static_cast<int32_t>(std::strtol(text, nullptr, 10));
  for (const StatusMessage& message : kStatusMessages) {
    if (message.code == code) return message.text;
  }
  // A code with no table entry shows its own text, for example "2".
  return text;
}

int32_t NesysErrorCodeOf(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  char number[16] = {};
  // Example: "(123)" with length 5 copies the four bytes "123)" and strtol stops at ")", giving
  // 123. Longer texts copy at most 15 bytes into the zero-filled buffer, which keeps its
  // terminator.
  if (text[0] == '(') {
    const int32_t rest = length - 1 < 15 ? length - 1 : 15;
    std::memcpy(number, text + 1, static_cast<size_t>(rest));
    return static_cast<int32_t>(std::strtol(number, nullptr, 10));
  }
  // Stored texts are copied with a terminating zero, so strtol stops there at the latest.
  return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

int32_t NesysClientOpen(nesys::EventCallback callback, const char* pipeName) {
  if (callback == nullptr) return kNoClient;
  // A second open keeps the existing client and its callback, and still returns 1.
  if (g_client != nullptr) return 1;
  g_client = new nesys::NesysConnect(callback, pipeName);
  if (g_client == nullptr) return kNoClient;
  // The connection's Open fails only without a callback. A pipe that cannot be opened still counts
  // as opened, and Send tries the pipe again on demand.
  if (g_client->Open() == 0) {
    delete g_client;
    g_client = nullptr;
    return kNoClient;
  }
  return 1;
}

void NesysClientClose() {
  // Deleting runs the connection's destructor, which sends the close request and waits for its
  // threads.
  delete g_client;
  g_client = nullptr;
}

int32_t NesysClientSendStart() { return SendIfClient(nesys::Request(nesys::kRequestStart)); }

int32_t NesysClientSendTerminate() {
  return SendIfClient(nesys::Request(nesys::kRequestTerminate));
}

const char* NesysClientGetLibraryVersion() { return nesys::kLibraryVersion; }

int32_t NesysClientRequestServiceVersion() {
  // Unlike the other requests, this one returns 0 rather than -1 without a client.
  if (g_client == nullptr) return 0;
  return g_client->Send(nesys::Request(nesys::kRequestServiceVersion));
}

const char* NesysClientGetServiceVersion() {
  return g_client != nullptr ? g_client->GetServiceVersion() : nullptr;
}

int32_t NesysClientReportMode(int32_t attract) {
  // Only 1 (attract) and 0 (game) are sent; any other value returns 0 without sending.
  if (attract != 0 && attract != 1) return 0;
  return SendIfClient(
      nesys::Request(attract == 1 ? nesys::kRequestAttractMode : nesys::kRequestGameMode));
}

int32_t NesysClientRequestGlobalAddress() {
  return SendIfClient(nesys::Request(nesys::kRequestGlobalAddress));
}

const char* NesysClientGetGlobalAddress() {
  return g_client != nullptr ? g_client->GetGlobalAddress() : "000.000.000.000";
}

int32_t NesysClientGetGlobalAddressStatus() {
  return g_client != nullptr ? g_client->GetStatusWords().globalAddressStatus : kNoClient;
}

const char* NesysClientGetMessageText() {
  return g_client != nullptr ? g_client->GetMessageText() : "---";
}

int32_t NesysClientHasMessage() {
  return g_client != nullptr ? g_client->GetStatusWords().messageFlag : kNoClient;
}

int32_t NesysClientRequestRt(const char* text) {
  if (g_client == nullptr) return kNoClient;
  // Counting stops at 33, so any longer text counts as 33 and is refused; texts of 1 to 32
  // characters are sent.
  const size_t length = text != nullptr ? strnlen(text, 33) : 0;
  if (length == 0 || length > 32) return 0;
  return g_client->Send(nesys::RtRequest(text, static_cast<int32_t>(length)));
}

const nesys::RtData* NesysClientGetRtData() {
  return g_client != nullptr ? g_client->GetRtData() : nullptr;
}

int32_t NesysClientGetRtStatus() {
  return g_client != nullptr ? g_client->GetStatusWords().rtStatus : kNoClient;
}

int32_t NesysClientRequestNetworkConfig() {
  return SendIfClient(nesys::Request(nesys::kRequestNetworkConfig));
}

const nesys::NetworkConfigData* NesysClientGetNetworkConfig() {
  return g_client != nullptr ? g_client->GetNetworkConfig() : nullptr;
}

int32_t NesysClientGetNetworkConfigStatus() {
  return g_client != nullptr ? g_client->GetStatusWords().networkConfigStatus : kNoClient;
}

int32_t NesysClientGetStatusCode() {
  if (g_client == nullptr) return -1;
  return NesysStatusCodeOf(g_client->GetResultText().text);
}

const char* NesysClientGetStatusText() {
  if (g_client == nullptr) return "----";
  return NesysStatusTextOf(g_client->GetResultText().text);
}

nesys::LocationRecord* NesysClientGetLocationRecord(nesys::LocationRecord* destination) {
  if (destination == nullptr) return nullptr;
  // Without a client the destination is zeroed, so a non-null destination always comes back
  // filled.
  if (g_client != nullptr) {
    *destination = g_client->GetLocationRecord();
  } else {
    *destination = nesys::LocationRecord{};
  }
  return destination;
}

int32_t NesysClientGetStartEntryCount() {
  return g_client != nullptr ? g_client->GetStartEntryCount() : kNoClient;
}

const nesys::StartEntry* NesysClientGetStartEntries() {
  return g_client != nullptr ? g_client->GetStartEntries() : nullptr;
}

int32_t NesysClientGetDownloadCount() {
  return g_client != nullptr ? g_client->GetDownloadCount() : kNoClient;
}

const nesys::DownloadEntry* NesysClientGetDownloadEntries() {
  return g_client != nullptr ? g_client->GetDownloadEntries() : nullptr;
}

int32_t NesysClientRequestRanking(uint32_t selector) {
  if (g_client == nullptr) return kNoClient;
  // The ranking request carries the location id from the client's current location record.
  const auto locationId = static_cast<uint32_t>(g_client->GetLocationRecord().locationId);
  return g_client->Send(nesys::RankingRequest(selector, locationId));
}

int32_t NesysClientGetRankingStatus() {
  return g_client != nullptr ? g_client->GetStatusWords().rankingStatus : kNoClient;
}

const nesys::StoredText* NesysClientGetRankingText() {
  return g_client != nullptr ? &g_client->GetRankingText() : nullptr;
}

int32_t NesysClientGetRankingCode() {
  if (g_client == nullptr) return -1;
  return NesysStatusCodeOf(g_client->GetRankingText().text);
}

const NesysReplyValues* NesysClientGetReplyValues() {
  if (g_client == nullptr) return nullptr;
  const nesys::StoredText& text = g_client->GetResultText();
  // Filled without checking the result flag, unlike the two value getters below.
  g_replyValues = {g_client->GetReplyValue1(), g_client->GetReplyValue2(), text.length,
                   text.text};
  return &g_replyValues;
}

int32_t NesysClientGetResultFlag() {
  // The flag is 2 while Send has a card request pending, 1 after a successful status reply, and 0
  // after a failed one or any other reply.
  return g_client != nullptr ? g_client->GetStatusWords().resultFlag : kNoClient;
}

int32_t NesysClientGetReplyValue1() {
  if (g_client == nullptr) return kNoClient;
  // The value reads -1 unless the last status reply succeeded.
  return g_client->GetStatusWords().resultFlag == 1 ? g_client->GetReplyValue1() : -1;
}

int32_t NesysClientGetReplyValue2() {
  if (g_client == nullptr) return kNoClient;
  return g_client->GetStatusWords().resultFlag == 1 ? g_client->GetReplyValue2() : -1;
}

int32_t NesysClientCardLoad(const char* cardNumber, uint32_t value) {
  if (g_client == nullptr) return kNoClient;
  // An empty card number is refused with 0 before anything is sent.
  if (IsEmpty(cardNumber)) return 0;
  return g_client->Send(nesys::CardLoadRequest(cardNumber, value));
}

int32_t NesysClientCardCreate(const char* cardNumber, uint32_t a, const char* data,
                              int32_t length, uint32_t b) {
  if (g_client == nullptr) return kNoClient;
  // Only the data is checked here; the card number goes into the request as given.
  if (length <= 0 || data == nullptr) return 0;
  return g_client->Send(nesys::CardCreateRequest(cardNumber, a, b, data, length));
}

int32_t NesysClientCardSaveResult(const char* cardNumber, uint32_t a, const char* data,
                                  int32_t length, uint32_t b) {
  if (g_client == nullptr) return kNoClient;
  if (length <= 0 || data == nullptr) return 0;
  return g_client->Send(nesys::CardSaveResultRequest(cardNumber, a, b, data, length));
}

int32_t NesysClientCardTransfer(const char* newCardNumber, const char* oldCardNumber) {
  if (g_client == nullptr) return kNoClient;
  if (IsEmpty(newCardNumber) || IsEmpty(oldCardNumber)) return 0;
  return g_client->Send(nesys::CardTransferRequest(newCardNumber, oldCardNumber));
}

int32_t NesysClientCardValue(const char* cardNumber, int32_t value) {
  if (g_client == nullptr) return kNoClient;
  // Negative values are refused because the request carries the value unsigned.
  if (IsEmpty(cardNumber) || value < 0) return 0;
  return g_client->Send(nesys::CardValueRequest(cardNumber, static_cast<uint32_t>(value)));
}

int32_t NesysClientIsOnline() {
  // 1 only when a client exists and reports online.
  return g_client != nullptr && g_client->IsOnline() == 1 ? 1 : 0;
}

int32_t NesysClientGetErrorCode() {
  if (g_client == nullptr) return 0;
  const nesys::StoredText& error = g_client->GetErrorText();
  // Send clears the error text, so this reads the error of a reply that came after the latest
  // request.
  return NesysErrorCodeOf(error.text, error.length);
}

void NesysClientReleaseEvent() {
  // Once no event is held, the dispatch thread may hand over the next queued reply and replace the
  // stored data.
  if (g_client != nullptr) g_client->ReleaseEvent();
}

void NesysClientReleaseAllEvents() {
  if (g_client != nullptr) g_client->ReleaseAllEvents();
}
