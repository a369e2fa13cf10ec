#pragma once
// The disincorporation ("Desincorporar"): takes back, for the target entity
// EMPRESA and a period, what incorporations put into the consolidated
// database. Payment orders of the period are reversed; commitments,
// sub-commitments, liquidations, budget changes and revenue entries get value
// zero (their keys and provenance stay, so a later incorporation of the same
// period fills them again); the links and discounts of the zeroed
// sub-commitments are deleted; the entity's balancing deposit credit orders
// are rebuilt; a January period also deletes the carried-over commitments
// left at zero with the links, discounts and items that hang on them.
//
// The whole disincorporation is one unit of work: a row the database refuses
// is undone alone (its statements under a savepoint), reported and left for
// the next attempt; anything else rolls everything back. TU_VIEWLIQ is off
// for its length (switched before the transaction starts and back after it
// ends, with the recovery journal), and the lock date is lifted inside the
// transaction, so neither can stay changed after a failure or a kill.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kimb::incorp {

class Incorporacao;

// What the person gave: the two date boxes as typed (DD/MM/AAAA; blank or
// "  /  /" when empty) and the entity list's text (UTF-8; the target code
// EMPRESA comes from the context).
struct EntradaDesincorporacao {
    std::string dataInicial;
    std::string dataFinal;
    std::string nomeEntidade;
};

enum class FimDesincorporacao {
    Concluida,     // everything taken back
    Pendente,      // committed, but some rows were refused and are still to take back
    Recusada,      // a check or the guard refused: nothing written
    NaoConfirmada, // No to a question: nothing written, nothing said
    Falhou,        // an error rolled the whole disincorporation back
};

enum class CampoDesincorporacao { Nenhum, DataInicial, DataFinal };

struct ResultadoDesincorporacao {
    FimDesincorporacao fim = FimDesincorporacao::Concluida;
    CampoDesincorporacao foco = CampoDesincorporacao::Nenhum;
    // Rows (or statements) the database refused: what is left to take back.
    std::vector<std::string> pendencias;
    // Rows each routine took back (or, for the preview, would take back), in
    // calling order: the ten routines, "DESALD", "RECEIT", "ORDCRE" (credit
    // orders written) and, in January, "RESTOS" (rows deleted).
    std::vector<std::pair<std::string, int64_t>> linhas;
    std::string erro;     // the failure's or the refusal's text
};

// "Desincorporar": the checks, the two questions, the guard against later
// incorporated periods, the removal and the final message.
ResultadoDesincorporacao desincorpora(Incorporacao& inc, const EntradaDesincorporacao& entrada);

// What desincorpora would take back, without asking and without writing: the
// same checks and guard (their messages), then the rows of each routine's
// selection. Ends Recusada, or NaoConfirmada with `linhas` filled.
ResultadoDesincorporacao previaDesincorporacao(Incorporacao& inc, const EntradaDesincorporacao& entrada);

} // namespace kimb::incorp
