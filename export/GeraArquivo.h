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
namespace bd { class Transacao; }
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
inline constexpr const char* kMsgCadastroEmUso =
    "O cadastro do cliente (CADCLI) está sendo alterado em outra estação ou sessão e não pode receber as novas "
    "datas de trava.\nNada foi gerado. Conclua ou cancele a alteração na outra estação e gere o arquivo novamente.";
// Seconds the run waits for the client row another session holds.
inline constexpr int kEsperaCadastroCliente = 3;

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

// Refuses (kimb::Erro) a target file whose folder does not exist or cannot be
// written, or whose name a folder takes.
void verificaPastaExportacao(const std::string& arquivo);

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
    // Refused before any work (kimb::Erro; the lock dates untouched and, as
    // in every failure, the previous file removed): a folder that does not
    // exist or cannot be written, a file name taken by a folder, and a client
    // row (CADCLI) that another session holds uncommitted for more than
    // kEsperaCadastroCliente seconds (kMsgCadastroEmUso). The row is then held
    // by the run until its end.
    //
    // Every step reads in one read-only snapshot transaction: the packet is
    // one consistent picture of the database.
    //
    // The file and the lock dates move together: the file is written whole
    // (and flushed) under a temporary name, both lock dates are advanced in
    // one transaction, the file is renamed over INCORP_DETALHADA.XML and the
    // transaction committed. The previous file stays until the new one
    // replaces it. When the run is cancelled or fails at any point (a step's
    // database error, a full disk, the rename), the file is removed, the lock
    // dates are left as they were, the packet is emptied and the bars are put
    // at rest; the error is thrown.
    //
    // Cancelled: message "Cancelado pelo Usuário!" (information, "Atenção");
    // returns Cancelada.
    //
    // Success: the packet is emptied, the lock dates advance to the last day
    // of month `mes` of MEXER and "XML Gerado com Sucesso!" ("Atenção",
    // warning) is shown.
    ResultadoExportacao executa(int mes, const std::string& pasta);

    // Copies one step's rows into its packet table (the packet must hold no
    // rows of that table yet) and returns the number of rows, reading in `t`
    // (or in a snapshot transaction of its own). Public for the tests and the
    // benchmark.
    size_t copiaPasso(const Passo& p, int mes, int ano);
    size_t copiaPasso(const Passo& p, int mes, int ano, bd::Transacao& t);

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
