#pragma once
// The check that closes a run: for every movement step that ran, the amounts
// of the file rows the step takes (source entity, period and the step's own
// filters) beside the amounts now in the consolidated database on the rows
// that carry the same source keys in their provenance columns. An accountant
// sees at once whether what arrived is what was sent.
//
// Rows of the file that the database does not hold (the steps refuse them:
// no target allocation, no incorporated commitment, refused by the database)
// are not differences: the steps have already reported and counted them as
// rejected. They are listed apart with their amounts, so that the file's
// total is accounted for. A difference is a source key held by both whose
// amounts differ.
//
// Reads only, in one snapshot of the database; amounts are exact decimals,
// each taken to four decimals (to cents where the step writes cents).
#include "data/Valor.h"

#include <functional>
#include <string>
#include <vector>

namespace kimb {
namespace bd {
class Conexao;
class Transacao;
} // namespace bd
namespace troca {
class Pacote;
}
} // namespace kimb

namespace kimb::incorp {

struct ContextoIncorporacao;
class Resumo;

// The amounts of one compared column of one table.
struct TotalConferido {
    std::string passo;   // the step ("EMPENHO")
    std::string rotulo;  // what is compared ("Empenhos (DESPES.VADEM)")
    Decimal arquivo{0, 2};           // file rows the step takes
    Decimal base{0, 2};              // database rows with the same source keys
    Decimal semCorrespondente{0, 2}; // file rows the database does not hold
    size_t linhas = 0, linhasSemCorrespondente = 0;
};

struct ItemConferencia {
    std::string passo;
    std::string texto; // the row's keys and amounts (UTF-8)
};

struct Conferencia {
    std::vector<TotalConferido> totais;
    std::vector<ItemConferencia> diferencas;
    std::vector<ItemConferencia> semCorrespondente;
    bool temDiferencas() const { return !diferencas.empty(); }
    // The block of the summary: a title line, the totals per step, the
    // differences (or a line saying there are none) and the rows listed apart.
    void gravaNoResumo(Resumo& resumo) const;
};

// The steps that the check covers, in run order.
const std::vector<std::string>& passosConferidos();

// Compares the file rows of the steps named in `passos` (those that ran) with
// the database, for the context's source and target entities and period.
Conferencia confere(bd::Conexao& c, const troca::Pacote& pacote, const ContextoIncorporacao& ctx,
                    const std::vector<std::string>& passos);
// The same inside a transaction the caller holds (a dry run's, which sees
// what the run wrote).
Conferencia confere(bd::Transacao& t, const troca::Pacote& pacote, const ContextoIncorporacao& ctx,
                    const std::vector<std::string>& passos);

} // namespace kimb::incorp
