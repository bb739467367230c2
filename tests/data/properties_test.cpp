/*
 * Tests property escaping, the key=value text built on it, and the ini parser. The two formats
 * look alike but settle repeated keys differently: decodeProperties keeps the last value,
 * IniDocument the first. Properties text is escaped on the way out and unescaped on the way back,
 * while the ini tests work on raw lines; the largest compares the parser with a simple model built
 * beside the text.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/IniDocument.h"
#include "engine/data/Properties.h"
#include "tests/data/DataTestUtil.h"

namespace {

TEST(PropertyEscaping, Examples) {
    const struct {
        std::string plain, escaped, back;
    } cases[] = {
        {"a=b;c", "a\\equalb\\comac", "a=b;c"},
        {"\r\n", "\\n\\n", "\n\n"},  // carriage returns come back as line feeds
        {"*#", "\\star\\diese", "*#"},
        {"C:\\new\\table", "C:\\\\new\\\\table", "C:\\new\\table"},
        {"\\equal", "\\\\equal", "\\equal"},
        {"\\\\n", "\\\\\\\\n", "\\\\n"},
        {"plain", "plain", "plain"},
        {"", "", ""},
    };
    // Both functions change their argument in place and also return the text, so each call is
    // checked twice. Backslashes are doubled so that a path such as C:\new does not come back with
    // a line feed where \n stood.
    for (const auto& c : cases) {
        std::string s = c.plain;
        EXPECT_EQ(escapeProperty(s), c.escaped) << c.plain;
        EXPECT_EQ(s, c.escaped);
        EXPECT_EQ(unescapeProperty(s), c.back) << c.escaped;
        EXPECT_EQ(s, c.back);
    }
}

TEST(PropertyEscaping, UnescapeKeepsSequencesEscapingNeverMakes) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"\\x", "\\x"}, {"end\\", "end\\"}, {"\\equa", "\\equa"}, {"\\comax", ";x"}, {"\\\\\\n", "\\\n"},
    };
    // Escape names have no terminator: \coma matches as a prefix, so \comax is a semicolon
    // followed by x. Unknown or cut-off sequences stay as written. In the last case the first two
    // backslashes are taken as a pair before \n is looked at.
    for (const auto& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(unescapeProperty(s), c.out) << c.in;
    }
}

TEST(PropertiesText, EncodeSortsAndSkipsEmptyValues) {
    EXPECT_EQ(encodeProperties({{"x", "1"}, {"a", ""}, {"b", "2"}}), "b=2\nx=1");
    EXPECT_EQ(encodeProperties({}), "");
    EXPECT_EQ(encodeProperties({{"k=1", "v\nw"}}), "k\\equal1=v\\nw");
}

TEST(PropertiesText, Decode) {
    EXPECT_EQ(decodeProperties("k=1\nk=2"), (Properties{{"k", "2"}}));
    EXPECT_EQ(decodeProperties("=v"), (Properties{{"", "v"}}));
    // A line splits at its first =, so d gets "x=y". Comments, blank lines, lines without = and
    // entries with an empty value are dropped, though an empty key is accepted.
    EXPECT_EQ(decodeProperties("#a=1\n;b=2\n\nnoequals\nc=\nd=x=y"), (Properties{{"d", "x=y"}}));
    EXPECT_EQ(decodeProperties(""), Properties{});
    const Properties map = {{"path", "C:\\new\\table"}, {"multi\nline", "a=b;c*d#e"}, {"k", "\r"}};
    const Properties back = decodeProperties(encodeProperties(map));
    EXPECT_EQ(back.at("path"), "C:\\new\\table");
    EXPECT_EQ(back.at("multi\nline"), "a=b;c*d#e");
    EXPECT_EQ(back.at("k"), "\n");
}

TEST(IniDocument, ParsesSectionsFirstValueWins) {
    IniDocument ini;
    ASSERT_TRUE(ini.parse("a=1\n[S]\nb=2\nb=3"));
    ASSERT_EQ(ini.sections().size(), 2u);
    EXPECT_EQ(ini.sections()[0].name, "");
    EXPECT_EQ(ini.sections()[1].name, "[S]");
    // Section names are stored with their brackets, but get() takes the bare name. Entries before
    // the first header belong to the section "", which a null name also reaches. A null or empty
    // key gives the fallback, and a null fallback gives "".
    EXPECT_EQ(ini.get("S", "b", "x"), "2");
    EXPECT_EQ(ini.get("", "a", "x"), "1");
    EXPECT_EQ(ini.get(nullptr, "a", "x"), "1");
    EXPECT_EQ(ini.get("T", "a", "x"), "x");
    EXPECT_EQ(ini.get("S", "a", nullptr), "");
    EXPECT_EQ(ini.get("S", nullptr, "fb"), "fb");
    EXPECT_EQ(ini.get(std::string("S"), std::string("b"), std::string("x")), "2");
    EXPECT_EQ(ini.get(std::string("S"), std::string(""), std::string("x")), "x");
}

TEST(IniDocument, LinesAsWritten) {
    IniDocument ini;
    ASSERT_TRUE(ini.parse("key = value\r\n;c=1\n#c=1\n[Video] ; comment\nw=640\n[Audio]\nv=1=2\nempty=\n[Last]"));
    EXPECT_EQ(ini.get("", "key ", ""), " value");
    EXPECT_EQ(ini.get("", "c", "none"), "none");
    EXPECT_EQ(ini.get("", ";c", "none"), "none");  // a comment line is no entry of its whole text either
    EXPECT_EQ(ini.get("", "#c", "none"), "none");
    EXPECT_EQ(ini.get("", "w", ""), "640");  // the commented header is neither header nor entry
    EXPECT_EQ(ini.get("Audio", "v", ""), "1=2");
    EXPECT_EQ(ini.get("Audio", "empty", "none"), "none");
    ASSERT_EQ(ini.sections().size(), 2u);  // a last header without a line end is dropped
    // add() takes the bracketed name, creates a missing section and keeps the parser's rules: an
    // earlier value stays, and keys that look like comments or empty values are ignored, so [New]
    // ends with k alone.
    ini.add("[Audio]", "v", "9");
    ini.add("[Audio]", "n", "3");
    ini.add("[New]", "k", "v");
    ini.add("[New]", "#k", "v");
    ini.add("[New]", ";k", "v");
    ini.add("[New]", "k2", "");
    EXPECT_EQ(ini.get("Audio", "v", ""), "1=2");
    EXPECT_EQ(ini.get("Audio", "n", ""), "3");
    ASSERT_EQ(ini.sections().size(), 3u);
    EXPECT_EQ(ini.sections()[2].entries.size(), 1u);
    EXPECT_FALSE(ini.parse(""));
    EXPECT_TRUE(ini.sections().empty());
}

// Sections opened again further down and keys given twice, checked against a
// plain scan of the text's lines: every key of every section answers with the
// first value given for it, and sections and entries keep the order first met.
TEST(IniDocument, LargeDocumentMatchesFirstValueScan) {
    std::string text;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> model;
    // 7 shares no factor with 40, nor 13 with 450, so the pairs of section and key repeat after
    // lcm(40, 450) = 1800 steps. The first 1800 fill 40 sections with 45 keys each; step 1800 then
    // writes k0=1800 into [S0], which must lose to the earlier 0.
    for (int i = 0; i < 6000; ++i) {
        const std::string name = "[S" + std::to_string((i * 7) % 40) + "]";
        const std::string key = "k" + std::to_string((i * 13) % 450);
        const std::string value = std::to_string(i);
        text += name + "\n" + key + "=" + value + "\n";
        auto sec = std::find_if(model.begin(), model.end(), [&](const auto& s) { return s.first == name; });
        if (sec == model.end()) sec = model.insert(model.end(), {name, {}});
        auto& entries = sec->second;
        if (std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; }))
            entries.emplace_back(key, value);
    }
    IniDocument ini;
    ASSERT_TRUE(ini.parse(text));
    ASSERT_EQ(ini.sections().size(), model.size());
    for (size_t s = 0; s < model.size(); ++s) {
        const IniSection& got = ini.sections()[s];
        ASSERT_EQ(got.name, model[s].first);
        ASSERT_EQ(got.entries.size(), model[s].second.size());
        const std::string bare = got.name.substr(1, got.name.size() - 2);
        for (size_t e = 0; e < got.entries.size(); ++e) {
            EXPECT_EQ(got.entries[e].key, model[s].second[e].first);
            EXPECT_EQ(ini.get(bare, model[s].second[e].first, "none"), model[s].second[e].second);
        }
        // The remainders stop at 449, so k450 is a certain miss.
        EXPECT_EQ(ini.get(bare, "k450", "none"), "none");
    }
}

TEST(IniDocument, Load) {
    datatest::TempDir dir;
    datatest::writeFile(dir / "a.ini", "[S]\nk=v\n");
    datatest::writeFile(dir / "empty.ini", "");
    IniDocument ini;
    ASSERT_TRUE(ini.load((dir / "a.ini").c_str()));
    EXPECT_EQ(ini.get("S", "k", ""), "v");
    // Loading an empty file fails and also drops what was read from a.ini.
    EXPECT_FALSE(ini.load((dir / "empty.ini").c_str()));
    EXPECT_TRUE(ini.sections().empty());
    EXPECT_FALSE(ini.load((dir / "missing.ini").c_str()));
    EXPECT_FALSE(ini.load(dir.path().c_str()));
    EXPECT_FALSE(ini.load(nullptr));
}

}  // namespace
