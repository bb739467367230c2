// Feeds arbitrary text to LuaScript::loadString and runs what compiles. Each
// input is bounded by a count hook (an instruction budget and a deadline: an
// instruction may cost a large copy, so instructions alone do not bound the
// time) and by an allocator that caps the state's memory; the natives
// registered exercise the argument and push helpers.
//
// The Lua library comes from the system, without coverage instrumentation, so
// the harness reports what it observes (kind of compile or run error, the
// opcodes compiled, how long a chunk ran, its memory, the types it returned)
// as extra coverage counters: inputs that reach new behaviour inside the
// library are kept and mutated further.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/script/LuaScript.h"

namespace {

const int64_t kMemoryCap = 32 << 20;
const int kHookEvery = 250;
const int kHookBudget = 800;  // 200,000 VM instructions per run
// Wall time for the whole input, compile and both chunks. The budget above
// runs out well within it (in about a millisecond), so the limit stops only
// inputs whose instructions copy megabytes, such as those in fuzz/bounds.
const std::chrono::milliseconds kTimeLimit(20);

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

// The name Lua gives a chunk loaded from this text in its messages, in room
// bytes (80 in compile errors, LUA_IDSIZE at run time): the text after a
// leading '=', the tail of a file name after '@', else [string "first line"].
std::string chunkId(const std::string& source, size_t room) {
    if (!source.empty() && source[0] == '=') return source.substr(1, room - 1);
    if (!source.empty() && source[0] == '@') {
        const std::string name = source.substr(1);
        const size_t keep = room - sizeof(" '...' ");
        return name.size() > keep ? "..." + name.substr(name.size() - keep) : name;
    }
    size_t len = source.find_first_of("\n\r");
    if (len == std::string::npos) len = source.size();
    const size_t keep = room - sizeof(" [string \"...\"] ");
    if (len > keep) len = keep;
    const bool cut = len < source.size();
    return "[string \"" + source.substr(0, len) + (cut ? "..." : "") + "\"]";
}

// The kind of an error message: its text after the "chunk:line:" prefix up
// to the first quote, so that messages differing only in where they happened
// or in the names and tokens they quote count as one.
uint32_t errorKind(lua_State* L, const std::string& source) {
    size_t n = 0;
    const char* m = lua_tolstring(L, -1, &n);
    if (m == nullptr) return 1;
    const std::string msg(m, n);
    size_t start = 0;
    for (size_t room : {size_t(80), size_t(LUA_IDSIZE)}) {
        const std::string id = chunkId(source, room);
        if (msg.compare(0, id.size(), id) != 0 || id.size() >= msg.size() || msg[id.size()] != ':') continue;
        size_t i = id.size() + 1;
        while (i < msg.size() && msg[i] >= '0' && msg[i] <= '9') ++i;
        if (i < msg.size() && msg[i] == ':') {
            start = i + 1;
            break;
        }
    }
    const size_t end = msg.find_first_of("'\"", start);
    return hashText(msg.data() + start, (end == std::string::npos ? msg.size() : end) - start);
}

int collectDump(lua_State*, const void* p, size_t n, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
    return 0;
}

// Pairs of successive opcodes in the main function of the compiled chunk (read
// from its dump: 12-byte header, source name, two line numbers, four bytes,
// then the instruction count and the instructions), so that inputs making new
// code reach the virtual machine's other paths.
void noteOpcodes(lua_State* L) {
    std::string dump;
    if (lua_dump(L, collectDump, &dump) != 0) return;
    size_t at = 12;
    uint64_t nameLength = 0;
    if (dump.size() < at + sizeof(size_t)) return;
    std::memcpy(&nameLength, dump.data() + at, sizeof(size_t));
    at += sizeof(size_t);
    if (nameLength > dump.size() - at) return;
    at += size_t(nameLength) + 8 + 4;
    uint32_t count = 0;
    if (dump.size() < at + 4) return;
    std::memcpy(&count, dump.data() + at, 4);
    at += 4;
    uint32_t previous = 63;
    for (uint32_t i = 0; i < count && at + 4 <= dump.size(); ++i, at += 4) {
        uint32_t instruction;
        std::memcpy(&instruction, dump.data() + at, 4);
        note(6, previous * 64 + (instruction & 63));
        previous = instruction & 63;
    }
}

// Inputs whose first byte has its high bit set are read as a list of tokens,
// one per byte, so that mutations reach the code generator and the VM more
// often than raw text does; all other inputs are used as raw text.
const char* const kTokens[] = {
    "local ", "function ", "end ",    "return ", "if ",    "then ",    "else ",    "elseif ", "while ", "do ",
    "for ",   "in ",       "repeat ", "until ",  "break ", "and ",     "or ",      "not ",    "nil ",   "true ",
    "false ", "a",         "b",       "c",       "t",      "f",        "x",        "...",     "0",      "1",
    "2",      "-1",        "0.5",     "1e308",   "'s'",    "\"\\0z\"", "[[long]]", "=",       "==",     "~=",
    "<",      "<=",        ">",       "+",       "-",      "*",        "/",        "%",       "^",      "..",
    "#",      "(",         ")",       "{",       "}",      "[",        "]",        ",",       ";",      ".",
    ":",      "echo(",     "mix(",    "many(",   "next",   " ",        "\n",       "--c\n",   "i",      "v",
};

std::string tokenText(const uint8_t* data, size_t size) {
    std::string text;
    const size_t count = sizeof kTokens / sizeof kTokens[0];
    for (size_t i = 1; i < size; ++i) text += kTokens[data[i] % count];
    return text;
}

int64_t gUsed = 0;  // net bytes since the allocator was installed
int gHookCalls = 0;
std::chrono::steady_clock::time_point gDeadline;

bool pastDeadline() { return std::chrono::steady_clock::now() > gDeadline; }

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
    if (pastDeadline()) luaL_error(L, "time limit passed");
}

// Lua reports errors (a full memory cap included) by a long jump past native
// frames, so no local here owns heap memory while a Lua call can raise.
int nativeMix(lua_State* L) {
    const int n = LuaScript::argCount(L);
    uint64_t textBytes = 0;
    double sum = 0;
    bool any = false;
    // Each argument may be a string of many megabytes: stop copying them at
    // the deadline.
    for (int i = 0; i <= n + 1 && !pastDeadline(); ++i) {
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
    gDeadline = std::chrono::steady_clock::now() + kTimeLimit;
    gUsed = 0;
    gHookCalls = 0;
    lua_setallocf(L, cappedAlloc, nullptr);
    lua_sethook(L, budgetHook, LUA_MASKCOUNT, kHookEvery);

    // The text ends at the first zero byte, as for any zero-terminated text.
    const std::string text =
        size > 0 && data[0] >= 0x80 ? tokenText(data, size) : std::string(reinterpret_cast<const char*>(data), size);
    if (!script.loadString(text.c_str())) {
        note(1, lua_gettop(L) > 0 ? errorKind(L, text.c_str()) : 0);
    } else {
        noteOpcodes(L);
        const bool ok = script.run();
        note(2, ok ? 0 : errorKind(L, text.c_str()));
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
