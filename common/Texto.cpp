/*
 * Converts text between WIN1252 bytes and UTF-8, and provides small byte-level helpers: ASCII and
 * WIN1252 upper-casing, ASCII case-blind comparison, trimming and integer parsing. Decoding maps
 * each WIN1252 byte to a code point, taking 0x80..0x9F from the table and every other byte as its
 * own value, then encodes it with poeUtf8. Encoding goes the other way through win1252DeCodigo,
 * which both the lossy and the strict converter use; the exact variant wraps the strict one. None
 * of the functions keeps state between calls.
 */
#include "Texto.h"

#include <cstdint>
#include <cstdlib>

namespace kimb {
namespace {
// Code points of WIN1252 bytes 0x80..0x9F (0 = undefined, kept as the byte's Latin-1 value).
const char32_t k80a9F[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes the 1- to 4-byte UTF-8 form of `cp`, with the length chosen by its size. For example,
// 0xE9 is under 0x800, so it gives 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9. Values are
// not range-checked here; the only caller passes bytes or table entries.
void poeUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

int win1252DeCodigo(char32_t cp) {
    // ASCII and 0xA0..0xFF have the same number in both sets, so they map directly.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (k80a9F[i] == cp && cp != 0) return 0x80 + i;
    // Reached only when no table entry matched: a code point in 0x80..0x9F keeps its own number,
    // and anything else above 0xFF has no byte.
    if (cp >= 0x80 && cp < 0xA0) return static_cast<int>(cp); // undefined slots pass through
    return -1;
}

std::string win1252ParaUtf8(std::string_view s) {
    std::string out;
    // Capacity hint only: ASCII bytes give one output byte and the others give two or three.
    out.reserve(s.size() + s.size() / 8);
    for (unsigned char c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0xA0) {
            char32_t cp = k80a9F[c - 0x80];
            // A zero table slot falls back to the byte itself, so every byte decodes to something
            // and this function never fails.
            poeUtf8(out, cp ? cp : c);
        } else {
            poeUtf8(out, c);
        }
    }
    return out;
}

namespace {
// Converts, writing '?' for a byte sequence that is not valid UTF-8 or not a
// WIN1252 character.
void converteUtf8(std::string_view s, std::string& out) {
    out.clear();
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t n;
        // Lead bytes are classified only by their high bits (110, 1110, 11110), and overlong forms
        // and surrogates are decoded like any other value. For example, C1 81 yields cp 0x41 and
        // so 'A'.
        if (c < 0x80) { out.push_back(static_cast<char>(c)); ++i; continue; }
        else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
        else if ((c >> 3) == 30) { cp = c & 0x07; n = 4; }
        else { out.push_back('?'); ++i; continue; }
        // A sequence cut off by the end of the text gives one '?' and ends the loop, so its
        // remaining bytes are not examined.
        if (i + n > s.size()) { out.push_back('?'); break; }
        bool ok = true;
        for (size_t k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) { ok = false; break; }
            cp = (cp << 6) | (d & 0x3F);
        }
        // Only the lead byte is consumed, so a following byte that starts a new sequence is still
        // decoded.
        if (!ok) { out.push_back('?'); ++i; continue; }
        int b = win1252DeCodigo(cp);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
        i += n;
    }
}
} // namespace

std::string utf8ParaWin1252(std::string_view s) {
    std::string out;
    converteUtf8(s, out);
    return out;
}

Utf8Estrito utf8ParaWin1252Estrito(std::string_view s, std::string& out, size_t& pos, char32_t& codigo) {
    // Appends rather than clears, so callers can build on earlier output; on any stop, the bytes
    // converted so far stay in `out`.
    out.reserve(out.size() + s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Set at the start of every multi-byte sequence, so on Invalido or ForaDoWin1252 it points
        // at the lead byte that failed. After Ok it holds the last such start, or the caller's
        // value if the text was all ASCII.
        pos = i;
        char32_t cp, minimo;
        size_t n;
        // C0 and C1 are refused outright because every two-byte form using them is overlong, and
        // F5..FF would exceed U+10FFFF. For E0..EF and F0..F4, the overlong and too-high cases are
        // left to the check after decoding.
        if (c >= 0xC2 && c <= 0xDF) { cp = c & 0x1F; n = 2; minimo = 0x80; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; minimo = 0x800; }
        else if (c >= 0xF0 && c <= 0xF4) { cp = c & 0x07; n = 4; minimo = 0x10000; }
        else return Utf8Estrito::Invalido;
        if (i + n > s.size()) return Utf8Estrito::Invalido;
        for (size_t k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) return Utf8Estrito::Invalido;
            cp = (cp << 6) | (d & 0x3F);
        }
        // `minimo` rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800, so it is
        // Invalido.
        if (cp < minimo || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return Utf8Estrito::Invalido;
        int b = win1252DeCodigo(cp);
        if (b < 0) {
            codigo = cp;
            return Utf8Estrito::ForaDoWin1252;
        }
        out.push_back(static_cast<char>(b));
        i += n;
    }
    return Utf8Estrito::Ok;
}

bool utf8ParaWin1252Exato(std::string_view utf8, std::string& saida) {
    // Cleared first, so a false result leaves only the part converted before the stop; `pos` and
    // `codigo` are discarded.
    saida.clear();
    size_t pos;
    char32_t codigo;
    return utf8ParaWin1252Estrito(utf8, saida, pos, codigo) == Utf8Estrito::Ok;
}

bool utf8Valido(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Checks only lead and continuation bit patterns, so overlong forms and surrogates pass
        // here even though utf8ParaWin1252Estrito rejects them.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

std::string maiusculasAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string maiusculasWin1252(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes 0xE0..0xFE except 0xF7 move down by 0x20 (0xE9 becomes 0xC9), the same offset as
        // a..z.
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
            c = static_cast<char>(u - 0x20);
        else if (u == 0x9A || u == 0x9C || u == 0x9E) // š œ ž
            c = static_cast<char>(u - 0x10);
        else if (u == 0xFF) // ÿ
            c = static_cast<char>(0x9F);
    }
    return out;
}

bool iguaisSemCaixa(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII letters are folded; every other byte, WIN1252 accented letters included, must
        // match exactly.
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string aparar(std::string_view s) {
    // The cast makes bytes 0x80 and above count as text, so only bytes up to the space are
    // trimmed, control characters included. An all-blank text gives an empty string.
    size_t i = 0, j = s.size();
    while (i < j && static_cast<unsigned char>(s[i]) <= ' ') ++i;
    while (j > i && static_cast<unsigned char>(s[j - 1]) <= ' ') --j;
    return std::string(s.substr(i, j - i));
}

bool inteiroDeTexto(const std::string& t, int64_t& v) {
    if (t.empty()) return false;
    char* fim = nullptr;
    // strtoll skips leading whitespace, so " 12" is accepted, while "-" or "12a" leave `fim` on a
    // non-terminator and give false. `v` is written only on success.
    const long long x = std::strtoll(t.c_str(), &fim, 10);
    if (!fim || *fim) return false;
    v = x;
    return true;
}

} // namespace kimb
