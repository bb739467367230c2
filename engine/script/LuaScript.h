#pragma once
// One Lua 5.1 state with no standard library opened: scripts see only the
// globals the game registers. Native functions are registered first, then a
// chunk is loaded from text or a file and run; the chunk's results (or an
// error message) stay on the state's stack for the caller to read.
#include <lua.hpp>

#include <cstdint>
#include <string>

class LuaScript {
public:
    LuaScript() = default;
    ~LuaScript();
    LuaScript(const LuaScript&) = delete;
    LuaScript& operator=(const LuaScript&) = delete;

    // Closes any existing state, then makes a new one.
    bool create();
    void close();
    bool isCreated() const { return state_ != nullptr; }
    uint8_t isLoaded() const { return loaded_; }

    // Stores fn as the global `name`. Refused without a state, while a chunk
    // is loaded and not yet run, for a null function or an empty name.
    bool registerFunction(const std::string& name, lua_CFunction fn);

    // Compiles zero-terminated text. False for no state, null or empty text,
    // a precompiled binary chunk (refused by its signature, nothing pushed),
    // or a compile error (message left on the stack). The state is kept.
    bool loadString(const char* text);

    // Compiles the text of a regular file, up to its first zero byte. Any
    // failure (missing, not a regular file, empty, unreadable, too large,
    // binary chunk, compile error) closes the whole state.
    bool loadFile(const std::string& path);

    // Runs the loaded chunk once, results kept on the stack; on a runtime
    // error false with the message on the stack.
    bool run();

    // The raw state (null when none), for reading results off the stack.
    lua_State* luaState() const { return state_; }
    // Pops everything left on the stack (results, error messages).
    void clearStack();

    // Helpers for native functions; argument indices count from 1. An index
    // of 0 or above argCount gives 0.0, false, null or an empty string.
    static int argCount(lua_State* state);
    static double numberArg(lua_State* state, uint32_t index);
    static bool boolArg(lua_State* state, uint32_t index);
    static const void* pointerArg(lua_State* state, uint32_t index);
    // A copy of a string (or number, in Lua's text form), zero bytes included.
    static std::string stringArg(lua_State* state, uint32_t index);

    // Each pushes one value and returns 1, or pushes nothing and returns 0
    // for a null state or a full stack.
    static int pushBool(lua_State* state, uint8_t flag);  // true only for 1
    static int pushNumber(lua_State* state, double value);
    static int pushPointer(lua_State* state, void* pointer);
    static int pushString(lua_State* state, const std::string& text);  // zero bytes included

private:
    lua_State* state_ = nullptr;
    uint8_t loaded_ = 0;
};

// Lua raises errors inside native functions (a failed allocation included) by
// a long jump past the native's frame: C++ locals that own memory and are
// alive across a Lua call are then not destroyed. Natives keep such objects
// in scopes that end before the next Lua call.

// Sample native function: prints " -> i : String(text)" for every argument
// and returns the one string "Coucou :)".
int echoStringArgs(lua_State* state);
