#pragma once
// The export run: copies the entity's reference tables, allocations and the
// movements of months 1 to MES into the exchange packet, saves it as
// INCORP_DETALHADA.XML and closes the exported period (lock dates).
//
// No window here: the person is reached through Interacao only.
//  - status(texto): the step's status text; "..." between steps and at rest.
//  - progresso(n, 56, 0): tables copied so far (a step that found no rows
//    does not count).
//  - progresso(i, linhas, 1): rows of the current table, reported at most
//    every 1000 rows or 50 ms (and once at the end of the table).
//  - progresso(0, 0, barra): the bar is at rest (reset).
//  - cancelado(): asked after every step except the last one.
#include "export/Passos.h"

#include <cstddef>
#include <string>

namespace kimb {
class TDM;
class Interacao;
} // namespace kimb

namespace kimb::exporta {

// Name of the settings file that remembers the export folder, its section and key.
inline constexpr const char* kArquivoIniExportacao = "QUORVELA.ini";
inline constexpr const char* kSecaoIniExportacao = "QUORVELA";
inline constexpr const char* kChaveIniExportacao = "CAMINHO";

// Texts shown by the run.
inline constexpr const char* kTituloAtencao = "Atenção";
inline constexpr const char* kMsgCancelado = "Cancelado pelo Usuário!";
inline constexpr const char* kMsgSucesso = "XML Gerado com Sucesso!";

enum class FimExportacao {
    Concluida,  // file written, lock dates advanced, success message shown
    Cancelada,  // stopped on the person's request: no file, lock dates untouched
};

struct ResultadoExportacao {
    FimExportacao fim = FimExportacao::Concluida;
    std::string arquivo;           // native path of the file written (or that would have been)
    std::string dataTrava;         // DD/MM/YYYY given to POE_TRAVA_ENTIDADE (empty when cancelled)
    size_t passosExecutados = 0;   // steps run (59 when complete)
    size_t tabelasCopiadas = 0;    // steps that found rows
    size_t linhas = 0;             // rows copied into the packet
};

// The file the run writes for a folder text: the text as typed (a workstation
// or native path, expected to end with a separator) + INCORP_DETALHADA.XML,
// made native. A text without the final separator gives a name glued to the
// last folder's name, as the folder box has always done.
std::string arquivoExportacao(const std::string& pasta);

// The fiscal year MEXER (as stored: text) from the client record QRCLIENTE;
// the record set is opened when closed and closed again afterwards. Throws
// kimb::Erro when there is no client record or the year is not a number.
std::string leExercicio(TDM& dm);

class GeradorArquivo {
public:
    // Uses the packet, QRCLIENTE and the connection of `dm`; speaks to `ui`.
    GeradorArquivo(TDM& dm, Interacao& ui);

    // The run for month `mes` (1..12) into the folder `pasta`.
    //
    // The previous INCORP_DETALHADA.XML stays until the new one replaces it
    // (written under a temporary name and renamed at the end). When the run
    // is cancelled or fails, the previous file is removed as well, so that no
    // stale file is taken for the result of this run.
    //
    // Cancelled: message "Cancelado pelo Usuário!" (information, "Atenção"),
    // both bars at rest, no file, lock dates untouched; returns Cancelada.
    //
    // A database error in a step ends the run with that error (thrown, after
    // the bars are put at rest and the packet emptied): no file, lock dates
    // untouched.
    //
    // A failure to save the file: the lock dates are still advanced (the
    // period is closed as the run has always done) and the save error is then
    // thrown; no success message.
    //
    // Success: the packet is emptied, the lock dates advance to the last day
    // of month `mes` of MEXER and "XML Gerado com Sucesso!" ("Atenção",
    // warning) is shown.
    ResultadoExportacao executa(int mes, const std::string& pasta);

    // Copies one step's rows into its packet table (the packet must hold no
    // rows of that table yet) and returns the number of rows. Public for the
    // tests and the benchmark.
    size_t copiaPasso(const Passo& p, int mes, int ano);

private:
    TDM& dm_;
    Interacao& ui_;
};

// The export folder remembered in QUORVELA.ini of the year's workstation
// folder (CaminhoDB("D")), section QUORVELA, key CAMINHO; empty when absent.
std::string lePastaExportacao();
// Writes it there. The file is created when missing; a folder that does not
// exist or cannot be written makes it throw kimb::Erro.
void gravaPastaExportacao(const std::string& pasta);

} // namespace kimb::exporta
