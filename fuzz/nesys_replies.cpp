// Feeds arbitrary bytes to the network-service client as the pipe would deliver them: each
// reply cut by its length header is handled (stored fields and events), then every stored field
// is read back. Nothing may be read outside a reply or its stored copy.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/nesys/NesysConnect.h"
#include "net/nesys/NesysWire.h"

namespace {

int32_t Ignore(int32_t, int32_t, int32_t) { return 0; }

void Touch(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  volatile uint8_t sink = 0;
  for (size_t i = 0; i < size; ++i) sink = sink ^ bytes[i];
}

void ReadBack(nesys::NesysConnect& client) {
  const nesys::StoredText* texts[] = {&client.GetResultText(), &client.GetRankingText(),
                                      &client.GetErrorText()};
  for (const nesys::StoredText* text : texts) {
    if (text->text != nullptr) Touch(text->text, static_cast<size_t>(text->length) + 1);
  }
  Touch(client.GetGlobalAddress(), std::strlen(client.GetGlobalAddress()));
  Touch(client.GetMessageText(), std::strlen(client.GetMessageText()));
  Touch(client.GetServiceVersion(), std::strlen(client.GetServiceVersion()));
  for (int32_t i = 0; i < client.GetStartEntryCount(); ++i) {
    Touch(&client.GetStartEntries()[i], sizeof(nesys::StartEntry));
  }
  for (int32_t i = 0; i < client.GetDownloadCount(); ++i) {
    Touch(&client.GetDownloadEntries()[i], sizeof(nesys::DownloadEntry));
  }
  if (client.GetInEntries() != nullptr) {
    Touch(client.GetInEntries(), static_cast<size_t>(client.GetInEntryCount()) * nesys::kInEntrySize);
  }
  if (client.GetRtData() != nullptr) Touch(client.GetRtData(), sizeof(nesys::RtData));
  if (client.GetNetworkConfig() != nullptr) {
    Touch(client.GetNetworkConfig(), sizeof(nesys::NetworkConfigData));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nesys::NesysConnect client(&Ignore, "\\\\.\\pipe\\fuzz-no-service");
  size_t at = 0;
  // Replies follow each other as the stream carries them; a header that cannot be a reply ends
  // the stream as the reader does.
  while (size - at >= 8) {
    const uint32_t total = ReadLe32(data + at + 4);
    if (total < 8 || total > size - at) {
      // Also offer the rest whole: a reply whose header lies about its length.
      client.HandleReply(data + at, static_cast<int32_t>(size - at));
      break;
    }
    // Handled from a copy of exactly its length, as the queue holds it.
    auto* reply = static_cast<uint8_t*>(std::malloc(total));
    std::memcpy(reply, data + at, total);
    client.HandleReply(reply, static_cast<int32_t>(total));
    std::free(reply);
    client.ReleaseAllEvents();
    at += total;
  }
  ReadBack(client);
  return 0;
}
