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
// The code point that starts at byte i (i < text.size()), moving i past it: a walk that allocates
// nothing, with the same code points as TextToCodepoints.
char32_t NextCodepoint(const std::string& text, size_t& i);
// Latin-1 bytes to UTF-8 and back (each code point's low 8 bits).
std::string Latin1ToUtf8(const std::string& bytes);
std::string Utf8ToLatin1(const std::string& text);
