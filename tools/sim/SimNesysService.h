#pragma once
// A stand-in for the network service process: it listens on the service's pipe, answers the
// game's requests as the real service would (session, news and downloads, card profiles kept in
// a small store of its own, ranking lists, addresses, results) and can misbehave on request so
// tests can see the game stay in a clean state. Runs on a thread of its own; the vxnesys program
// and the tests start it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/LocalPipe.h"

class SimNesysService {
 public:
  struct Misbehaviour {
    bool silent = false;           // read requests, answer nothing
    bool split = false;            // each reply in small pieces with pauses between
    bool coalesce = false;         // the replies to one request in a single write
    bool badLength = false;        // the next reply's header states an impossible length
    bool disconnectOnRequest = false;  // close the connection at the next request
    bool damagedStart = false;  // the start reply's text length passes the reply's end
    std::string refuseSession;         // answer the start request with this error text
  };

  struct Card {
    std::string number;   // 16 digits
    std::string profile;  // the profile line of 29 fields
    uint32_t uses[2] = {kNewCardUses, kNewCardUses};  // remaining uses, answered with a load
  };
  // The remaining uses of a card registered through the service.
  static constexpr uint32_t kNewCardUses = 50;

  SimNesysService();
  ~SimNesysService();

  // Listens on the pipe and serves until Stop; false when the pipe cannot be made. With a
  // content folder the content is offered first (OfferContent); when it cannot be (see
  // ContentWritten) the service does not start and makes no pipe.
  bool Start(const char* pipeName, const std::string& contentFolder = std::string(),
             const std::string& passPhrase = std::string());
  // Writes the news, ticker and event files into the folder and offers them for download from
  // the next start on; false when not every file could be written.
  bool OfferContent(const std::string& folder, const std::string& passPhrase = std::string());
  void Stop();

  void SetMisbehaviour(const Misbehaviour& misbehaviour);
  // Counts of requests of a kind received so far.
  int32_t RequestsSeen(uint32_t kind) const;
  int32_t Connections() const { return connections_.load(); }
  void AddCard(const std::string& number, const std::string& profile);
  // A card with the given remaining uses (0 in either: a used-up card, offered a renewal).
  void AddCard(const std::string& number, const std::string& profile, uint32_t uses1,
               uint32_t uses2);
  std::string CardProfile(const std::string& number) const;
  // The ranking text returned for a list id (the default is generated).
  void SetRankingText(int32_t listId, const std::string& text);
  static std::string DefaultRankingText(int32_t listId);
  // The content files written by Start.
  const std::vector<std::string>& ContentFiles() const { return contentFiles_; }
  // False when Start was given a content folder and could not write every file into it.
  bool ContentWritten() const { return contentWritten_; }
  // Which content file could not be written, and why (the first one); empty when all were.
  const std::string& ContentError() const { return contentError_; }
  // Why the last Start could not make its pipe; empty when it could.
  const std::string& StartError() const { return startError_; }

 private:
  void Serve();
  void ServeClient(platform::LocalPipe& pipe);
  bool Answer(platform::LocalPipe& pipe, uint32_t kind, const uint8_t* payload, int32_t size);
  bool Send(platform::LocalPipe& pipe, const std::vector<std::vector<uint8_t>>& replies);
  std::vector<uint8_t> CardReply(uint32_t kind, const uint8_t* payload, int32_t size);
  bool WriteContent(const std::string& folder, const std::string& passPhrase);

  mutable std::mutex lock_;
  Misbehaviour misbehaviour_;
  std::vector<Card> cards_;
  std::vector<std::pair<int32_t, std::string>> rankingTexts_;
  int32_t seen_[32] = {};
  std::vector<std::string> contentFiles_;
  bool contentWritten_ = true;
  std::string newsPath_;
  std::string contentError_;
  std::string startError_;

  platform::LocalPipeServer server_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<int32_t> connections_{0};
};
