#include "tools/sim/SimNesysService.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/crypto/PassPhrase.h"
#include "platform/crypto/Rc4.h"
#include "platform/system/WallClock.h"
#include "platform/system/WholeFile.h"
#include "tools/datagen/BesWriter.h"
#include "tools/datagen/PngWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kStamp[] = "20261214090000";  // when the sample files were issued
constexpr int32_t kLocationId = 1234;

// The time stamp of the offered files: the last second of the coming Sunday in local time (of
// today on a Sunday). The game shows an event file's time stamp as the event's last day
// ("UNTIL" on its panel), and the sample is a weekend event: taken from the clock at each
// answer, the period always holds the day it is offered.
int32_t OfferEnd(int64_t now) {
  const platform::CalendarTime today = platform::LocalCalendar(now);
  const int64_t days = platform::UtcSeconds(today.year, today.month, today.day, 0, 0, 0) / 86400;
  const int64_t weekday = (days + 4) % 7;  // 0 Sunday: 1 January 1970 was a Thursday
  const int64_t daysLeft = (7 - weekday) % 7;
  // Noon of the Monday after, back to its midnight: a change of daylight saving time on the way
  // moves no day.
  const int64_t monday =
      platform::LocalMidnight(platform::LocalMidnight(now) + (daysLeft + 1) * 86400 + 43200);
  return static_cast<int32_t>(monday - 1);
}

void Le32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Be32(Bytes& out, uint32_t value) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Text(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

void Field(Bytes& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

uint32_t ReadLe(const uint8_t* at) {
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

uint32_t ReadBe(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3];
}

std::string FieldText(const uint8_t* at, size_t width) {
  return std::string(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), width));
}

Bytes Reply(const char (&tag)[5], const Bytes& body) {
  Bytes out;
  Text(out, std::string(tag, 4));
  Le32(out, static_cast<uint32_t>(body.size() + 8));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes StatusBody(uint32_t status, uint32_t value1, uint32_t value2, const std::string& text) {
  Bytes body;
  Be32(body, status);
  Be32(body, value1);
  Be32(body, value2);
  Text(body, text);
  return body;
}

Bytes Location() {
  Bytes out;
  Le32(out, kLocationId);
  Field(out, "VORLAX ARCADE NORTH", 31);
  Field(out, "2-8 Lantern Street", 33);
  Field(out, "Floor 2", 32);
  Le32(out, 0);
  return out;
}

// The CSV fields of a line, quotes kept, split at commas outside quotes.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::string JoinFields(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i > 0 ? "," : "") + fields[i];
  return line;
}

std::string NewProfile(int32_t character) {
  // Character, names, numbers 4-12, title, 14-15, flags 16-27 (23 and 27 set), 28-29.
  return std::to_string(character) +
         ",\"\",\"\",0,0,0,0,0,0,0,0,0,\"\",0,0,0,0,0,0,0,0,0,1,0,0,0,1,0,0";
}

// The boards show at most 10 characters of a player's or a guild's name and of a guild's leader,
// 5 of a region and 15 of a shop: every name here is whole within its cut.
const char* const kRankPlayers[] = {"KAITO",  "MIRA",   "DOV",   "SELENE", "RAJ",    "ODA",    "LUCIA", "TEMBA",
                                    "HANNA",  "IGOR",   "NOOR",  "PEDRO",  "YUKI",   "AMARA",  "BRUNO", "CHEN",
                                    "DALIA",  "EMRE",   "FENNA", "GORO",   "ILSE",   "JONAS",  "KOFI",  "LENA"};
const char* const kRankShops[] = {"VORLAX ARCADE", "RIVERSIDE GAMES", "PIXEL DEN",
                                  "STARLIGHT GAMES", "COIN CASTLE",   "NEON ALLEY"};
const char* const kRankRegions[] = {"NORTH", "EAST", "SOUTH", "WEST", "BAY", "HILLS"};
const char* const kRankGuilds[] = {"IRON FIST",   "BLUE LOTUS", "NIGHT OWLS",  "RED COMET",  "TIGER DEN",   "STORM CLUB",
                                   "QUIET BAY",   "GOLD CREST", "WILD CARDS",  "SKY HOOKS",  "EMBER TEAM",  "NOVA CREW"};

}  // namespace

SimNesysService::SimNesysService() = default;

SimNesysService::~SimNesysService() { Stop(); }

bool SimNesysService::Start(const char* pipeName, const std::string& contentFolder,
                            const std::string& passPhrase) {
  Stop();
  // Without its content the service would offer files that are not there.
  if (!contentFolder.empty() && !OfferContent(contentFolder, passPhrase)) return false;
  startError_.clear();
  if (!contentWritten_ || !server_.Listen(pipeName, &startError_)) return false;
  running_ = true;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

bool SimNesysService::OfferContent(const std::string& folder, const std::string& passPhrase) {
  contentWritten_ =
      WriteContent(folder, passPhrase.empty() ? platform::ContentPassPhrase() : passPhrase);
  return contentWritten_;
}

void SimNesysService::Stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
  server_.Close();
}

void SimNesysService::SetMisbehaviour(const Misbehaviour& misbehaviour) {
  std::lock_guard<std::mutex> hold(lock_);
  misbehaviour_ = misbehaviour;
}

int32_t SimNesysService::RequestsSeen(uint32_t kind) const {
  std::lock_guard<std::mutex> hold(lock_);
  return kind < 32 ? seen_[kind] : 0;
}

void SimNesysService::AddCard(const std::string& number, const std::string& profile) {
  AddCard(number, profile, kNewCardUses, kNewCardUses);
}

void SimNesysService::AddCard(const std::string& number, const std::string& profile,
                              uint32_t uses1, uint32_t uses2) {
  std::lock_guard<std::mutex> hold(lock_);
  cards_.push_back({number, profile, {uses1, uses2}});
}

std::string SimNesysService::CardProfile(const std::string& number) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const Card& card : cards_) {
    if (card.number == number) return card.profile;
  }
  return {};
}

void SimNesysService::SetRankingText(int32_t listId, const std::string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  rankingTexts_.emplace_back(listId, text);
}

// "<id>," then the list's fields: id, value, count, records. Every list holds 30 records whose
// fields are where the ranking boards read them: players with their character, points or time,
// area code, title and shop; guilds with their flag, points, members and leader; the monthly
// lists with each entry's previous rank. Records by list: 0 and 4 rank, character, name, points,
// area code, title, region, shop (8 fields); 1 and 5 the same, then 0 and the previous rank (10);
// 8 rank, guild, flag, points, members, leader (6); 9 the same, then 0 and the previous rank (8);
// 14 and 16 rank, name, 0, 0, time, title, region, shop, character, area code (10).
std::string SimNesysService::DefaultRankingText(int32_t listId) {
  std::string text = std::to_string(listId) + "," + std::to_string(listId) + ",0,";
  if (listId == 20) return text.substr(0, text.size() - 2) + "0,78,70,49,36,80,72,51,38,82,74,53,40";
  const int32_t count = 30;
  text += std::to_string(count);
  const bool area = listId == 0 || listId == 1 || listId == 14;
  for (int32_t rank = 1; rank <= count; ++rank) {
    const int32_t who = (rank * 5 + listId) % 24;
    const std::string name = std::string("\"") + kRankPlayers[who] + "\"";
    const int32_t shopIndex = area ? 0 : (rank + listId) % 6;
    const std::string shop = std::string("\"") + kRankShops[shopIndex] + "\"";
    const std::string region = std::string("\"") + kRankRegions[area ? 0 : (rank + listId) % 6] + "\"";
    const std::string r = std::to_string(rank);
    const std::string points = std::to_string(98000 - rank * 2150 - listId * 37);
    const std::string chara = std::to_string((rank * 7 + listId) % 19);
    const std::string areaCode = std::to_string(area ? 3 : (rank * 3 + listId) % 33);
    const std::string title = std::to_string(1 + (rank + listId) % 16);  // every sample player has one
    // Previous ranks: some climbed, some fell, some stayed, a few are new (0).
    const int32_t shift = (rank * 7 + listId) % 9 - 4;
    const int32_t previous = rank % 11 == 0 ? 0 : std::max(1, rank + shift);
    switch (listId) {
      case 0: case 4:
        text += "," + r + "," + chara + "," + name + "," + points + "," + areaCode + "," + title + "," + region + "," + shop;
        break;
      case 1: case 5:
        text += "," + r + "," + chara + "," + name + "," + points + "," + areaCode + "," + title + "," + region + "," +
                shop + ",0," + std::to_string(previous);
        break;
      case 8: case 9: {
        const std::string guild = std::string("\"") + kRankGuilds[(rank + listId) % 12] + "\"";
        const std::string members = std::to_string(5 + (rank * 13) % 40);
        const std::string flag = std::to_string((rank + listId) % 6);
        text += "," + r + "," + guild + "," + flag + "," + points + "," + members + "," + name;
        if (listId == 9) text += ",0," + std::to_string(previous);
        break;
      }
      default: {  // 14, 16: the time left at the end of a trial, in hundredths of a second
        const std::string time = std::to_string(9850 - rank * 173 - listId * 3);
        text += "," + r + "," + name + ",0,0," + time + "," + title + "," + region + "," + shop + "," + chara + "," +
                areaCode;
        break;
      }
    }
  }
  return text;
}

bool SimNesysService::WriteContent(const std::string& folder, const std::string& passPhrase) {
  contentFiles_.clear();
  contentError_.clear();
  bool written = true;
  // Each file is written whole or not at all: a full disk leaves the one offered before.
  const auto keep = [&](const std::string& path, const void* data, size_t size) {
    std::string why;
    if (platform::WriteWholeFile(path, data, size, &why)) {
      contentFiles_.push_back(path);
    } else {
      if (written) contentError_ = path + ": " + why;
      written = false;
    }
  };
  // News: a banner picture.
  std::vector<uint32_t> pixels(320 * 120);
  for (uint32_t y = 0; y < 120; ++y) {
    for (uint32_t x = 0; x < 320; ++x) {
      const uint32_t band = (x / 40 + y / 30) % 2;
      pixels[y * 320 + x] = 0xFF000000u | (band != 0 ? 0x203A78u : 0x2C5AB8u) | (y * 2) << 16;
    }
  }
  const Bytes news = datagen::WritePng(320, 120, pixels, false);
  newsPath_ = folder + "/news_" + kStamp + ".png";
  keep(newsPath_, news.data(), news.size());
  // Ticker: UTF-16 text, promising what the event's panel shows, for as long as it is offered.
  std::u16string ticker = u"VORLAX 4 WEEKEND EVENT until Sunday: ";
  for (const char* c = datagen::kSampleEventLine; *c != 0; ++c) ticker += static_cast<char16_t>(*c);
  ticker += u" Reward: 500 coins and a new title.";
  keep(folder + "/ticker_" + kStamp + ".txt", ticker.data(), ticker.size() * 2);
  // Event data: encrypted as one RC4 stream under the pass phrase's key.
  Bytes event = datagen::WriteEventFile(datagen::SampleEvents(), {datagen::SampleEventPictures()});
  platform::Rc4Cipher cipher = platform::DeriveRc4FromPassPhrase(passPhrase.data(), passPhrase.size());
  cipher.Crypt(event.data(), event.size());
  keep(folder + "/event_" + kStamp + ".bin", event.data(), event.size());
  return written;
}

void SimNesysService::Serve() {
  while (running_) {
    const int fd = server_.Accept(100);
    if (fd < 0) continue;
    ++connections_;
    platform::LocalPipe pipe;
    pipe.Adopt(fd);
    ServeClient(pipe);
  }
}

void SimNesysService::ServeClient(platform::LocalPipe& pipe) {
  Bytes gathered;
  uint8_t piece[1024];
  while (running_) {
    const int got = pipe.Read(piece, sizeof(piece), 50);
    if (got < 0) return;
    gathered.insert(gathered.end(), piece, piece + got);
    while (gathered.size() >= 8) {
      const uint32_t total = ReadLe(gathered.data() + 4);
      if (total < 8 || total > 65536) return;
      if (gathered.size() < total) break;
      const uint32_t kind = ReadLe(gathered.data());
      const Bytes request(gathered.begin(), gathered.begin() + total);
      gathered.erase(gathered.begin(), gathered.begin() + total);
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (kind < 32) ++seen_[kind];
      }
      if (!Answer(pipe, kind, request.data() + 8, static_cast<int32_t>(total - 8))) return;
    }
  }
}

bool SimNesysService::Answer(platform::LocalPipe& pipe, uint32_t kind, const uint8_t* payload,
                             int32_t size) {
  Misbehaviour mode;
  {
    std::lock_guard<std::mutex> hold(lock_);
    mode = misbehaviour_;
  }
  if (mode.disconnectOnRequest) return false;
  if (mode.silent) return true;
  std::vector<Bytes> replies;
  if (kind == 1 && !mode.refuseSession.empty()) {
    Bytes body;
    Text(body, mode.refuseSession);
    return Send(pipe, {Reply("-e..", body)});
  }
  switch (kind) {
    case 1: {
      const int32_t offeredUntil = OfferEnd(platform::WallTimeNow());
      Bytes body = Location();
      const std::string text = "WELCOME TO THE VORLAX 4 NETWORK";
      Le32(body, 0);
      Le32(body, static_cast<uint32_t>(text.size()));
      body.push_back(0);
      Text(body, text);
      body.push_back(0);
      Le32(body, 1);
      body.push_back(0);
      Le32(body, 1);
      Le32(body, static_cast<uint32_t>(offeredUntil));
      Field(body, newsPath_, 1024);
      if (mode.damagedStart) body[109] = 0x40;  // a text length of 16 KiB and more
      replies.push_back(Reply("-s..", body));
      replies.push_back(Reply("-r..", {}));
      Bytes list;
      Le32(list, contentFiles_.size() > 1 ? 2 : 0);
      list.push_back(0);
      for (size_t i = 1; i < contentFiles_.size(); ++i) {
        Le32(list, static_cast<uint32_t>(i));
        Le32(list, static_cast<uint32_t>(offeredUntil));
        Field(list, contentFiles_[i], 1024);
        Field(list, contentFiles_[i].substr(contentFiles_[i].rfind('/') + 1), 1024);
      }
      replies.push_back(Reply("-n..", list));
      break;
    }
    case 6: case 7: case 8: case 9: case 11:
      replies.push_back(CardReply(kind, payload, size));
      break;
    case 14: {
      const int32_t listId = size >= 4 ? static_cast<int32_t>(ReadBe(payload) & 0x1F) : 0;
      std::string text = DefaultRankingText(listId);
      {
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto& [id, custom] : rankingTexts_) {
          if (id == listId) text = custom;
        }
      }
      Bytes body;
      Be32(body, 1);
      Text(body, text);
      replies.push_back(Reply("-l..", body));
      break;
    }
    case 16: {
      Bytes body;
      Be32(body, 1);
      Text(body, "203.0.113.7");
      replies.push_back(Reply("pi..", body));
      break;
    }
    case 17: replies.push_back(Reply("id..", {})); break;
    case 18: {
      Bytes body;
      Be32(body, 1);
      Le32(body, 1);
      Le32(body, 2);
      Field(body, "198.51.100.20", 32);
      Field(body, "198.51.100.21", 32);
      Le32(body, 3);
      Le32(body, 4);
      replies.push_back(Reply("rt..", body));
      break;
    }
    case 19: {
      Bytes body;
      Be32(body, 1);
      Le32(body, 0);
      for (const char* address : {"192.168.10.1", "192.168.10.23", "255.255.255.0", "192.168.10.1",
                                  "192.168.10.1"}) {
        Field(body, address, 32);
      }
      Field(body, "02005E10AA23", 32);
      replies.push_back(Reply("cn..", body));
      break;
    }
    case 20: {
      Bytes body;
      Field(body, "vxnesys 1.0", 32);
      replies.push_back(Reply("-v..", body));
      break;
    }
    case 22: return false;
    default: break;
  }
  if (mode.badLength && !replies.empty()) {
    replies.front()[4] = 3;
    replies.front()[5] = replies.front()[6] = replies.front()[7] = 0;
    std::lock_guard<std::mutex> hold(lock_);
    misbehaviour_.badLength = false;
  }
  return Send(pipe, replies);
}

bool SimNesysService::Send(platform::LocalPipe& pipe, const std::vector<Bytes>& replies) {
  Misbehaviour mode;
  {
    std::lock_guard<std::mutex> hold(lock_);
    mode = misbehaviour_;
  }
  if (mode.coalesce) {
    Bytes all;
    for (const Bytes& reply : replies) all.insert(all.end(), reply.begin(), reply.end());
    return pipe.Write(all.data(), static_cast<int>(all.size()));
  }
  for (const Bytes& reply : replies) {
    if (mode.split) {
      for (size_t at = 0; at < reply.size(); at += 7) {
        const size_t count = reply.size() - at < 7 ? reply.size() - at : 7;
        if (!pipe.Write(reply.data() + at, static_cast<int>(count))) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    } else if (!pipe.Write(reply.data(), static_cast<int>(reply.size()))) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

Bytes SimNesysService::CardReply(uint32_t kind, const uint8_t* payload, int32_t size) {
  std::lock_guard<std::mutex> hold(lock_);
  auto find = [this](const std::string& number) -> Card* {
    for (Card& card : cards_) {
      if (card.number == number) return &card;
    }
    return nullptr;
  };
  switch (kind) {
    case 6: {
      if (size < 20) return Reply("-c..", StatusBody(7, 0, 0, ""));
      Card* card = find(FieldText(payload + 4, 16));
      if (card == nullptr) return Reply("-c..", StatusBody(23, 0, 0, ""));
      return Reply("-c..", StatusBody(1, card->uses[0], card->uses[1], card->profile));
    }
    case 7: {
      if (size < 40) return Reply("-i..", StatusBody(7, 0, 0, ""));
      const std::string number = FieldText(payload + 8, 32);
      const std::string data(reinterpret_cast<const char*>(payload + 40), static_cast<size_t>(size - 40));
      const std::string profile = NewProfile(std::atoi(data.c_str()));
      if (Card* card = find(number)) {
        *card = Card{number, profile};
      } else {
        cards_.push_back({number, profile});
      }
      return Reply("-i..", StatusBody(1, 1, 0, ""));
    }
    case 8: {
      if (size < 40) return Reply("-u..", StatusBody(7, 0, 0, ""));
      Card* card = find(FieldText(payload + 8, 32));
      if (card == nullptr) return Reply("-u..", StatusBody(23, 0, 0, ""));
      const std::string line(reinterpret_cast<const char*>(payload + 40), static_cast<size_t>(size - 40));
      const std::vector<std::string> result = SplitFields(line);
      std::vector<std::string> profile = SplitFields(card->profile);
      if (result.size() >= 16 && profile.size() >= 29) {
        const int32_t flag = std::atoi(result[2].c_str());
        const int32_t counter = flag == 0 ? 9 : 10;  // numbers 10 and 11
        profile[counter] = std::to_string(std::atoi(profile[counter].c_str()) + 1);
        profile[8] = result[15];
        profile[6] = result[5];
        card->profile = JoinFields(profile);
      }
      return Reply("-u..", StatusBody(1, 1, 0, ""));
    }
    case 9: {
      if (size < 64) return Reply("-o..", StatusBody(7, 0, 0, ""));
      Card* old = find(FieldText(payload + 32, 32));
      if (old == nullptr) return Reply("-o..", StatusBody(25, 0, 0, ""));
      // The profile moves to the new card, which starts with a full count of uses.
      old->number = FieldText(payload, 32);
      old->uses[0] = old->uses[1] = kNewCardUses;
      return Reply("-o..", StatusBody(1, 1, 0, ""));
    }
    default: {
      if (size < 36) return Reply("-d..", StatusBody(7, 0, 0, ""));
      if (find(FieldText(payload, 32)) == nullptr) return Reply("-d..", StatusBody(23, 0, 0, ""));
      return Reply("-d..", StatusBody(1, ReadBe(payload + 32), 0, ""));
    }
  }
}
