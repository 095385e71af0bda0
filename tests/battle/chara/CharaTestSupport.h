#pragma once
// Pieces shared by the character tests: the player input words, the loader's request for a
// generated character and the bytes of one script command.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "battle/ResourceRequest.h"

namespace charatest {

// Player input words: bits 0-3 up, down, left, right; 4-9 attack buttons; 10-11 two more.
inline constexpr uint32_t U = 0x1, D = 0x2, L = 0x4, R = 0x8;
// The attack buttons by their bit...
inline constexpr uint32_t A1 = 0x10, A2 = 0x20, A4 = 0x80;
// ...and by the attack the sample roster's command blocks give them.
inline constexpr uint32_t LP = 0x10, HP = 0x40, LK = 0x80, HK = 0x200;

inline ResourceRequest CharacterRequest(int32_t id, int32_t costume = 0, int32_t colour = 0) {
  ResourceRequest request(kRequestCharacter);
  request.words[1] = id;
  request.words[2] = costume;
  request.words[3] = colour;
  return request;
}

// A script command record: u16 type, u16 kind, then seven data words.
inline std::vector<uint8_t> ScriptCommand(uint16_t type, uint16_t kind, std::initializer_list<int32_t> data) {
  std::vector<uint8_t> bytes(32, 0);
  std::memcpy(&bytes[0], &type, 2);
  std::memcpy(&bytes[2], &kind, 2);
  int i = 0;
  for (int32_t d : data) std::memcpy(&bytes[4 + 4 * i++], &d, 4);
  return bytes;
}

}  // namespace charatest
