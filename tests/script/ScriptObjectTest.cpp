// A script task's object: its state and thread, loading, resuming, libraries, files and failures.
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <vector>

#include "io/TempDataRoot.h"
#include "platform/system/DebugOutput.h"
#include "script/ScriptObject.h"
#include "script/ScriptTestSupport.h"

namespace {

using ScriptObjectTest = ScriptTest;

TEST_F(ScriptObjectTest, ANewObjectHasAStateAndAThreadAndIsReady) {
  ScriptObject script;
  EXPECT_EQ(script.GetStatus(), kScriptReady);
  EXPECT_EQ(script.GetError(), 0);
  EXPECT_NE(ThreadOf(script), nullptr);
  EXPECT_GT(script.GetMemoryUsage(), 0u);
  EXPECT_STREQ(script.GetName(), "");
  EXPECT_EQ(script.Create(), kScriptReady);  // nothing is missing: nothing is made again
}

TEST_F(ScriptObjectTest, CodeRunsAcrossResumesUntilItReturns) {
  ScriptObject script;
  ASSERT_EQ(script.OpenLibraries(kScriptLibBase), 1);
  // Values pushed before the load become the chunk's arguments; the values a yield leaves on the
  // stack come back as the results of the yield.
  lua_State* thread = ThreadOf(script);
  lua_pushnumber(thread, 2);
  lua_pushnumber(thread, 3);
  // Values 2 and 3 become the chunk's `...`, so a = 2 and b = 3; the base library opened above is
  // what makes coroutine.yield available.
  ASSERT_EQ(LoadText(script,
                     "local a, b = ...\n"
                     "sum = a + b\n"
                     "back = coroutine.yield(sum * 10)\n"
                     "steps = 2\n"
                     "coroutine.yield()\n"
                     "steps = 3\n"),
            1);
  EXPECT_EQ(script.GetStatus(), kScriptLoaded);
  // The first resume runs to the first yield: sum = 2 + 3 = 5, and the yield leaves 5 * 10 = 50 on
  // the thread's stack.
  EXPECT_EQ(script.Resume(), kScriptYielded);
  EXPECT_EQ(GlobalNumber(script, "sum"), 5.0f);
  // The second resume hands that leftover 50 back as the yield's result, so back = 50, then stops
  // at the second yield with steps = 2.
  EXPECT_EQ(script.Resume(), kScriptYielded);
  EXPECT_EQ(GlobalNumber(script, "back"), 50.0f);
  EXPECT_EQ(GlobalNumber(script, "steps"), 2.0f);
  // The third resume runs past the last yield to the end of the chunk, so steps becomes 3 and the
  // task is finished.
  EXPECT_EQ(script.Resume(), kScriptFinished);
  EXPECT_EQ(GlobalNumber(script, "steps"), 3.0f);
  EXPECT_EQ(script.Resume(), kScriptFinished);  // nothing left to run
}

TEST_F(ScriptObjectTest, OnlyAReadyObjectTakesCode) {
  ScriptObject script;
  EXPECT_EQ(script.Resume(), kScriptReady);  // nothing loaded: nothing runs
  ASSERT_EQ(LoadText(script, "x = 1"), 1);
  lua_State* thread = ThreadOf(script);
  // The stack height is recorded so the refused second load can be shown to push nothing.
  const int top = lua_gettop(thread);
  // A second load while code is already loaded returns 0 and leaves both the status and the stack
  // unchanged.
  EXPECT_EQ(LoadText(script, "x = 2"), 0);
  EXPECT_EQ(script.GetStatus(), kScriptLoaded);
  EXPECT_EQ(lua_gettop(thread), top);
  EXPECT_EQ(script.Resume(), kScriptFinished);
  // x is 1, so the first chunk ran and the refused one never replaced it.
  EXPECT_EQ(GlobalNumber(script, "x"), 1.0f);
  // After finishing, loads are still refused: only the ready status accepts code.
  EXPECT_EQ(LoadText(script, "x = 3"), 0);
  EXPECT_EQ(script.GetStatus(), kScriptFinished);
}

TEST_F(ScriptObjectTest, FailuresLeaveStatusMinusOneWithLuasCode) {
  // Each case gives the expected LoadText result (0 when compiling already fails, 1 when the
  // failure only shows on Resume) and the Lua error code GetError must then report.
  struct Case {
    const char* what;
    const char* code;
    int32_t loadResult;
    int32_t error;
  };
  const Case cases[] = {
      {"syntax error", "x = = 1", 0, LUA_ERRSYNTAX},
      {"runtime error", "local t = nil; t.field = 1", 1, LUA_ERRRUN},
      {"error called", "error('stop')", 1, LUA_ERRRUN},
      {"yield without the base library", "coroutine.yield()", 1, LUA_ERRRUN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object per case, so one case's failed status cannot carry into the next.
    ScriptObject script;
    EXPECT_EQ(LoadText(script, c.code), c.loadResult);
    // Only a chunk that loaded is resumed; a syntax error is already recorded by the load itself.
    if (c.loadResult == 1) {
      EXPECT_EQ(script.Resume(), kScriptError);
    }
    EXPECT_EQ(script.GetStatus(), kScriptError);
    EXPECT_EQ(script.GetError(), c.error);
    // The failed task stays failed.
    EXPECT_EQ(script.Resume(), kScriptError);
    // A load on the failed object is refused and the first error code stays, not replaced by a
    // later one.
    EXPECT_EQ(LoadText(script, "x = 1"), 0);
    EXPECT_EQ(script.GetError(), c.error);
  }
}

// A script that never yields ends at its run's instruction budget with status -1 and a message,
// also when it catches errors itself, and a run of shared code on the state likewise; work that
// yields in time gets a fresh budget with every resume.
TEST_F(ScriptObjectTest, ARunThatNeverYieldsEndsAtItsInstructionBudget) {
  platform::DebugCapture debug;
  // The budget is a process-wide setting, so it is saved here and restored at the end of the test.
  const uint32_t saved = GetScriptInstructionBudget();
  // A budget of 200000 instructions makes the endless loops fail quickly.
  SetScriptInstructionBudget(200000);
  const char* loops[] = {"while true do end",
                         "while true do pcall(function() while true do end end) end"};
  for (const char* loop : loops) {
    SCOPED_TRACE(loop);
    ScriptObject script;
    script.OpenLibraries(kScriptLibBase);
    // The name is set so the debug message can be matched to this task.
    script.SetName("Setup");
    ASSERT_EQ(LoadText(script, loop), 1);
    EXPECT_EQ(script.Resume(), kScriptError);
    EXPECT_EQ(script.GetError(), LUA_ERRRUN);
  }
  bool told = false;
  // Every captured line is searched for one naming both the task and the budget, as the message
  // may come on any line.
  for (const std::string& line : debug.Texts()) {
    told = told || (line.find("Setup") != std::string::npos &&
                     line.find("instruction budget") != std::string::npos);
  }
  EXPECT_TRUE(told);

  ScriptObject shared;
  // 17 is the length of the loop text; RunBuffer ends under the same budget, returns 0 and marks
  // the whole object as failed.
  EXPECT_EQ(shared.RunBuffer("while true do end", 17), 0);
  EXPECT_EQ(shared.GetStatus(), kScriptError);

  // 50000 instructions or so per resume, far more in all: every resume has its own budget.
  ScriptObject worker;
  worker.OpenLibraries(kScriptLibBase);
  ASSERT_EQ(LoadText(worker,
                     "for frame = 1, 20 do\n"
                     "  local n = 0\n"
                     "  for i = 1, 10000 do n = n + i end\n"
                     "  coroutine.yield()\n"
                     "end\n"),
            1);
  int32_t status = kScriptLoaded;
  // The chunk yields 20 times, so the 21st resume should finish it; the cap of 30 stops the loop
  // if it never does.
  for (int frame = 0; frame < 30 && status != kScriptFinished && status != kScriptError; ++frame) {
    status = worker.Resume();
  }
  EXPECT_EQ(status, kScriptFinished);
  SetScriptInstructionBudget(saved);
}

TEST_F(ScriptObjectTest, APausedTaskReportsFiveAndIsNotResumed) {
  ScriptObject script;
  script.OpenLibraries(kScriptLibBase);
  // Pausing before any code is loaded leaves the status at ready.
  script.Pause();
  EXPECT_EQ(script.GetStatus(), kScriptReady);  // five only at status 2 or 3
  ASSERT_EQ(LoadText(script, "n = 1; coroutine.yield(); n = 2"), 1);
  // The earlier Pause was kept: once code is loaded the status reads paused.
  EXPECT_EQ(script.GetStatus(), kScriptPaused);
  EXPECT_EQ(script.Resume(), kScriptPaused);
  // The paused resume did not run the chunk, so n has not been set yet.
  EXPECT_EQ(GlobalType(script, "n"), LUA_TNIL);
  script.Unpause();
  EXPECT_EQ(script.Resume(), kScriptYielded);
  // Pausing between yields blocks the next resume too; n keeps the 1 from the first run.
  script.Pause();
  EXPECT_EQ(script.GetStatus(), kScriptPaused);
  EXPECT_EQ(script.Resume(), kScriptPaused);
  EXPECT_EQ(GlobalNumber(script, "n"), 1.0f);
  script.Unpause();
  EXPECT_EQ(script.Resume(), kScriptFinished);
  // Once finished, Pause no longer changes the reported status.
  script.Pause();
  EXPECT_EQ(script.GetStatus(), kScriptFinished);
}

TEST_F(ScriptObjectTest, ResetClosesTheState) {
  ScriptObject script;
  // 0xFF opens all eight libraries, as the mask test below shows.
  script.OpenLibraries(0xFF);
  LoadText(script, "x = 1");
  // The task is paused first to show Reset also clears the pause flag.
  script.Pause();
  script.Reset();
  EXPECT_EQ(script.GetStatus(), kScriptFinished);
  EXPECT_FALSE(script.IsPaused());
  EXPECT_EQ(ThreadOf(script), nullptr);
  EXPECT_EQ(script.GetMemoryUsage(), 0u);
  // After Reset, every call that needs a state returns 0.
  EXPECT_EQ(LoadText(script, "x = 2"), 0);
  EXPECT_EQ(RunText(script, "x = 2"), 0);
  EXPECT_EQ(script.OpenLibraries(1), 0);
  EXPECT_EQ(script.GetStatus(), kScriptFinished);  // calls without a state change nothing
  // Create makes a fresh state and thread.
  EXPECT_EQ(script.Create(), kScriptReady);
  EXPECT_NE(ThreadOf(script), nullptr);
}

TEST_F(ScriptObjectTest, NamesKeepAtMost31Characters) {
  ScriptObject script;
  script.SetName("Setup");
  EXPECT_STREQ(script.GetName(), "Setup");
  // A 40-character name keeps only its first 31 characters.
  script.SetName("0123456789012345678901234567890123456789");
  EXPECT_STREQ(script.GetName(), "0123456789012345678901234567890");
  // A null name clears the name to empty.
  script.SetName(nullptr);
  EXPECT_STREQ(script.GetName(), "");
}

TEST_F(ScriptObjectTest, LibraryMaskOpensTheLibrariesOfItsBits) {
  // Library table names in bit order: bit 0 goes with coroutine, bit 7 with debug.
  const char* const names[] = {"coroutine", "package", "string", "table",
                               "math",      "io",      "os",     "debug"};
  // Covers no bits, each single bit, two mixes and all eight; 0x1FF adds a ninth bit that must
  // change nothing beyond 0xFF.
  for (uint32_t mask : {0x00u, 0x01u, 0x02u, 0x04u, 0x08u, 0x10u, 0x20u, 0x40u, 0x80u, 0x1Fu,
                        0x5Au, 0xFFu, 0x1FFu}) {
    SCOPED_TRACE(mask);
    ScriptObject script;
    ASSERT_EQ(script.OpenLibraries(mask), 1);
    const bool all = (mask & 0xFF) == 0xFF;
    // print comes only with bit 0, the base library, or with the full mask.
    EXPECT_EQ(GlobalType(script, "print") == LUA_TFUNCTION, all || (mask & 1) != 0);
    for (uint32_t bit = 0; bit < 8; ++bit) {
      const bool opened = all || (mask & (1u << bit)) != 0;
      EXPECT_EQ(GlobalType(script, names[bit]) == LUA_TTABLE, opened) << names[bit];
    }
    // The collector runs again afterwards: garbage does not pile up.
    const size_t before = script.GetMemoryUsage();
    // 30000 short-lived tables must leave usage less than 1 MiB above the figure before them.
    ASSERT_EQ(RunText(script, "for i = 1, 30000 do local t = {} end"), 1);
    EXPECT_LT(script.GetMemoryUsage(), before + 1024 * 1024);
  }
}

TEST_F(ScriptObjectTest, RunBufferRunsSharedCodeOnTheState) {
  ScriptObject script;
  script.OpenLibraries(kScriptLibBase | kScriptLibMath);
  // RunText runs at once on the shared state, so Twice becomes a global that the chunk loaded next
  // can call: Twice(21) = 42.
  ASSERT_EQ(RunText(script, "function Twice(v) return v * 2 end"), 1);
  ASSERT_EQ(LoadText(script, "result = Twice(21)"), 1);
  EXPECT_EQ(script.Resume(), kScriptFinished);
  EXPECT_EQ(GlobalNumber(script, "result"), 42.0f);
  EXPECT_EQ(script.RunBuffer(nullptr, 10), 1);  // no data: an empty chunk

  ScriptObject failing;
  // A failing run returns 0 and marks the object failed with Lua's runtime error code.
  EXPECT_EQ(RunText(failing, "error('no')"), 0);
  EXPECT_EQ(failing.GetStatus(), kScriptError);
  EXPECT_EQ(failing.GetError(), LUA_ERRRUN);
  ScriptObject broken;
  // The lone keyword is incomplete code, so it fails while compiling with a syntax error.
  EXPECT_EQ(RunText(broken, "function"), 0);
  EXPECT_EQ(broken.GetError(), LUA_ERRSYNTAX);
}

// Counts calls across every script of the test; the test sets it back to 0 first.
int g_calls = 0;
// A Lua C function: it bumps the counter and pushes the new count; returning 1 tells Lua there is
// one result.
int CountCall(lua_State* state) {
  ++g_calls;
  lua_pushnumber(state, static_cast<lua_Number>(g_calls));
  return 1;
}
// A luaL_Reg list ends with a null pair, so the lauxlib registration knows where to stop.
const luaL_Reg kCounter[] = {{"Count", CountCall}, {nullptr, nullptr}};

TEST_F(ScriptObjectTest, RegisteredFunctionsAreCalledByScripts) {
  g_calls = 0;
  ScriptObject script;
  // The same list is registered twice: once into a Counter table, once with a null name straight
  // into the globals.
  ASSERT_EQ(script.RegisterLibrary(kCounter, "Counter"), 1);
  ASSERT_EQ(script.RegisterLibrary(kCounter, nullptr), 1);  // among the globals
  EXPECT_EQ(script.RegisterLibrary(nullptr, "Counter"), 0);
  ASSERT_EQ(LoadText(script, "a = Counter.Count(); b = Count()"), 1);
  EXPECT_EQ(script.Resume(), kScriptFinished);
  // Both names reach the same counter, so the first call gives 1 and the second 2, in the order of
  // the chunk.
  EXPECT_EQ(GlobalNumber(script, "a"), 1.0f);
  EXPECT_EQ(GlobalNumber(script, "b"), 2.0f);

  // A name already taken by something that is not a table is Lua's error, not a crash.
  ScriptObject clash;
  clash.OpenLibraries(kScriptLibBase);
  // print is already a function, not a table, so registering under it returns 0 and fails the
  // object with a runtime error.
  EXPECT_EQ(clash.RegisterLibrary(kCounter, "print"), 0);
  EXPECT_EQ(clash.GetStatus(), kScriptError);
  EXPECT_EQ(clash.GetError(), LUA_ERRRUN);
}

TEST_F(ScriptObjectTest, FilesAreReadThroughTheGamesFileReader) {
  TempDataRoot root;
  const std::string shared = "function Add(a, b) return a + b end\n";
  // The first line starts with '#' and is skipped; Add(4, 5) = 9 shows the rest ran.
  const std::string task = "#!first line is skipped\nvalue = Add(4, 5)\n";
  const std::string bad = "#\nvalue = 1\nvalue = = 2\n";
  root.Write("Game\\Script\\Shared.lua", datagen::Bytes(shared.begin(), shared.end()));
  root.Write("Game\\Script\\Task.lua", datagen::Bytes(task.begin(), task.end()));
  root.Write("Game\\Script\\Bad.lua", datagen::Bytes(bad.begin(), bad.end()));

  ScriptObject script;
  // RunFile runs the shared definitions at once, making Add a global for the task loaded next.
  ASSERT_EQ(script.RunFile("game\\SCRIPT\\shared.lua"), 1);  // letter case as the game gives it
  ASSERT_EQ(script.LoadFile("Game\\Script\\Task.lua"), 1);
  EXPECT_EQ(script.Resume(), kScriptFinished);
  EXPECT_EQ(GlobalNumber(script, "value"), 9.0f);

  // The message names the file and the line as it stands in the file.
  ScriptObject broken;
  EXPECT_EQ(broken.LoadFile("Game\\Script\\Bad.lua"), 0);
  EXPECT_EQ(broken.GetError(), LUA_ERRSYNTAX);
  // The load leaves its error message on top of the thread's stack.
  const char* message = lua_tostring(ThreadOf(broken), -1);
  ASSERT_NE(message, nullptr);
  EXPECT_NE(std::string(message).find("Game\\Script\\Bad.lua:3:"), std::string::npos) << message;

  // A missing file and a null path both give LUA_ERRFILE, for running and for loading.
  for (const char* path : {"Game\\Script\\Missing.lua", static_cast<const char*>(nullptr)}) {
    ScriptObject missing;
    EXPECT_EQ(missing.RunFile(path), 0);
    EXPECT_EQ(missing.GetError(), LUA_ERRFILE);
    ScriptObject missingLoad;
    EXPECT_EQ(missingLoad.LoadFile(path), 0);
    EXPECT_EQ(missingLoad.GetError(), LUA_ERRFILE);
  }
}

// A lua_Writer for lua_dump: it appends each block Lua hands over to the vector passed as
// userData; returning 0 lets the dump go on.
int CollectBytes(lua_State*, const void* data, size_t size, void* userData) {
  auto* bytes = static_cast<std::vector<char>*>(userData);
  bytes->insert(bytes->end(), static_cast<const char*>(data), static_cast<const char*>(data) + size);
  return 0;
}

TEST_F(ScriptObjectTest, PrecompiledChunksAreRefusedByEveryLoad) {
  std::vector<char> chunk;
  {
    // A plain Lua state of its own compiles the source into binary chunk bytes.
    lua_State* compiler = luaL_newstate();
    const char* code = "value = 7";
    ASSERT_EQ(luaL_loadbuffer(compiler, code, std::strlen(code), "compiled"), 0);
    ASSERT_EQ(lua_dump(compiler, CollectBytes, &chunk), 0);
    lua_close(compiler);
  }
  ASSERT_FALSE(chunk.empty());
  // Lua's binary chunks start with the escape character, so this checks a binary chunk was really
  // made.
  EXPECT_EQ(chunk[0], '\033');

  ScriptObject loaded;
  EXPECT_EQ(loaded.LoadBuffer(chunk.data(), chunk.size(), "compiled"), 0);
  EXPECT_EQ(loaded.GetError(), LUA_ERRSYNTAX);
  ScriptObject run;
  EXPECT_EQ(run.RunBuffer(chunk.data(), chunk.size()), 0);
  EXPECT_EQ(run.GetError(), LUA_ERRSYNTAX);
  // value is still nil, so nothing of the refused chunk ran.
  EXPECT_EQ(GlobalType(run, "value"), LUA_TNIL);
  // From a file too, also behind a '#' line.
  TempDataRoot root;
  std::string file(chunk.begin(), chunk.end());
  root.Write("Game\\compiled.luac", datagen::Bytes(file.begin(), file.end()));
  // The same bytes behind a '#!' line, which the file loader skips, so the binary start must also
  // be caught after it.
  const std::string hashed = "#!lua\n" + file;
  root.Write("Game\\hashed.luac", datagen::Bytes(hashed.begin(), hashed.end()));
  for (const char* path : {"Game\\compiled.luac", "Game\\hashed.luac"}) {
    SCOPED_TRACE(path);
    ScriptObject fromFile;
    EXPECT_EQ(fromFile.LoadFile(path), 0);
    EXPECT_EQ(fromFile.GetError(), LUA_ERRSYNTAX);
    ScriptObject ranFile;
    EXPECT_EQ(ranFile.RunFile(path), 0);
    EXPECT_EQ(ranFile.GetError(), LUA_ERRSYNTAX);
  }
  ScriptObject text;
  EXPECT_EQ(LoadText(text, "value = 8"), 1);  // source text still loads
}

TEST_F(ScriptObjectTest, NumbersAreSinglePrecision) {
  ScriptObject script;
  script.OpenLibraries(kScriptLibBase | kScriptLibString);
  // 16777217 is 2^24 + 1, which a float cannot hold; it rounds to 16777216, so the comparison is
  // true.
  ASSERT_EQ(LoadText(script,
                     "big = 16777217\n"
                     "same = (16777217 == 16777216)\n"
                     "text = tostring(0.1)\n"
                     "third = 1 / 3\n"
                     "hex = tonumber('0x10')\n"),
            1);
  ASSERT_EQ(script.Resume(), kScriptFinished);
  EXPECT_EQ(GlobalNumber(script, "big"), 16777216.0f);
  lua_State* thread = ThreadOf(script);
  lua_getfield(thread, LUA_GLOBALSINDEX, "same");
  EXPECT_TRUE(lua_toboolean(thread, -1));
  lua_getfield(thread, LUA_GLOBALSINDEX, "text");
  // 0.1 as a float printed with 14 significant digits shows its rounding error.
  EXPECT_STREQ(lua_tostring(thread, -1), "0.10000000149012");
  lua_pop(thread, 2);
  EXPECT_EQ(GlobalNumber(script, "third"), 1.0f / 3.0f);
  EXPECT_EQ(GlobalNumber(script, "hex"), 16.0f);
  EXPECT_EQ(sizeof(lua_Number), sizeof(float));
  // Conversions to integers truncate toward zero.
  lua_pushnumber(thread, 2.9f);
  lua_pushnumber(thread, -2.9f);
  EXPECT_EQ(lua_tointeger(thread, -2), 2);
  EXPECT_EQ(lua_tointeger(thread, -1), -2);
  lua_pop(thread, 2);
}

TEST_F(ScriptObjectTest, AShortageOfMemoryIsAnErrorOfTheTask) {
  ScriptObject script;
  ASSERT_EQ(LoadText(script,
                     "local t = {}\n"
                     "for i = 1, 100000000 do t[i] = {i, i, i, i} end\n"),
            1);
  EXPECT_EQ(script.Resume(), kScriptError);
  EXPECT_EQ(script.GetError(), LUA_ERRMEM);
  // The state stays whole: closing it gives every block back (checked after the test).
}

TEST_F(ScriptObjectTest, WithoutHeapMemoryNoStateIsMade) {
  // A heap that was never configured hands out no memory, so construction fails.
  Heap unconfigured;
  SetScriptHeap(&unconfigured);
  ScriptObject none;
  // A failed construction reads as status error with kScriptErrorNoState, and every later call
  // returns 0.
  EXPECT_EQ(none.GetStatus(), kScriptError);
  EXPECT_EQ(none.GetError(), kScriptErrorNoState);
  EXPECT_EQ(ThreadOf(none), nullptr);
  EXPECT_EQ(none.OpenLibraries(0xFF), 0);
  EXPECT_EQ(none.RegisterLibrary(kCounter, "Counter"), 0);
  EXPECT_EQ(RunText(none, "x = 1"), 0);
  EXPECT_EQ(LoadText(none, "x = 1"), 0);
  EXPECT_EQ(none.GetMemoryUsage(), 0u);

  // Heaps that run dry at every step of the making: either a whole object or error 4, and
  // whatever was made is given back.
  int made = 0;
  int refused = 0;
  // The arena sizes run from 6400 to 20480 bytes in steps of 64, 221 sizes in all, so memory runs
  // out at different points of creation.
  for (uint32_t arena = 6400; arena <= 20480; arena += 64) {
    SCOPED_TRACE(arena);
    Heap tiny;
    const HeapConfig config{arena, 256, 0, 1, nullptr};
    ASSERT_EQ(tiny.Configure(&config), kOk);
    SetScriptHeap(&tiny);
    {
      ScriptObject small;
      if (small.GetStatus() == kScriptReady) {
        ++made;
        EXPECT_NE(ThreadOf(small), nullptr);
      } else {
        ++refused;
        EXPECT_EQ(small.GetError(), kScriptErrorNoState);
        EXPECT_EQ(ThreadOf(small), nullptr);
      }
    }
    // Whether creation worked or not, no block stays live and the heap stays consistent.
    EXPECT_EQ(tiny.GetLiveCount(), 0u);
    EXPECT_EQ(tiny.CheckIntegrity(), kOk);
  }
  EXPECT_GT(made, 0);
  EXPECT_GT(refused, 0);
  // The shared test heap is put back for the rest of the test and for TearDown.
  SetScriptHeap(&ScriptTestHeap());
}

}  // namespace

// The memory figure is Lua's own count: kilobytes x 1024 plus the remainder in bytes.
TEST_F(ScriptObjectTest, MemoryUsageIsLuasKilobytesAndRemainder) {
  ScriptObject script;
  ASSERT_EQ(script.OpenLibraries(kScriptLibBase), 1);
  // 3000 small tables are kept in a global, so usage is well above 64 KB when it is measured.
  ASSERT_EQ(RunText(script, "kept = {} for i = 1, 3000 do kept[i] = {i} end"), 1);
  lua_State* thread = ThreadOf(script);
  // LUA_GCCOUNT gives whole kilobytes and LUA_GCCOUNTB the bytes beyond them; for example 70 and
  // 300 give 70 * 1024 + 300 = 71980.
  const int32_t kilobytes = lua_gc(thread, LUA_GCCOUNT, 0);
  const int32_t bytes = lua_gc(thread, LUA_GCCOUNTB, 0);
  EXPECT_GT(kilobytes, 64);
  EXPECT_EQ(script.GetMemoryUsage(), static_cast<size_t>(kilobytes) * 1024 + static_cast<size_t>(bytes));
}
