// "Sound": stage scripts build the table of their cues (fixed slot or any, automatic or not, and
// the parameters that follow the camera), play and stop cues at places, set a cue's controls,
// and ask where a point lies for the camera (pan values and the flat distance).
#include <strings.h>

#include <cstring>

#include "battle/stage/StageManager.h"
#include "battle/stage/StageScriptLibraries.h"
#include "battle/stage/StageSoundController.h"
#include "script/ScriptArguments.h"

namespace {

StageSoundController* Controller() {
  StageManager* stage = CurrentStage();
  return stage != nullptr ? stage->GetSound() : nullptr;
}

Vec4 PointArg(lua_State* state, int first) {
  return Vec4{StageArgNumber(state, first), StageArgNumber(state, first + 1), StageArgNumber(state, first + 2), 1};
}

// The camera's eye, or the origin without a camera.
Vec4 Eye() {
  StageListener listener;
  return StageSoundController::Listener(&listener) ? listener.eye : Vec4{0, 0, 0, 1};
}

int Init(lua_State* state) {
  if (StageSoundController* sound = Controller()) sound->InitCueTable(StageArgInteger(state, 1));
  return StageReturnNothing(state);
}

int Play(lua_State* state) {
  const Vec4 position = PointArg(state, 2);
  if (StageSoundController* sound = Controller()) sound->PlayCue(StageArgInteger(state, 1), &position);
  return StageReturnNothing(state);
}

int Stop(lua_State* state) {
  if (StageSoundController* sound = Controller()) sound->StopCue(StageArgInteger(state, 1));
  return StageReturnNothing(state);
}

int SetParameter(lua_State* state) {
  const char* name = StageArgString(state, 2);
  StageSoundController* sound = Controller();
  if (sound != nullptr && name != nullptr) sound->SetParameter(StageArgInteger(state, 1), name, StageArgNumber(state, 3));
  return StageReturnNothing(state);
}

int Calc3DPan(lua_State* state) {
  const float value = StageSoundController::Calc3DPan(Eye(), PointArg(state, 1));
  return StageReturnNumbers(state, &value, 1);
}

int Calc2DPan(lua_State* state) {
  const float value = StageSoundController::Calc2DPan(Eye(), PointArg(state, 1));
  return StageReturnNumbers(state, &value, 1);
}

int CalcDistance(lua_State* state) {
  const float value = StageSoundController::CalcDistance(Eye(), PointArg(state, 1));
  return StageReturnNumbers(state, &value, 1);
}

int SetCueInfo(lua_State* state) {
  if (StageSoundController* sound = Controller()) {
    sound->SetCueInfo(StageArgInteger(state, 1), StageArgInteger(state, 2), StageArgInteger(state, 3),
                      StageArgInteger(state, 4));
  }
  return StageReturnNothing(state);
}

// A kind by number (stored as it is) or by name ("DISTANCE", "INV DISTANCE", "2D PAN",
// "3D PAN", "X POS"; anything else 0).
int32_t KindArg(lua_State* state, int index) {
  if (ScriptIsNumber(&state, index)) return StageArgInteger(state, index);
  static const char* const kNames[] = {"DISTANCE", "INV DISTANCE", "2D PAN", "3D PAN", "X POS"};
  const char* name = StageArgString(state, index);
  for (int32_t i = 0; name != nullptr && i < 5; ++i) {
    if (strcasecmp(name, kNames[i]) == 0) return i + 1;
  }
  return kSoundParamNone;
}

int SetParamInfo(lua_State* state) {
  StageSoundController* sound = Controller();
  StageSoundParamInfo* info = sound != nullptr ? sound->Param(StageArgInteger(state, 1), StageArgInteger(state, 2)) : nullptr;
  if (info != nullptr) {
    const char* name = StageArgString(state, 3);
    std::memset(info->name, 0, sizeof info->name);
    if (name != nullptr) std::strncpy(info->name, name, sizeof info->name - 1);
    info->kind = KindArg(state, 4);
    info->object = StageArgObject(state, 5);
    info->node = static_cast<int32_t>(StageArgNumber(state, 6));
    info->range = StageArgNumber(state, 7);
  }
  return StageReturnNothing(state);
}

const luaL_Reg kFunctions[] = {
    {"Init", Init},
    {"Play", Play},
    {"Stop", Stop},
    {"SetParameter", SetParameter},
    {"Calc3DPan", Calc3DPan},
    {"Calc2DPan", Calc2DPan},
    {"CalcDistance", CalcDistance},
    {"SetCueInfo", SetCueInfo},
    {"SetParamInfo", SetParamInfo},
    {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* StageSoundLibrary() { return kFunctions; }
