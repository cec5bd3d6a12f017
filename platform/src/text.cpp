/*
 * Converts text between UTF-8 bytes and code points, and between UTF-8 and Latin-1. NextCodepoint
 * is the one decoder that the counting, trimming and conversion functions all share, so a byte
 * that starts no well-formed sequence counts everywhere as one character of its own value.
 * CharToString is the matching encoder.
 */
#include "platform/text.h"

std::string IntToString(long long v) { return std::to_string(v); }

static bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

int TextLength(const std::string& text) {
    int n = 0;
    // Each call moves i forward by one to four bytes, so n counts code points, not bytes.
    for (size_t i = 0; i < text.size(); ++n) NextCodepoint(text, i);
    return n;
}

std::string DropLastChar(const std::string& text) {
    if (text.empty()) return text;
    // The last code point is the last well-formed sequence; a stray byte counts as one.
    std::u32string cps = TextToCodepoints(text);
    size_t keep = text.size();
    std::string last = CharToString(static_cast<int>(cps.back()));
    // A stray byte such as 0xE9 decodes to U+00E9, whose encoding C3 A9 does not match the single
    // trailing byte, so only one byte is dropped.
    if (text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0)
        keep -= last.size();
    else
        keep -= 1;
    return text.substr(0, keep);
}

std::string CharToString(int codepoint) {
    unsigned cp = static_cast<unsigned>(codepoint);
    // Negative values, surrogates and values past U+10FFFF all become U+FFFD, which encodes as
    // three bytes.
    if (codepoint < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// A byte that starts no well-formed sequence is taken as the Latin-1 character of that
// code, so text that arrives in Latin-1 stays readable.
char32_t NextCodepoint(const std::string& text, size_t& i) {
    const size_t n = text.size();
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The caller must keep i below the size. Continuation bytes and bytes from 0xF8 up get len 0
    // and take the Latin-1 path.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    char32_t cp = 0;
    bool ok = len > 0 && i + len <= n;
    if (ok) {
        cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < len && ok; ++k) {
            unsigned char d = static_cast<unsigned char>(text[i + k]);
            ok = IsContinuation(d);
            // cp is still built after a failed check, and only ok decides. For E2 82 AC, cp runs
            // 0x2, then 0x82, then 0x20AC.
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not well-formed.
        static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    }
    if (!ok) {
        i += 1;
        return static_cast<char32_t>(c);
    }
    i += size_t(len);
    return cp;
}

std::u32string TextToCodepoints(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) out += NextCodepoint(text, i);
    return out;
}

std::string Latin1ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Every byte becomes a code point below 0x100, so Utf8ToLatin1 gives the same bytes back.
    for (unsigned char c : bytes) out += CharToString(c);
    return out;
}

std::string Utf8ToLatin1(const std::string& text) {
    std::string out;
    // Only the low eight bits stay, so U+20AC becomes 0xAC.
    for (char32_t cp : TextToCodepoints(text)) out += static_cast<char>(cp & 0xFF);
    return out;
}
