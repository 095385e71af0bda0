/*
 * Each read returns InputManager's word for the reader's player unless the reader is silenced. The
 * strict comparison silences only readers below the read level, so a level 2 reader still reads
 * when the read level is 2.
 */
#include "input/InputReader.h"

#include "input/InputManager.h"

bool InputReader::Silenced() const { return level_ < InputManager::Instance().GetReadLevel(player_); }

uint32_t InputReader::Direct() const { return Silenced() ? 0 : InputManager::Instance().GetHeld(player_); }

uint32_t InputReader::Press() const { return Silenced() ? 0 : InputManager::Instance().GetPressed(player_); }

uint32_t InputReader::Release() const { return Silenced() ? 0 : InputManager::Instance().GetReleased(player_); }

uint32_t InputReader::Repeat() const { return Silenced() ? 0 : InputManager::Instance().GetRepeat(player_); }
