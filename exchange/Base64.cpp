/*
 * Encodes bytes as base64 text and decodes it back, always appending to the caller's string.
 * Encoding takes whole three-byte groups first, then pads a one- or two-byte tail with '='.
 * Decoding looks each character up in a table built at compile time and shifts six bits at a time
 * into an accumulator.
 */
#include "Base64.h"

#include <array>
#include <cstdint>

namespace kimb::troca {

namespace {
constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> tabelaInversa() {
    std::array<int8_t, 256> t{};
    // Every byte starts as -1, meaning invalid. The alphabet then fills in 0..63, -2 marks blanks
    // and line breaks to skip, and -3 marks the padding sign.
    for (auto& x : t) x = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlfabeto[i])] = static_cast<int8_t>(i);
    t[' '] = t['\t'] = t['\r'] = t['\n'] = -2; // skipped
    t['='] = -3;                                 // padding
    return t;
}
constexpr auto kInversa = tabelaInversa();
} // namespace

void codificaBase64(std::string_view b, std::string& s) {
    size_t n = b.size();
    s.reserve(s.size() + (n + 2) / 3 * 4);
    size_t i = 0;
    auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(b[k])); };
    for (; i + 3 <= n; i += 3) {
        uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        s += kAlfabeto[v >> 18];
        s += kAlfabeto[(v >> 12) & 63];
        s += kAlfabeto[(v >> 6) & 63];
        s += kAlfabeto[v & 63];
    }
    // One leftover byte gives 8 bits, which fill two characters, so "==" completes the group. Two
    // leftover bytes give 16 bits, three characters and one '='.
    if (n - i == 1) {
        uint32_t v = byte(i) << 16;
        s += kAlfabeto[v >> 18];
        s += kAlfabeto[(v >> 12) & 63];
        s += "==";
    } else if (n - i == 2) {
        uint32_t v = byte(i) << 16 | byte(i + 1) << 8;
        s += kAlfabeto[v >> 18];
        s += kAlfabeto[(v >> 12) & 63];
        s += kAlfabeto[(v >> 6) & 63];
        s += '=';
    }
}

bool decodificaBase64(std::string_view t, std::string& s) {
    uint32_t acc = 0;
    int bits = 0, grupo = 0, padding = 0;
    s.reserve(s.size() + t.size() / 4 * 3);
    for (char ch : t) {
        int v = kInversa[static_cast<unsigned char>(ch)];
        if (v == -2) continue;
        // On failure, the bytes decoded so far stay appended to s.
        if (v == -1) return false;
        if (v == -3) {
            ++padding;
            ++grupo;
            continue;
        }
        if (padding) return false; // data after padding
        // Older bits shift out of the 32-bit accumulator without harm, because fewer than eight
        // unread bits remain after each byte is taken.
        acc = acc << 6 | static_cast<uint32_t>(v);
        bits += 6;
        ++grupo;
        if (bits >= 8) {
            bits -= 8;
            s += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // A complete text has whole groups of four; unpadded endings of two or
    // three characters are accepted too.
    if (padding > 2) return false;
    // A final group of one character holds only six bits, which is not enough for a byte.
    if (grupo % 4 == 1) return false;
    if (padding && grupo % 4 != 0) return false;
    return true;
}

} // namespace kimb::troca
