#pragma once
// Texts are UTF-8 std::string; where the games count, cut or append characters they are code points.
#include <string>

std::string IntToString(long long v);
// Number of code points.
int TextLength(const std::string& text);
// The text without its last code point.
std::string DropLastChar(const std::string& text);
// The code point as UTF-8.
std::string CharToString(int codepoint);
// Code points of the text, in order.
std::u32string TextToCodepoints(const std::string& text);
// Latin-1 bytes to UTF-8 and back (each code point's low 8 bits).
std::string Latin1ToUtf8(const std::string& bytes);
std::string Utf8ToLatin1(const std::string& text);
