#pragma once
// Creation of an extra-budgetary allocation for an account of the chart that
// the target entity lacks: the chart entries, the extra-budgetary ledger row,
// an administrative unit under the reserved branch "99", the expense
// allocation and, for accounts that are not carried-over payables, a revenue
// code and a revenue allocation.
//
// Everything is written in the calling step's transaction, under a savepoint
// of its own: a refusal or an error undoes the whole creation and nothing
// else of the step.
//
// New numbers come from fixed ranges chosen by the account's first four
// characters (lower bound included, upper excluded):
//   "3237", "3236"   7000 to 8000
//   "3211"           8000 to 9000 (carried-over payables)
//   anything else    9000 to 11000
#include <cstdint>
#include <string>

namespace kimb::incorp {

class Etapa;

struct FichaExtraCriada {
    int64_t ficha = 0;        // expense allocation
    int64_t extra = 0;        // extra-budgetary ledger code
    std::string codlo;        // unit "99OOUU"
    int64_t fichaReceita = 0; // revenue allocation (0 for carried-over payables)
    std::string codre;        // its revenue code
};

// Creates the allocation of account `BALCO` of target entity `EMPRESA`, named
// `NOME` (WIN1252). `RPROC` ("S", "N" or empty for none) marks an allocation
// of carried-over payables as processed or not, so that the commitments step
// finds it again by that state.
// Throws kimb::Erro with a message for the person when a number range is full
// or a stored code is not numeric, bd::ErroBanco when the database refuses a
// row; in both cases nothing of the creation is left.
FichaExtraCriada CRIA_FICHA_EXTRA(Etapa& e, const std::string& EMPRESA, const std::string& BALCO, const std::string& NOME,
                                  const std::string& RPROC = {});

// The highest allocation number in use in the account's range, over expense
// and revenue allocations, or the range's lower bound when none is in use.
// An empty account gives the highest budget allocation (below 7000) of the
// expense (MAX_FICHA_DES) or revenue (MAX_FICHA_REC) side instead.
int64_t MAX_FICHA_DES(Etapa& e, const std::string& BALCO);
int64_t MAX_FICHA_REC(Etapa& e, const std::string& BALCO);
// The next free extra-budgetary code in the account's range: the highest in
// use plus 1, or the range's lower bound when the range is empty.
int64_t MAX_FICHA_EXTRA(Etapa& e, const std::string& BALCO);

// The revenue code that follows `maior`, the highest "9999..." code in use
// (empty: none): "9999.00.00.05" -> "9999.00.00.06", "9999.00.00.05.00" ->
// "9999.00.00.06.00". Throws kimb::Erro when `maior` holds other than digits
// and separators.
std::string proximoCodigoReceita(const std::string& maior);

} // namespace kimb::incorp
