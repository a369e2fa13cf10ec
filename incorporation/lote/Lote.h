#pragma once
// The whole municipality in one go: every exchange file under a folder (one
// folder per entity, as the export writes them), every entity in each file
// that has allocations there, in a stable order (files by path, entities by
// code), each incorporated for the same period as "&Incorporar" would: the
// target entity found (created only when asked), the matching built and
// completed by the relations file `<pasta de relações>/<código>.csv` when
// present, the run with its summary kept. One entity's refusal or failure
// does not stop the others.
//
// The overview (per entity: file, period, rows, totals per summary row, the
// check's verdict, the result) is kept as a text file beside the summaries;
// the caller may print it or save it as PDF.
#include <cstdint>
#include <string>
#include <vector>

namespace kimb {
class TDM;
class Interacao;
} // namespace kimb

namespace kimb::incorp {

struct EntradaLote {
    std::string pasta;         // where the exchange files are (searched with its subfolders)
    std::string dataInicial, dataFinal;
    std::string pastaRelacoes; // empty: none
    bool simular = false;      // each entity's run as a dry run
    bool criarEntidade = false; // create a target entity that is missing
    std::string pastaResumos;  // empty: the default folder of the summaries
};

// The result of one entity, as incorporar's exit status: 0 done, 1 failed (a
// step, the check's differences, the file or the relations), 2 refused.
struct EntidadeLote {
    std::string arquivo;
    std::string codigo, nome;    // in the file (UTF-8)
    std::string destino;         // target entity code ("" when not found)
    int saida = 0;
    std::string situacao;        // "concluída", "recusada: ...", ...
    int64_t lidas = 0, incorporadas = 0, rejeitadas = 0;
    std::vector<std::string> totais; // "EMPENHO ORÇAMENTÁRIO: 1.234,56"
    std::string conferencia;     // the check's verdict
    std::string resumo;          // the kept summary
};

struct ResultadoLote {
    std::vector<EntidadeLote> entidades;
    std::vector<std::string> arquivosSemEntidade; // files without any entity holding allocations
    // The worst of the entities' exit statuses: a failure (1) above a refusal
    // (2) above done (0); 2 when no file was found.
    int saida = 0;
    std::vector<std::string> visaoGeral; // the overview's lines (UTF-8)
    std::string arquivoVisaoGeral;       // the kept text ("" when it could not be written)
};

// The exchange files under `pasta`, sorted by path.
std::vector<std::string> arquivosDoLote(const std::string& pasta);

// Runs the batch. Questions are answered without asking (the target entity
// created only with `criarEntidade`; the summary not shown); messages and
// progress go to `io`.
ResultadoLote incorporaLote(TDM& dm, Interacao& io, const EntradaLote& entrada);

} // namespace kimb::incorp
