#include "platform/text.h"

std::string IntToString(long long) { return {}; }
int TextLength(const std::string&) { return 0; }
std::string DropLastChar(const std::string&) { return {}; }
std::string CharToString(int) { return {}; }
std::u32string TextToCodepoints(const std::string&) { return {}; }
std::string Latin1ToUtf8(const std::string&) { return {}; }
std::string Utf8ToLatin1(const std::string&) { return {}; }
