// Native functions reading their arguments through ScriptGetString and ScriptIsNumber.
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <vector>

#include "script/ScriptArguments.h"
#include "script/ScriptObject.h"
#include "script/ScriptTestSupport.h"

namespace {

using ScriptArgumentsTest = ScriptTest;

// One record per argument that Read sees, in argument order.
struct Reading {
  bool hasString;
  std::string text;
  int32_t isNumber;
  int typeAfter;  // the argument's type after the reading
};
// Global because Read is a plain function called by Lua with only the state. The test clears it
// before running.
std::vector<Reading> g_readings;

// Reads every argument, and the indices just outside the stack.
int Read(lua_State* state) {
  // The argument count; indices 1 to count are the arguments.
  const int count = lua_gettop(state);
  for (int i = 1; i <= count; ++i) {
    // Both readings take the address of the local state pointer, the holder form these functions
    // expect.
    const int32_t isNumber = ScriptIsNumber(&state, i);
    const char* text = ScriptGetString(&state, i);
    // A null text is stored as empty, with hasString false. The type is read after both calls, so
    // it shows any conversion made in place.
    g_readings.push_back({text != nullptr, text != nullptr ? text : "", isNumber, lua_type(state, i)});
  }
  // Index 0, one past the top, one below the bottom, and one far outside the stack. Each must read
  // as no string and no number.
  for (int32_t outside : {0, count + 1, -(count + 1), -1000}) {
    EXPECT_EQ(ScriptGetString(&state, outside), nullptr) << outside;
    EXPECT_EQ(ScriptIsNumber(&state, outside), 0) << outside;
  }
  return 0;
}
// The null pair ends the array, as luaL_Reg lists require.
const luaL_Reg kProbe[] = {{"Read", Read}, {nullptr, nullptr}};

TEST_F(ScriptArgumentsTest, StringsAndNumbersAsNativeFunctionsSeeThem) {
  g_readings.clear();
  ScriptObject script;
  ASSERT_EQ(script.RegisterLibrary(kProbe, "Probe"), 1);
  ASSERT_EQ(LoadText(script, "Probe.Read('Stage01', 12, 0.1, '0x10', ' 7 ', 'abc', nil, true, {}, "
                             "16777217, -2.5)"),
            1);
  ASSERT_EQ(script.Resume(), kScriptFinished);
  struct Expected {
    const char* what;
    bool hasString;
    const char* text;
    int32_t isNumber;
    int typeAfter;
  };
  const Expected expected[] = {
      {"string", true, "Stage01", 0, LUA_TSTRING},
      // A number is turned into its text in place.
      {"whole number", true, "12", 1, LUA_TSTRING},
      {"fraction (single precision, widened)", true, "0.10000000149012", 1, LUA_TSTRING},
      {"hexadecimal text", true, "0x10", 1, LUA_TSTRING},
      {"text with blanks", true, " 7 ", 1, LUA_TSTRING},
      {"other text", true, "abc", 0, LUA_TSTRING},
      {"nil", false, "", 0, LUA_TNIL},
      {"boolean", false, "", 0, LUA_TBOOLEAN},
      {"table", false, "", 0, LUA_TTABLE},
      {"beyond 2^24", true, "16777216", 1, LUA_TSTRING},
      {"negative", true, "-2.5", 1, LUA_TSTRING},
  };
  // The counts must match, so each argument was read exactly once.
  ASSERT_EQ(g_readings.size(), std::size(expected));
  for (size_t i = 0; i < g_readings.size(); ++i) {
    SCOPED_TRACE(expected[i].what);
    EXPECT_EQ(g_readings[i].hasString, expected[i].hasString);
    EXPECT_EQ(g_readings[i].text, expected[i].text);
    EXPECT_EQ(g_readings[i].isNumber, expected[i].isNumber);
    EXPECT_EQ(g_readings[i].typeAfter, expected[i].typeAfter);
  }
}

TEST_F(ScriptArgumentsTest, AHolderWithoutAStateReadsNothing) {
  lua_State* none = nullptr;
  EXPECT_EQ(ScriptGetString(&none, 1), nullptr);
  EXPECT_EQ(ScriptIsNumber(&none, 1), 0);
  EXPECT_EQ(ScriptGetString(nullptr, 1), nullptr);
  EXPECT_EQ(ScriptIsNumber(nullptr, 1), 0);

  // Any record whose first member is the state is a holder.
  ScriptObject script;
  struct Holder {
    lua_State* state;
    int other;
  } holder{ThreadOf(script), 0};
  // Pushes 3 onto the state's stack and reads it through the holder at index -1, the top.
  lua_pushnumber(holder.state, 3);
  EXPECT_EQ(ScriptIsNumber(&holder, -1), 1);
  EXPECT_STREQ(ScriptGetString(&holder, -1), "3");
  // Pops the value again so the stack is left as it was.
  lua_pop(holder.state, 1);
}

}  // namespace
