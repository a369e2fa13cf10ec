#pragma once
// Where the consolidation stands: for every source entity incorporated into
// the consolidated database, its target entity, the months of the year it has
// incorporated (from the incorporated rows themselves and from the kept
// summaries of completed runs), its last run with its verdict, its totals per
// module per month, and the months not yet incorporated.
//
// Reads only. The command line prints the text; the window shows the same
// text and a grid of months per entity.
#include "data/Valor.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kimb::bd {
class Conexao;
}

namespace kimb::incorp {

// The modules totalled per month, in the order they are shown.
inline constexpr int kModulosSituacao = 5;
extern const std::array<const char*, kModulosSituacao> kNomesModulosSituacao;

enum class EstadoMes {
    NaoIncorporado,
    Incorporado,   // incorporated rows with amounts in the month
    SemMovimento,  // a completed run covered it, and it holds no incorporated rows
    Desincorporado // its incorporated rows were all taken back (amounts at zero)
};

struct SituacaoEntidade {
    int64_t empresa = 0;      // target entity (consolidated database)
    std::string nome;         // its name (UTF-8)
    int64_t empresaUg = 0;    // source entity (exchange file)
    std::string nomeOrigem;   // as the last kept summary names it (UTF-8), may be empty
    std::array<EstadoMes, 12> meses{};
    std::array<std::array<Decimal, kModulosSituacao>, 12> totais{};
    // The last kept summary of a real run: when, the period, the verdict.
    std::string ultimaData, ultimoPeriodo, ultimaSituacao, ultimoArquivo;

    bool incorporado(int mes) const {
        const EstadoMes e = meses[static_cast<size_t>(mes - 1)];
        return e == EstadoMes::Incorporado || e == EstadoMes::SemMovimento;
    }
};

struct SituacaoConsolidacao {
    int ano = 0;
    std::string banco;
    std::vector<SituacaoEntidade> entidades; // by target code, then source code
};

// The situation of the year `ano` in the database of `c`; the kept summaries
// are read from `pastaResumos` (those of the same database and year; dry runs
// are left out).
SituacaoConsolidacao levantaSituacao(bd::Conexao& c, int ano, const std::string& pastaResumos);

// The situation as text lines (UTF-8): per entity, the grid of months, the
// months incorporated and missing, the last run and the totals per month.
std::vector<std::string> textoSituacao(const SituacaoConsolidacao& s);

// "Jan", "Fev", ...
const char* abreviaturaMes(int mes);

} // namespace kimb::incorp
