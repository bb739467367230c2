/*
 * Wraps one Lua state through a fixed cycle: create, register natives, load a chunk, run it, read
 * the results, clear the stack. The loaded flag links the steps: a successful load sets it, run
 * consumes it, and registration is refused while it is set. The static helpers don't touch the
 * object; they work on the state that Lua hands to a native function.
 */
#include "engine/script/LuaScript.h"

#include <cstdio>

#include "engine/data/FileUtils.h"

namespace {

// Precompiled chunks start with the signature's escape byte; the loader would
// accept them and trust their bytecode, so they are refused before it sees them.
bool isBinaryChunk(const char* text) { return text[0] == LUA_SIGNATURE[0]; }

// Compares before the index is cast to int: 0xFFFFFFFF would become -1, which Lua reads as the top
// of the stack. A null state has an argument count of 0, so no index is valid for it.
bool validIndex(lua_State* state, uint32_t index) {
    return index != 0 && index <= uint32_t(LuaScript::argCount(state));
}

// Passed by address through lua_cpcall. The name is borrowed from the caller's string, so the
// record is good only during that call.
struct Registration {
    const char* name;
    lua_CFunction function;
};

// Stores the function as a global; run as a protected call, so that an
// error in it (no memory, or a __newindex of the globals that refuses) is
// a false result instead of Lua's panic, which prints on the standard error
// and ends the process.
int registerGlobal(lua_State* state) {
    const Registration* r = static_cast<const Registration*>(lua_touserdata(state, 1));
    lua_pushcclosure(state, r->function, 0);
    lua_setfield(state, LUA_GLOBALSINDEX, r->name);
    return 0;
}

}  // namespace

LuaScript::~LuaScript() { close(); }

bool LuaScript::create() {
    close();
    state_ = luaL_newstate();
    return state_ != nullptr;
}

void LuaScript::close() {
    if (state_ != nullptr) lua_close(state_);
    // Nulling the pointer makes a second close harmless, such as the destructor's after an
    // explicit one.
    state_ = nullptr;
    loaded_ = 0;
}

bool LuaScript::registerFunction(const std::string& name, lua_CFunction fn) {
    if (state_ == nullptr || loaded_ != 0 || fn == nullptr || name.empty()) return false;
    // Reserves the slot for the error message that a failed protected call leaves; a successful
    // one leaves nothing on the stack.
    if (!lua_checkstack(state_, 1)) return false;
    Registration r{name.c_str(), fn};
    if (lua_cpcall(state_, registerGlobal, &r) == 0) return true;
    lua_pop(state_, 1);  // the error message
    return false;
}

bool LuaScript::loadString(const char* text) {
    // Cleared before the checks, so a failed load also withdraws a chunk that was loaded earlier
    // and not yet run.
    loaded_ = 0;
    if (state_ == nullptr || text == nullptr || text[0] == '\0') return false;
    if (isBinaryChunk(text)) return false;
    if (luaL_loadstring(state_, text) == 0) loaded_ = 1;
    return loaded_ == 1;
}

bool LuaScript::loadFile(const std::string& path) {
    if (state_ == nullptr) return false;
    loaded_ = 0;
    std::string text;  // regular files only; empty ones are refused
    if (fileToString(path, &text) && text[0] != '\0' && !isBinaryChunk(text.c_str()) &&
        luaL_loadstring(state_, text.c_str()) == 0)
        loaded_ = 1;
    const bool ok = loaded_ == 1;
    // Closing also discards the registered globals and the compile message, so the caller must
    // create the state and register its functions again before another load.
    if (!ok) close();
    return ok;
}

bool LuaScript::run() {
    if (state_ == nullptr || loaded_ != 1) return false;
    // Cleared before the call because lua_pcall removes the function from the stack whether it
    // succeeds or fails. The compiled chunk must still be on top of the stack here.
    loaded_ = 0;
    return lua_pcall(state_, 0, LUA_MULTRET, 0) == 0;
}

void LuaScript::clearStack() {
    if (state_ != nullptr) lua_settop(state_, 0);
}

int LuaScript::argCount(lua_State* state) { return state == nullptr ? 0 : lua_gettop(state); }

double LuaScript::numberArg(lua_State* state, uint32_t index) {
    // lua_isnumber also accepts strings that convert, so the argument "12" gives 12.0.
    if (!validIndex(state, index) || !lua_isnumber(state, int(index))) return 0.0;
    return double(lua_tonumber(state, int(index)));
}

bool LuaScript::boolArg(lua_State* state, uint32_t index) {
    if (!validIndex(state, index)) return false;
    // The type test is needed because lua_toboolean treats 0 and the empty string as true; here
    // only a real boolean counts.
    return lua_type(state, int(index)) == LUA_TBOOLEAN && lua_toboolean(state, int(index)) != 0;
}

const void* LuaScript::pointerArg(lua_State* state, uint32_t index) {
    if (!validIndex(state, index)) return nullptr;
    return lua_topointer(state, int(index));
}

std::string LuaScript::stringArg(lua_State* state, uint32_t index) {
    if (!validIndex(state, index) || !lua_isstring(state, int(index))) return std::string();
    size_t len = 0;
    // For a number, Lua converts the stack slot itself to a string. The result is copied because
    // Lua may free its own string once the value leaves the stack.
    const char* s = lua_tolstring(state, int(index), &len);
    return s == nullptr ? std::string() : std::string(s, len);
}

// The returned count is what a native function reports to Lua as its number of results, so a
// native can end by returning a push helper's value directly.
int LuaScript::pushBool(lua_State* state, uint8_t flag) {
    if (state == nullptr || !lua_checkstack(state, 1)) return 0;
    lua_pushboolean(state, flag == 1 ? 1 : 0);
    return 1;
}

int LuaScript::pushNumber(lua_State* state, double value) {
    if (state == nullptr || !lua_checkstack(state, 1)) return 0;
    lua_pushnumber(state, lua_Number(value));
    return 1;
}

int LuaScript::pushPointer(lua_State* state, void* pointer) {
    if (state == nullptr || !lua_checkstack(state, 1)) return 0;
    lua_pushlightuserdata(state, pointer);
    return 1;
}

int LuaScript::pushString(lua_State* state, const std::string& text) {
    if (state == nullptr || !lua_checkstack(state, 1)) return 0;
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}

int echoStringArgs(lua_State* state) {
    const int count = LuaScript::argCount(state);
    for (int i = 1; i <= count; ++i) {
        const std::string text = LuaScript::stringArg(state, uint32_t(i));
        std::printf(" -> %d : String(", i);
        // Written by length because printf's %s would stop at a zero byte inside the string.
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputs(")\n", stdout);
    }
    return LuaScript::pushString(state, "Coucou :)");
}
