#pragma once
// The incorporation context: what the routines of the incorporation (file
// loading, allocation matching, the run's steps, the row copy and the
// disincorporation) pass to each other. One object, owned by the engine and
// handed to every routine; it lives as long as the window (or the command-line
// run), so the values a step leaves behind are still there for the next run,
// as the accountants are used to.
//
// Texts hold keys as decimal digits and start empty; integers start at 0.
// Amounts are exact decimals.
#include "data/Valor.h"

#include <cstdint>
#include <string>

namespace kimb::incorp {

struct ContextoIncorporacao {
    // Target entity (consolidated database) and source entity (the file).
    std::string EMPRESA;
    std::string EMPRESA_UG;
    // Fiscal year of the consolidated database (CADCLI.MEXER).
    int MEXER = 0;
    // Whether carried-over commitments are taken in this run.
    bool INCORPORA_RESTOS = false;
    // The period, first and last day (both included).
    Data DATAINICIAL;
    Data DATAFINAL;

    // The row being incorporated.
    std::string FICHA, FICHA_UG;
    std::string PKEMP_UG;
    std::string _PODER, _ORGAO, _UNIDADE, _VINGRUPO, _VINCODIGO, _FONGRUPO, _CODRE;
    int64_t PKEMP = 0, PKEMPA = 0;
    std::string COMP;
    Decimal VAPAG;
    int64_t ORDPG = 0, ORDPGSEQ = 0, ORDPG_UG = 0, ORDPGSEQ_UG = 0;
    int64_t CHEQORD = 0, CHEQORD_UG = 0;
    int64_t _ORDCRE = 0;
    int64_t NTRANSF = 0, NTRANSF_UG = 0;
    int64_t NLANC_UG = 0, RECEIT = 0;
    int64_t CODIF = 0, CODIF_UG = 0;
    int64_t SEQUENCIA_UG = 0;
    int64_t MODAL = 0, HISTO = 0;

    // Counters and totals of the current phase.
    int64_t qtdReg = 0, qtdInc = 0, qtdRej = 0;
    Decimal Valor{0, 4}, Valor1{0, 4};

    void zeraContadores() {
        qtdReg = qtdInc = qtdRej = 0;
        Valor = Decimal{0, 4};
        Valor1 = Decimal{0, 4};
    }
};

} // namespace kimb::incorp
