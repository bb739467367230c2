// Feeds arbitrary text to LuaScript::loadString and runs what compiles. Each
// run is bounded by a count hook (an instruction budget) and by an allocator
// that caps the state's memory; the natives registered exercise the argument
// and push helpers.
//
// The Lua library comes from the system, without coverage instrumentation, so
// the harness reports what it observes (kind of compile or run error, how
// long a chunk ran, the types it returned) as extra coverage counters: inputs
// that reach new behaviour inside the library are kept and mutated further.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/script/LuaScript.h"

namespace {

const int64_t kMemoryCap = 32 << 20;
const int kHookEvery = 1000;
const int kHookBudget = 200;  // 200,000 VM instructions per run

#if defined(__clang__) && defined(QUILL_FUZZING)
__attribute__((used, section("__libfuzzer_extra_counters")))
#endif
uint8_t gSignals[1 << 14];

void note(uint32_t a, uint32_t b = 0) {
    uint32_t h = (a * 0x9E3779B1u) ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    uint8_t& c = gSignals[h % sizeof gSignals];
    if (c < 255) ++c;
}

uint32_t hashText(const char* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(p[i])) * 16777619u;
    return h;
}

uint32_t log2Bucket(uint64_t v) {
    uint32_t b = 0;
    while (v) {
        ++b;
        v >>= 1;
    }
    return b;
}

// The kind of an error message: its text after the "[string ...]:line:"
// prefix, up to the token it quotes ("near 'x'"), so that messages differing
// only in names or line numbers count as one.
uint32_t errorKind(lua_State* L) {
    size_t n = 0;
    const char* m = lua_tolstring(L, -1, &n);
    if (m == nullptr) return 1;
    const char* end = m + n;
    const char* p = static_cast<const char*>(std::memchr(m, ']', n));
    if (p) {
        p = static_cast<const char*>(std::memchr(p, ':', size_t(end - p)));
        if (p) p = static_cast<const char*>(std::memchr(p + 1, ':', size_t(end - p - 1)));
    }
    const char* start = p ? p + 1 : m;
    const char* q = start;
    while (q < end && *q != '\'' && *q != '"') ++q;
    return hashText(start, size_t(q - start));
}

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

// Lua reports errors (a full memory cap included) by a long jump past native
// frames, so no local here owns heap memory while a Lua call can raise.
int nativeMix(lua_State* L) {
    const int n = LuaScript::argCount(L);
    uint64_t textBytes = 0;
    double sum = 0;
    bool any = false;
    for (int i = 0; i <= n + 1; ++i) {
        textBytes += LuaScript::stringArg(L, uint32_t(i)).size();
        sum += LuaScript::numberArg(L, uint32_t(i));
        any = any || LuaScript::boolArg(L, uint32_t(i));
        (void)LuaScript::pointerArg(L, uint32_t(i));
    }
    note(100, uint32_t(n) * 8 + (any ? 1 : 0));
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(textBytes));
    int pushed = LuaScript::pushString(L, digits);  // short: held inline, nothing to leak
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
    if (!script.loadString(text.c_str())) {
        note(1, lua_gettop(L) > 0 ? errorKind(L) : 0);
    } else {
        const bool ok = script.run();
        note(2, ok ? 0 : errorKind(L));
        note(3, log2Bucket(uint64_t(gHookCalls)) * 2 + (ok ? 1 : 0));
        note(4, log2Bucket(uint64_t(gUsed > 0 ? gUsed : 0)));
        const int top = lua_gettop(L);
        uint32_t types = uint32_t(top < 8 ? top : 8);
        for (int i = 1; i <= top && i <= 4; ++i) types = types * 16 + uint32_t(lua_type(L, i) + 1);
        if (ok) note(5, types);
    }
    // A second chunk on the same state, as a game would run one after another.
    script.clearStack();
    gHookCalls = 0;
    if (script.loadString("return mix(1, 'a', true)")) script.run();
    script.close();
    return 0;
}
