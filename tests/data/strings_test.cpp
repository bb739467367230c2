/*
 * Checks the byte-string helpers for case folding, accent removal, replacement and splitting
 * against tables of small cases. Folding and accent removal edit a string through a pointer and
 * must accept null, while replaceAll and splitString return their result. Text is treated as
 * single bytes, so accented letters are written as Latin-1 escapes.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/StringUtils.h"

namespace {

TEST(CaseFolding, ChangesOnlyAsciiLetters) {
    // The escape ends at Z, which is no hex digit, so 0xE9 is one byte; being outside ASCII it
    // must stay.
    std::string s = "abc\xE9Z1";
    toUpper(&s);
    EXPECT_EQ(s, "ABC\xE9Z1");
    s = "ABC\xC9xyz-";
    toLower(&s);
    EXPECT_EQ(s, "abc\xC9xyz-");
    toUpper(nullptr);
    toLower(nullptr);
}

TEST(RemoveAccents, FoldsTheLatin1Table) {
    std::string words = "\xC9l\xE8ve \xD1 \xFF";
    removeAccents(&words);
    EXPECT_EQ(words, "Eleve N \xFF");
    std::string utf8 = "\xC3\xA9";  // é in UTF-8, folded byte by byte
    removeAccents(&utf8);
    // 0xC3 lies in the range that folds to A, while 0xA9 lies in none and stays.
    EXPECT_EQ(utf8, "A\xA9");
    removeAccents(nullptr);

    // Every byte value against the table, written out range by range.
    const struct {
        int from, to;
        char plain;
    } ranges[] = {{0xC0, 0xC5, 'A'}, {0xC7, 0xC7, 'C'}, {0xC8, 0xCB, 'E'}, {0xCC, 0xCF, 'I'},
                  {0xD1, 0xD1, 'N'}, {0xD2, 0xD6, 'O'}, {0xD9, 0xDC, 'U'}, {0xDD, 0xDD, 'Y'},
                  {0xE0, 0xE5, 'a'}, {0xE7, 0xE7, 'c'}, {0xE8, 0xEB, 'e'}, {0xEC, 0xEF, 'i'},
                  {0xF1, 0xF1, 'n'}, {0xF2, 0xF6, 'o'}, {0xF9, 0xFC, 'u'}, {0xFD, 0xFD, 'y'}};
    std::string all, expected;
    // An int counter is needed: an 8-bit one would wrap before reaching 256.
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
        char e = static_cast<char>(b);
        for (const auto& r : ranges) {
            // The ranges do not overlap, so at most one applies; bytes in the gaps, such as 0xC6,
            // keep their value.
            if (b >= r.from && b <= r.to) e = r.plain;
        }
        expected.push_back(e);
    }
    removeAccents(&all);
    EXPECT_EQ(all, expected);
}

TEST(ReplaceAll, LeftToRightWithoutRescanning) {
    // Replaced text is not searched again: abab becomes baba, although that result contains a new
    // ab. An empty search string changes nothing.
    const struct {
        const char *s, *from, *to, *result;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa"}, {"abc", "x", "y", "abc"},
        {"abc", "", "X", "abc"},      {"a.b.c", ".", "", "abc"},
        {"abab", "ab", "ba", "baba"}, {"aaaa", "aa", "b", "bb"},
        {"aaa", "aa", "b", "ba"},     {"", "a", "b", ""},
        {"x", "x", "", ""},           {"C:\\a\\b", "\\", "\\\\", "C:\\\\a\\\\b"},
    };
    for (const auto& c : cases) EXPECT_EQ(replaceAll(c.s, c.from, c.to), c.result) << c.s << " " << c.from;
}

TEST(SplitString, PiecesBetweenSeparators) {
    using V = std::vector<std::string>;
    // A trailing separator yields a last empty piece, but an empty input yields no pieces at all.
    // An empty separator splits into single bytes, zero bytes included.
    const struct {
        std::string s, sep;
        V parts;
    } cases[] = {
        {"a b  c", " ", {"a", "b", "", "c"}},
        {"abc", "", {"a", "b", "c"}},
        {std::string("a\0b", 3), "", {"a", "", "b"}},
        {"abc", ",", {"abc"}},
        {"a,b,", ",", {"a", "b", ""}},
        {",a", ",", {"", "a"}},
        {",", ",", {"", ""}},
        {"", ",", {}},
        {"", "", {}},
        {"a::b::", "::", {"a", "b", ""}},
        {"aaa", "aa", {"", "a"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitString(c.s, c.sep), c.parts) << c.s << " at " << c.sep;
}

}  // namespace
