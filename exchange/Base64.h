#pragma once
// Base64 (RFC 4648, with padding, no line breaks) for the memo and binary
// columns of the exchange packet.
#include <string>
#include <string_view>

namespace kimb::troca {

void codificaBase64(std::string_view bytes, std::string& saida); // appends
// Appends the decoded bytes; blanks and line breaks are skipped. False when
// the text is not base64.
bool decodificaBase64(std::string_view texto, std::string& saida);

} // namespace kimb::troca
