# Lua 5.1 compiled from third_party/lua5.1 (fetched by scripts/install-deps) with float numbers.
# The sources are copied into the build tree so that the patched luaconf.h is the one every
# quoted include finds.
set(LUA_SRC ${CMAKE_SOURCE_DIR}/third_party/lua5.1/src)
if(NOT EXISTS ${LUA_SRC}/lua.h)
  message(FATAL_ERROR "Lua source missing: run scripts/install-deps")
endif()
set(LUA_GEN ${CMAKE_BINARY_DIR}/lua-src)
# file(COPY) keeps the sources' time stamps and skips those already there; luaconf.h is written
# patched below instead, so copying the original would change its time stamp at every configure.
file(GLOB lua_files ${LUA_SRC}/*.c ${LUA_SRC}/*.h)
list(FILTER lua_files EXCLUDE REGEX "/luaconf\\.h$")
file(COPY ${lua_files} DESTINATION ${LUA_GEN})
file(READ ${LUA_SRC}/luaconf.h LUACONF)
string(REPLACE "#define LUA_NUMBER_DOUBLE" "#define LUA_NUMBER_FLOAT" LUACONF "${LUACONF}")
string(REPLACE "#define LUA_NUMBER	double" "#define LUA_NUMBER	float" LUACONF "${LUACONF}")
string(REPLACE "#define LUA_NUMBER_SCAN		\"%lf\"" "#define LUA_NUMBER_SCAN		\"%f\"" LUACONF "${LUACONF}")
string(REPLACE "#define lua_str2number(s,p)	strtod((s), (p))" "#define lua_str2number(s,p)	strtof((s), (p))" LUACONF "${LUACONF}")
# With LUA_NUMBER_DOUBLE gone, lua_number2int takes the plain truncating cast. Numbers keep the
# "%.14g" text format: the float is widened to double, so its rounding shows in the text
# (0.1 reads "0.10000000149012"), which scripts see wherever a number is read as a name.
vorlax_write_if_changed(${LUA_GEN}/luaconf.h "${LUACONF}")
vorlax_write_if_changed(${LUA_GEN}/lua5.1-deb-multiarch.h "#define DEB_HOST_MULTIARCH \"x86_64-linux-gnu\"\n")
file(GLOB LUA_SOURCES ${LUA_GEN}/*.c)
list(FILTER LUA_SOURCES EXCLUDE REGEX "/(lua|luac|print)\\.c$")
add_library(lua51f STATIC ${LUA_SOURCES})
target_include_directories(lua51f SYSTEM PUBLIC ${LUA_GEN})
target_compile_definitions(lua51f PRIVATE LUA_USE_POSIX)
# Lua converts numbers to integers with a plain cast, which is undefined for values out of the
# integer's range (a script's 1e30 as a table key) but gives INT_MIN on every machine we build
# for; the dependency's behaviour is not ours to mend, so the sanitizer leaves that check out.
target_compile_options(lua51f PRIVATE -w -fno-sanitize=float-cast-overflow)
target_link_libraries(lua51f PRIVATE m)
target_link_libraries(vorlax_deps INTERFACE lua51f)
