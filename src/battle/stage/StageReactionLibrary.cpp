// "Reaction": stage scripts give a stage object a reaction set, fill its weighted motion
// choices, loop frames, radii and neck control, switch reactions on and off, and select or read
// the current reaction. A missing object, set, list or choice makes a function do nothing.
#include <new>

#include "battle/BattleSystem.h"
#include "battle/stage/StageObject.h"
#include "battle/stage/StageReactionSet.h"
#include "battle/stage/StageScriptLibraries.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Skeleton.h"
#include "script/ScriptArguments.h"

namespace {

// A reaction by index or by name; -1 for an unknown name.
int32_t ReactionArg(lua_State* state, int index) {
  // A number is taken as a reaction index with no range check here. An out-of-range index later
  // gets a null list from StageReactionSet::List, and so does the -1 an unknown name produces.
  if (ScriptIsNumber(&state, index)) return StageArgInteger(state, index);
  return StageReactionKindFromName(StageArgString(state, index));
}

// Null when the object, its reaction set or the list for that reaction is missing.
StageReactionChoiceList* ListArg(lua_State* state, StageObject* object, int index) {
  const int32_t reaction = ReactionArg(state, index);
  if (object == nullptr || object->GetReactionSet() == nullptr) return nullptr;
  return object->GetReactionSet()->List(reaction);
}

// The choice index is the argument straight after the reaction. At returns null for an index
// outside the list.
StageReactionChoice* ChoiceArg(lua_State* state, StageObject* object, int reactionIndex) {
  StageReactionChoiceList* list = ListArg(state, object, reactionIndex);
  const int32_t choice = StageArgInteger(state, reactionIndex + 1);
  return list != nullptr ? list->At(choice) : nullptr;
}

// Arguments 2 onward give the choice count of each reaction in order. A non-number leaves that
// count at 0, and the set then creates no list for that reaction.
int Create(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  int8_t counts[kReactionCount] = {};
  for (int32_t i = 0; i < kReactionCount; ++i) {
    if (ScriptIsNumber(&state, i + 2)) counts[i] = static_cast<int8_t>(StageArgInteger(state, i + 2));
  }
  if (object != nullptr) {
    // The old set is cleared first. If allocation fails, the object is left with no set, and the
    // later calls do nothing.
    object->SetReactionSet(nullptr);
    // Each set is seeded from the battle's random generator, so separate objects draw different
    // motions.
    const uint32_t seed = BattleSystem::Instance().GetRandom()->NextUInt();
    object->SetReactionSet(new (std::nothrow) StageReactionSet(counts, seed));
  }
  return StageReturnNothing(state);
}

int SetBase(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  int32_t node = -1;
  if (ScriptIsNumber(&state, 2)) {
    node = StageArgInteger(state, 2);
  } else if (object != nullptr && object->GetModel() != nullptr) {
    node = SkeletonFindNode(object->GetModel()->Model().skeleton, StageArgString(state, 2));
  }
  if (object != nullptr && object->GetReactionSet() != nullptr) object->GetReactionSet()->SetBaseNode(node);
  return StageReturnNothing(state);
}

int SetParam(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  StageReactionChoice* choice = ChoiceArg(state, object, 2);
  // Arguments are object, reaction, choice, weight and motion. The weight is read even when the
  // choice is missing.
  const float weight = StageArgNumber(state, 4);
  int32_t motion = -1;
  if (ScriptIsNumber(&state, 5)) {
    motion = StageArgInteger(state, 5);
  } else if (object != nullptr) {
    // A motion given by name is looked up among the object's animations.
    motion = object->FindAnimation(StageArgString(state, 5));
  }
  if (choice != nullptr) {
    choice->weight = weight;
    choice->motion = motion;
  }
  return StageReturnNothing(state);
}

int SetEnable(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const int32_t on = StageArgFlag(state, 2);
  if (object != nullptr) object->SetReactionsEnabled(on);
  return StageReturnNothing(state);
}

int SetEnableAction(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const int32_t reaction = ReactionArg(state, 2);
  const int32_t on = StageArgFlag(state, 3);
  // Idling cannot be switched off.
  StageReactionChoiceList* list = reaction > kReactionIdle ? ListArg(state, object, 2) : nullptr;
  if (list != nullptr) list->enabled = on;
  return StageReturnNothing(state);
}

int SetReaction(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const int32_t reaction = ReactionArg(state, 2);
  // Select ignores a reaction that has no list. Otherwise it marks the set for a restart on its
  // next update.
  if (object != nullptr && object->GetReactionSet() != nullptr) object->GetReactionSet()->Select(reaction);
  return StageReturnNothing(state);
}

int GetReaction(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const StageReactionSet* set = object != nullptr ? object->GetReactionSet() : nullptr;
  // -1 when there is no object or set. The reaction index is returned as a number.
  const float value = set != nullptr ? static_cast<float>(set->GetCurrent()) : -1.0f;
  return StageReturnNumbers(state, &value, 1);
}

int SetLoopFrames(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  StageReactionChoice* choice = ChoiceArg(state, object, 2);
  const float start = StageArgNumber(state, 4);
  const float end = StageArgNumber(state, 5);
  if (choice != nullptr) {
    choice->loopStart = start;
    choice->loopEnd = end;
  }
  return StageReturnNothing(state);
}

int SetRadius(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  StageReactionChoiceList* list = ListArg(state, object, 2);
  const float radius = StageArgNumber(state, 3);
  if (list != nullptr) list->radius = radius;
  return StageReturnNothing(state);
}

int SetNeckControl(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  StageReactionChoice* choice = ChoiceArg(state, object, 2);
  const int32_t on = StageArgFlag(state, 4);
  // Play turns the object's look-at attribute on or off from this flag when the choice is drawn.
  if (choice != nullptr) choice->neckControl = on;
  return StageReturnNothing(state);
}

int ToId(lua_State* state) {
  // -1 for an unknown or missing name.
  const float value = static_cast<float>(StageReactionKindFromName(StageArgString(state, 1)));
  return StageReturnNumbers(state, &value, 1);
}

// The closing null pair ends the table, as luaL_Reg arrays require.
const luaL_Reg kFunctions[] = {
    {"Create", Create},
    {"SetBase", SetBase},
    {"SetParam", SetParam},
    {"SetEnable", SetEnable},
    {"SetEnableAction", SetEnableAction},
    {"SetReaction", SetReaction},
    {"GetReaction", GetReaction},
    {"SetLoopFrames", SetLoopFrames},
    {"SetRadius", SetRadius},
    {"SetNeckControl", SetNeckControl},
    {"ToId", ToId},
    {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* StageReactionLibrary() { return kFunctions; }
