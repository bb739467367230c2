/*
 * Exercises LuaScript from both sides: scripts calling native functions, and the test program
 * driving the state through create, registerFunction, loadString or loadFile, and run. Results and
 * error messages alike are read from the Lua stack, by index or through topString, so the tests
 * clear or pop it where a later check counts positions. Two failure rules run through the cases: a
 * string that is refused or does not compile leaves the state open, while a failed loadFile closes
 * it. Files for the loader come from TempDir, and the one case that could end the process runs in
 * a forked child.
 */
#include "engine/script/LuaScript.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

using namespace std::string_literals;

// The huge-file case below must see a failed allocation as a null result,
// also under the address and thread sanitizers.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Native functions used by the scripts below.
int nativeAdd(lua_State* L) {
    // pushNumber returns how many values it pushed, which is just what Lua expects back from a C
    // function, so the call can be returned directly.
    return LuaScript::pushNumber(L, LuaScript::numberArg(L, 1) + LuaScript::numberArg(L, 2));
}

int nativeJoin(lua_State* L) {
    std::string s;
    // Lua arguments count from 1, so the loop includes argCount itself. Numbers arrive as their
    // text, which is how join('n=', 7, '/', add(1, 1)) becomes "n=7/2".
    for (int i = 1; i <= LuaScript::argCount(L); ++i) s += LuaScript::stringArg(L, uint32_t(i));
    return LuaScript::pushString(L, s);
}

int nativeDescribe(lua_State* L) {
    // Pushes several results: the sum of pushes is the result count.
    const int args = LuaScript::argCount(L);
    // For describe(true, 'x', nil) the three pushes are true, 3 and false, and n ends at 3. A
    // helper that pushed nothing would add 0, keeping the count in step with the stack.
    int n = LuaScript::pushBool(L, LuaScript::boolArg(L, 1) ? 1 : 0);
    n += LuaScript::pushNumber(L, double(args));
    n += LuaScript::pushBool(L, 2);  // only the byte 1 is true
    return n;
}

// Written by nativeFlood and read by PushHelpersStopAtAFullStack once the script has ended.
int gPushed = 0;
int nativeFlood(lua_State* L) {
    // Pushes until the helpers report a full stack; then returns nothing.
    gPushed = 0;
    while (LuaScript::pushNumber(L, 1.0) == 1) ++gPushed;
    // The loop ended on a refused number; the other helpers must refuse too, whatever kind of
    // value they push.
    EXPECT_EQ(LuaScript::pushString(L, "x"), 0);
    EXPECT_EQ(LuaScript::pushBool(L, 1), 0);
    EXPECT_EQ(LuaScript::pushPointer(L, &gPushed), 0);
    // Drops the flooded values, so the script goes on with an ordinary stack.
    lua_settop(L, 0);
    return 0;
}

// Owns a fresh directory under /tmp for the life of the object. Whatever is made through write()
// and dir() is recorded and removed again in the destructor, so tests need no cleanup of their
// own, even when an ASSERT returns early.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/lua_script_test_XXXXXX";
        // mkdtemp fills in the X characters in place, which is why the template is a local array
        // and not a string literal.
        path_ = mkdtemp(tmpl) ? tmpl : "";
    }
    ~TempDir() {
        // rmdir removes an empty directory and nothing else, so files go first, then the
        // subdirectories, then the directory that held them.
        for (const auto& f : files_) std::remove(f.c_str());
        for (const auto& d : dirs_) rmdir(d.c_str());
        rmdir(path_.c_str());
    }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string p = path_ + "/" + name;
        // Binary mode and an explicit length let test content hold zero bytes unchanged.
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        files_.push_back(p);
        return p;
    }
    std::string dir(const std::string& name) {
        std::string p = path_ + "/" + name;
        mkdir(p.c_str(), 0700);
        dirs_.push_back(p);
        return p;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::vector<std::string> files_, dirs_;
};

// Copies the value on top of the stack by its length, so embedded zero bytes survive. The value
// stays on the stack, and one that is neither a string nor a number gives "". After a failed
// loadString or run this is the error message.
std::string topString(LuaScript& s) {
    size_t len = 0;
    const char* p = lua_tolstring(s.luaState(), -1, &len);
    return p ? std::string(p, len) : std::string();
}

class LuaScriptTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so tests on this fixture may rely
    // on an open state.
    void SetUp() override { ASSERT_TRUE(script.create()); }
    LuaScript script;
};

TEST(LuaScriptLife, StartsEmptyCreatesClosesAndRecreates) {
    LuaScript s;
    EXPECT_FALSE(s.isCreated());
    EXPECT_EQ(s.isLoaded(), 0);
    EXPECT_EQ(s.luaState(), nullptr);
    // Without a state, loading and running report failure and nothing more.
    EXPECT_FALSE(s.loadString("return 1"));
    EXPECT_FALSE(s.run());
    ASSERT_TRUE(s.create());
    ASSERT_TRUE(s.loadString("x = 5"));
    ASSERT_TRUE(s.run());
    // A second create is a fresh state: globals of the old one are gone.
    ASSERT_TRUE(s.create());
    ASSERT_TRUE(s.loadString("return x"));
    ASSERT_TRUE(s.run());
    // x was set to 5 in the first state; reading an undefined global gives nil, not an error.
    EXPECT_TRUE(lua_isnil(s.luaState(), -1));
    s.close();
    EXPECT_FALSE(s.isCreated());
    EXPECT_EQ(s.isLoaded(), 0);
    s.close();  // twice is harmless
}

TEST_F(LuaScriptTest, ScriptCallsNativesAndLeavesResultsOnTheStack) {
    ASSERT_TRUE(script.registerFunction("add", nativeAdd));
    ASSERT_TRUE(script.registerFunction("join", nativeJoin));
    ASSERT_TRUE(script.registerFunction("describe", nativeDescribe));
    ASSERT_TRUE(
        script.loadString("local a = add(2, 3.5)\n"
                          "local b = join('n=', 7, '/', add(1, 1))\n"
                          "total = a\n"
                          "return a, b, describe(true, 'x', nil)"));
    EXPECT_EQ(script.isLoaded(), 1);
    ASSERT_TRUE(script.run());
    // Running uses the chunk up: a second run needs a new loadString.
    EXPECT_EQ(script.isLoaded(), 0);
    lua_State* L = script.luaState();
    // a and b, then the three results of describe, which Lua expands in full because the call
    // stands last in the return list.
    ASSERT_EQ(lua_gettop(L), 5);
    EXPECT_EQ(lua_tonumber(L, 1), 5.5);
    EXPECT_EQ(std::string(lua_tostring(L, 2)), "n=7/2");
    EXPECT_EQ(lua_type(L, 3), LUA_TBOOLEAN);
    EXPECT_TRUE(lua_toboolean(L, 3));
    // The trailing nil counts as an argument, so describe saw 3 and not 2.
    EXPECT_EQ(lua_tonumber(L, 4), 3.0);
    EXPECT_FALSE(lua_toboolean(L, 5));
    script.clearStack();
    EXPECT_EQ(lua_gettop(L), 0);

    // Globals persist into the next chunk on the same state.
    ASSERT_TRUE(script.loadString("return total * 2"));
    ASSERT_TRUE(script.run());
    // total kept 5.5 from the first chunk; clearStack empties the stack but leaves globals alone.
    EXPECT_EQ(lua_tonumber(L, -1), 11.0);
}

TEST_F(LuaScriptTest, EchoStringArgsPrintsEveryArgument) {
    ASSERT_TRUE(script.registerFunction("echo", echoStringArgs));
    ASSERT_TRUE(script.loadString("return echo('hello', 42, 1.5, true, nil, '')"));
    ::testing::internal::CaptureStdout();
    const bool ran = script.run();
    // Capture ends before the first ASSERT, since an early return would otherwise leave standard
    // output redirected for later tests.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ran) << topString(script);
    // Numbers print as text, while true and nil print just like the empty string: nothing between
    // the brackets.
    EXPECT_EQ(printed,
              " -> 1 : String(hello)\n"
              " -> 2 : String(42)\n"
              " -> 3 : String(1.5)\n"
              " -> 4 : String()\n"
              " -> 5 : String()\n"
              " -> 6 : String()\n");
    ASSERT_EQ(lua_gettop(script.luaState()), 1);
    EXPECT_EQ(topString(script), "Coucou :)");
}

TEST_F(LuaScriptTest, StringsKeepZeroBytesBothWays) {
    ASSERT_TRUE(script.registerFunction("join", nativeJoin));
    // The doubled backslash hands Lua the escape \0. A real zero byte here would end the C string,
    // and with it the chunk.
    ASSERT_TRUE(script.loadString("local s = join('a\\0b', '\\0') return s, #s"));
    ASSERT_TRUE(script.run());
    lua_State* L = script.luaState();
    // a, zero, b from the first argument and one zero from the second make 4 bytes.
    EXPECT_EQ(lua_tonumber(L, 2), 4.0);
    lua_pop(L, 1);
    // The length is given because a std::string built from the bare literal would stop after "a".
    EXPECT_EQ(topString(script), std::string("a\0b\0", 4));
}

// Calls the helpers straight from the test: outside a native call, values pushed by hand take the
// places of arguments 1 to 4.
TEST_F(LuaScriptTest, ArgumentHelpersRefuseBadIndicesAndTypes) {
    lua_State* L = script.luaState();
    lua_pushnumber(L, 1);
    lua_pushstring(L, "12.5");
    lua_pushboolean(L, 1);
    int marker = 0;
    lua_pushlightuserdata(L, &marker);
    ASSERT_EQ(LuaScript::argCount(L), 4);
    // Valid indices here run from 1 to 4, so 0 and 5 probe just outside either end.
    EXPECT_EQ(LuaScript::numberArg(L, 0), 0.0);
    EXPECT_EQ(LuaScript::numberArg(L, 5), 0.0);
    EXPECT_EQ(LuaScript::numberArg(L, 2), 12.5);  // numeric text converts
    EXPECT_EQ(LuaScript::numberArg(L, 3), 0.0);
    EXPECT_FALSE(LuaScript::boolArg(L, 1));  // the number 1 is not a boolean
    EXPECT_TRUE(LuaScript::boolArg(L, 3));
    EXPECT_FALSE(LuaScript::boolArg(L, 0));
    EXPECT_EQ(LuaScript::pointerArg(L, 4), &marker);
    EXPECT_EQ(LuaScript::pointerArg(L, 5), nullptr);
    EXPECT_EQ(LuaScript::stringArg(L, 3), "");
    EXPECT_EQ(LuaScript::stringArg(L, 5), "");
    EXPECT_EQ(LuaScript::stringArg(L, 0), "");
    EXPECT_EQ(LuaScript::stringArg(L, 2), "12.5");

    // A null state yields the same neutral values as a bad index, and pushes report 0 pushed.
    EXPECT_EQ(LuaScript::argCount(nullptr), 0);
    EXPECT_EQ(LuaScript::numberArg(nullptr, 1), 0.0);
    EXPECT_EQ(LuaScript::stringArg(nullptr, 1), "");
    EXPECT_EQ(LuaScript::pushString(nullptr, "text"), 0);
    EXPECT_EQ(LuaScript::pushNumber(nullptr, 1.0), 0);
    EXPECT_EQ(LuaScript::pushBool(nullptr, 1), 0);
    EXPECT_EQ(LuaScript::pushPointer(nullptr, &marker), 0);
}

TEST_F(LuaScriptTest, PushHelpersStopAtAFullStack) {
    ASSERT_TRUE(script.registerFunction("flood", nativeFlood));
    ASSERT_TRUE(script.loadString("flood() return 'after'"));
    ASSERT_TRUE(script.run()) << topString(script);
    // A C function starts with room for LUA_MINSTACK (20) values, so passing 1000 shows that the
    // helpers grow the stack as they push; LUAI_MAXCSTACK is the limit Lua sets to that growth.
    EXPECT_GT(gPushed, 1000);
    EXPECT_LE(gPushed, LUAI_MAXCSTACK);
    EXPECT_EQ(topString(script), "after");
}

TEST_F(LuaScriptTest, RegistrationRefusals) {
    EXPECT_FALSE(script.registerFunction("", nativeAdd));
    EXPECT_FALSE(script.registerFunction("f", nullptr));
    LuaScript none;
    EXPECT_FALSE(none.registerFunction("f", nativeAdd));
    ASSERT_TRUE(script.loadString("return f"));
    // The refusal leaves the waiting chunk untouched: it still runs below, and finds f undefined.
    EXPECT_FALSE(script.registerFunction("f", nativeAdd));  // chunk loaded, not run
    ASSERT_TRUE(script.run());
    EXPECT_TRUE(lua_isnil(script.luaState(), -1));
    EXPECT_TRUE(script.registerFunction("f", nativeAdd));  // after the run it is allowed again
}

// luaL_error jumps out to the nearest protected call and does not return; the return statement
// just satisfies the lua_CFunction signature.
int refuseNewGlobal(lua_State* L) { return luaL_error(L, "no new globals"); }

// A game may forbid new globals with a metatable on the globals table: a
// registration after that fails and leaves the state as it was, instead of
// ending the process with Lua's panic message.
TEST(LuaScriptRegistration, AGlobalThatCannotBeSetIsAFailedRegistration) {
    // Lua's panic ends the process, so the body runs in a child, with standard error captured
    // because the panic message goes there. Exit codes 2 to 6 tell which step failed.
    const quilltest::ChildResult r = quilltest::runChild(
        [] {
            LuaScript script;
            if (!script.create() || !script.registerFunction("add", nativeAdd)) return 2;
            lua_State* L = script.luaState();
            lua_newtable(L);
            lua_pushcfunction(L, refuseNewGlobal);
            lua_setfield(L, -2, "__newindex");
            // Takes the metatable off the stack, so top below is measured without it.
            lua_setmetatable(L, LUA_GLOBALSINDEX);
            const int top = lua_gettop(L);
            if (script.registerFunction("late", nativeAdd)) return 3;
            if (lua_gettop(L) != top || !script.isCreated()) return 4;
            // Lua consults __newindex just for keys the table lacks; add exists, so the assignment
            // goes through without the metamethod.
            if (!script.registerFunction("add", nativeJoin)) return 5;  // an existing global is still replaced
            return script.loadString("return add('a', 'b')") && script.run() && topString(script) == "ab" ? 0 : 6;
        },
        -1, 2);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(LuaScriptTest, CompileAndRunFailuresKeepTheStateWithTheMessage) {
    EXPECT_FALSE(script.loadString(""));
    EXPECT_FALSE(script.loadString(nullptr));
    EXPECT_TRUE(script.isCreated());
    // Empty and null text are refused without a message, unlike the syntax error below, which
    // leaves one on the stack.
    EXPECT_EQ(lua_gettop(script.luaState()), 0);

    EXPECT_FALSE(script.loadString("x = = 1"));
    EXPECT_TRUE(script.isCreated());
    EXPECT_EQ(script.isLoaded(), 0);
    EXPECT_NE(topString(script).find("unexpected symbol"), std::string::npos) << topString(script);
    EXPECT_FALSE(script.run());
    script.clearStack();

    // No standard library: print is just an undefined global.
    ASSERT_TRUE(script.loadString("print('hi')"));
    EXPECT_FALSE(script.run());
    EXPECT_TRUE(script.isCreated());
    EXPECT_NE(topString(script).find("attempt to call global 'print'"), std::string::npos) << topString(script);
    EXPECT_FALSE(script.run());  // nothing loaded any more

    ASSERT_TRUE(script.loadString("return 1"));
    EXPECT_TRUE(script.run());
    EXPECT_FALSE(script.run());
}

TEST_F(LuaScriptTest, ScriptsCannotReachFilesTheOsOrOtherScripts) {
    const char* names[] = {"io",      "os",           "require", "dofile",         "loadfile", "loadstring", "load",
                           "package", "module",       "debug",   "string",         "print",    "getfenv",    "setfenv",
                           "pcall",   "setmetatable", "rawset",  "collectgarbage", "_G",       "newproxy"};
    for (const char* n : names) {
        std::string text = std::string("return ") + n;
        ASSERT_TRUE(script.loadString(text.c_str()));
        ASSERT_TRUE(script.run());
        // The chunk itself loads and runs, as a missing global reads as nil; the name is printed
        // to show which one was found.
        EXPECT_TRUE(lua_isnil(script.luaState(), -1)) << n;
        script.clearStack();
    }
    // io is nil, so indexing it raises an error before any file could be opened.
    ASSERT_TRUE(script.loadString("return io.open('/etc/passwd')"));
    EXPECT_FALSE(script.run());
    // Strings have no methods either (no string library metatable).
    script.clearStack();
    ASSERT_TRUE(script.loadString("return ('abc'):rep(3)"));
    EXPECT_FALSE(script.run());
}

// Receives the dump from lua_dump, possibly in several pieces, and appends them to the string
// passed as ud. Returning 0 asks for the next piece; another value would stop the dump.
int writeChunk(lua_State*, const void* p, size_t n, void* ud) {
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
    return 0;
}

TEST_F(LuaScriptTest, PrecompiledChunksAreRefusedBySignature) {
    // A real binary chunk, dumped by the library itself.
    lua_State* L = script.luaState();
    ASSERT_EQ(luaL_loadstring(L, "return 7"), 0);
    std::string binary;
    ASSERT_EQ(lua_dump(L, writeChunk, &binary), 0);
    // lua_dump leaves the function on the stack; it is dropped so that the checks below can expect
    // a height of 0.
    lua_settop(L, 0);
    ASSERT_EQ(binary.compare(0, 4, LUA_SIGNATURE), 0);

    // The check looks at the signature byte itself: the loader is never
    // reached, so no message of its own is left on the stack.
    for (const std::string& text : {binary, std::string(LUA_SIGNATURE), std::string("\033return 7")}) {
        // c_str() may cut the dump short at a zero byte, but the escape byte that marks it stands
        // first, so the refusal does not depend on the rest.
        EXPECT_FALSE(script.loadString(text.c_str()));
        EXPECT_EQ(lua_gettop(L), 0);
        EXPECT_TRUE(script.isCreated());
    }

    TempDir dir;
    const std::string path = dir.write("chunk.luac", binary);
    EXPECT_FALSE(script.loadFile(path));
    // The same bytes refused by loadString above left the state open; refused from a file they
    // close it.
    EXPECT_FALSE(script.isCreated());
}

TEST(LuaScriptFile, LoadsTextUpToTheFirstZeroByte) {
    TempDir dir;
    // The s suffix keeps the bytes after the zero in the string. They are not valid Lua, so a
    // successful load shows that they were not compiled.
    const std::string path = dir.write("ok.lua", "return 'first part'\0this is not Lua at all (("s);
    LuaScript s;
    ASSERT_TRUE(s.create());
    ASSERT_TRUE(s.loadFile(path));
    EXPECT_EQ(s.isLoaded(), 1);
    ASSERT_TRUE(s.run());
    EXPECT_EQ(topString(s), "first part");
}

TEST(LuaScriptFile, FailuresCloseTheState) {
    TempDir dir;
    // Building the table also creates the files and the folder, so dir has to be declared before
    // it.
    const struct {
        const char* what;
        std::string path;
    } rows[] = {
        {"missing", dir.path() + "/nothing.lua"},
        {"empty", dir.write("empty.lua", "")},
        {"leading zero byte", dir.write("zero.lua", "\0return 1"s)},
        {"does not compile", dir.write("bad.lua", "function (")},
        {"directory", dir.dir("folder.lua")},
        {"device", "/dev/null"},
        {"empty path", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A new script for each row, because the failed load before it closed its state.
        LuaScript s;
        ASSERT_TRUE(s.create());
        EXPECT_FALSE(s.loadFile(r.path));
        EXPECT_FALSE(s.isCreated());
        EXPECT_EQ(s.isLoaded(), 0);
    }
    LuaScript none;
    // The file itself is good; the load fails because there is no state to load into.
    EXPECT_FALSE(none.loadFile(dir.write("fine.lua", "return 1")));
}

TEST(LuaScriptFile, SizeThatCannotBeHeldIsRefused) {
    // A sparse file of 1 TiB: its buffer cannot be allocated, and nothing is read.
    // Where the kernel promises any amount of memory the read would really run.
    FILE* mode = std::fopen("/proc/sys/vm/overcommit_memory", "r");
    // Stays 0 when the setting cannot be read, for instance where /proc is absent, and the test
    // then goes ahead.
    int overcommit = 0;
    if (mode) {
        if (std::fscanf(mode, "%d", &overcommit) != 1) overcommit = 0;
        std::fclose(mode);
    }
    if (overcommit == 1) GTEST_SKIP() << "memory overcommit is unlimited here";
    TempDir dir;
    const std::string path = dir.write("huge.lua", "return 1");
    // Extends the file without writing data, so it takes up almost no disk. The cast comes before
    // the shift because 1 << 40 does not fit an int.
    if (truncate(path.c_str(), off_t(1) << 40) != 0) GTEST_SKIP() << "no sparse files here";
    LuaScript s;
    ASSERT_TRUE(s.create());
    EXPECT_FALSE(s.loadFile(path));
    EXPECT_FALSE(s.isCreated());
}

}  // namespace
