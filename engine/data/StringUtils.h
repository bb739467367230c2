#pragma once
// Byte-string helpers: ASCII case folding, Latin-1 accent folding, replacing
// every occurrence of a text and splitting at a separator.
#include <string>
#include <vector>

// Each byte through the C library's case mapping (ASCII letters in the
// default locale). A null s does nothing.
void toUpper(std::string* s);
void toLower(std::string* s);

// Folds the accented Latin-1 (Windows-1252) letters to plain ASCII letters,
// byte by byte. A null s does nothing.
void removeAccents(std::string* s);

// Every occurrence of from replaced by to, left to right; inserted text is
// never searched again. An empty from gives s unchanged.
std::string replaceAll(std::string s, const std::string& from, const std::string& to);

// Pieces of s between separators (n separators give n + 1 pieces, empty ones
// kept); an empty separator gives one piece per byte; an empty s gives none.
std::vector<std::string> splitString(std::string s, const std::string& separator);
