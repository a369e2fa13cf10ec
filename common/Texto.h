#pragma once
// Character-set boundary: database and exchange-file text is WIN1252 bytes,
// everything the person reads is UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace kimb {

std::string win1252ParaUtf8(std::string_view win1252);
// Characters WIN1252 cannot hold become '?'.
std::string utf8ParaWin1252(std::string_view utf8);
// The same without loss: false (and `saida` incomplete) when `utf8` is not
// valid UTF-8 or holds a character WIN1252 cannot hold.
bool utf8ParaWin1252Exato(std::string_view utf8, std::string& saida);
// The same, appended to `saida`, telling what stopped it: Utf8Estrito::Ok, or
// the problem with `pos` at the offending byte of `utf8` (and `codigo` the
// character WIN1252 cannot hold). Overlong forms and surrogates are not UTF-8.
enum class Utf8Estrito { Ok, Invalido, ForaDoWin1252 };
Utf8Estrito utf8ParaWin1252Estrito(std::string_view utf8, std::string& saida, size_t& pos, char32_t& codigo);
// The WIN1252 byte of a Unicode character, -1 when WIN1252 has none. U+0080
// to U+009F give the byte of the same number (some writers refer to the
// WIN1252 byte itself).
int win1252DeCodigo(char32_t codigo);
// True when `s` is valid UTF-8.
bool utf8Valido(std::string_view s);
// Upper-casing that changes only the letters a to z.
std::string maiusculasAscii(std::string_view s);
// Upper-casing as the database's UPPER does it on WIN1252 text: the letters
// a to z, the accented ones (à to þ, but not ÷) and š, œ, ž, ÿ.
std::string maiusculasWin1252(std::string_view s);
// Comparison without regard to the case of the letters a to z.
bool iguaisSemCaixa(std::string_view a, std::string_view b);
std::string aparar(std::string_view s); // trims blanks and control characters at both ends
// A whole number in decimal, the whole text and nothing else (false for "", "12a").
bool inteiroDeTexto(const std::string& t, int64_t& v);

} // namespace kimb
