// Feeds arbitrary text to LuaScript::loadString and runs what compiles. Each
// run is bounded by a count hook (an instruction budget) and by an allocator
// that caps the state's memory; the natives registered exercise the argument
// and push helpers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/script/LuaScript.h"

namespace {

const int64_t kMemoryCap = 32 << 20;
const int kHookEvery = 1000;
const int kHookBudget = 200;  // 200,000 VM instructions per run

int64_t gUsed = 0;  // net bytes since the allocator was installed
int gHookCalls = 0;

void* cappedAlloc(void*, void* ptr, size_t osize, size_t nsize) {
    if (nsize == 0) {
        std::free(ptr);
        if (ptr) gUsed -= int64_t(osize);
        return nullptr;
    }
    const int64_t grow = int64_t(nsize) - (ptr ? int64_t(osize) : 0);
    if (grow > 0 && gUsed + grow > kMemoryCap) return nullptr;  // Lua raises a memory error
    void* p = std::realloc(ptr, nsize);
    if (p) gUsed += grow;
    return p;
}

void budgetHook(lua_State* L, lua_Debug*) {
    if (++gHookCalls > kHookBudget) luaL_error(L, "instruction budget spent");
}

int nativeMix(lua_State* L) {
    const int n = LuaScript::argCount(L);
    std::string s;
    double sum = 0;
    bool any = false;
    for (int i = 0; i <= n + 1; ++i) {
        s += LuaScript::stringArg(L, uint32_t(i));
        sum += LuaScript::numberArg(L, uint32_t(i));
        any = any || LuaScript::boolArg(L, uint32_t(i));
        (void)LuaScript::pointerArg(L, uint32_t(i));
    }
    int pushed = LuaScript::pushString(L, s);
    pushed += LuaScript::pushNumber(L, sum);
    pushed += LuaScript::pushBool(L, any ? 1 : 0);
    pushed += LuaScript::pushPointer(L, &gUsed);
    return pushed;
}

int nativeMany(lua_State* L) {
    // As many results as asked for, until the stack is full.
    const double want = LuaScript::numberArg(L, 1);
    int pushed = 0;
    while (pushed < want && pushed < 100000 && LuaScript::pushNumber(L, pushed) == 1) ++pushed;
    return pushed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        // echoStringArgs prints; keep the fuzzer's own output readable.
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)quiet;

    LuaScript script;
    if (!script.create()) return 0;
    script.registerFunction("echo", echoStringArgs);
    script.registerFunction("mix", nativeMix);
    script.registerFunction("many", nativeMany);

    lua_State* L = script.luaState();
    gUsed = 0;
    gHookCalls = 0;
    lua_setallocf(L, cappedAlloc, nullptr);
    lua_sethook(L, budgetHook, LUA_MASKCOUNT, kHookEvery);

    // The text ends at the first zero byte, as for any zero-terminated text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (script.loadString(text.c_str())) script.run();
    // A second chunk on the same state, as a game would run one after another.
    script.clearStack();
    gHookCalls = 0;
    if (script.loadString("return mix(1, 'a', true)")) script.run();
    script.close();
    return 0;
}
