#pragma once
// Escaped properties text: key=value lines separated by line feeds, with
// line breaks and the characters = * # ; kept out of the raw text.
//   CR -> LF first;  \ -> "\\";  LF -> "\n";  = -> "\equal";  * -> "\star";
//   # -> "\diese";  ; -> "\coma"
#include <map>
#include <string>

// Ordered map, keys compared byte by byte ascending.
using Properties = std::map<std::string, std::string>;

// Escapes text in place and returns a copy of the result.
std::string escapeProperty(std::string& text);
// Undoes escapeProperty in place in one left-to-right scan and returns a copy
// of the result. Carriage returns come back as line feeds; a backslash
// sequence that escaping never makes is kept as it stands.
std::string unescapeProperty(std::string& text);

// Pairs in key order, empty values skipped, no line feed after the last line.
std::string encodeProperties(const Properties& map);
// Lines split at the first '='; empty lines, lines starting with '#' or ';'
// and lines without '=' are skipped; an empty value is not stored; the last
// line with a key wins. The key may be empty.
Properties decodeProperties(const std::string& text);
