#pragma once
// The 59 steps of the export, as data: the status text shown while the step
// runs, the packet table it fills, its statement and the values bound to the
// statement's parameters, in order.
#include <cstddef>
#include <string>
#include <vector>

namespace kimb::exporta {

// What a "?" of a step's statement receives.
enum class Parametro : unsigned char {
    Mes,  // the last month carried (1..12)
    Ano,  // the fiscal year MEXER of the client record
};

struct Passo {
    int numero;                         // 1..59
    const char* status;                 // UTF-8
    const char* tabela;                 // packet table (DESPES)
    const char* recordSet;              // its record set (cdsDespesXML)
    const char* sql;                    // UTF-8
    std::vector<Parametro> parametros;  // one per "?", in order
};

// The steps in the order they run.
const std::vector<Passo>& passos();

// Parts of the overall bar (one per table actually copied).
inline constexpr long kPartesProgressoGeral = 56;

// COUNT(*) of a step's rows: the statement without its ORDER BY, counted as a
// derived table when it selects DISTINCT rows, otherwise with its select list
// replaced. Same parameters as the step.
std::string sqlContagem(const Passo& p);

} // namespace kimb::exporta
