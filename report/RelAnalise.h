#pragma once
// What the printed incorporation summary ("RelAnalise") shows besides the
// summary's lines: the fiscal year and the logo of the database. The page
// itself is painted by the windows' side (report/janelas/ImprimeResumo.h).
#include <string>

namespace kimb {
class TDM;
}

namespace kimb::relatorio {

inline constexpr const char* kTituloRelAnalise = "ANÁLISE DA INCORPORAÇÃO DETALHADA POR ENTIDADE";

struct CabecalhoResumo {
    std::string exercicio; // MEXER of the client record
    std::string logo;      // image bytes of the logo record set (empty: none)
};

// The header's data: the year from the client record set cdscliente and the
// picture of the logo record set cdsLogo (each opened when closed; the first
// row with a picture).
CabecalhoResumo leCabecalhoResumo(TDM& dm);

} // namespace kimb::relatorio
