#pragma once
// One step of an incorporation run as a unit of work.
//
// Everything a step writes goes through one transaction: committed when the
// step ends, rolled back whole when anything goes wrong (the destructor rolls
// back what was not committed). A row that the database refuses is undone
// alone (the engine's statement savepoint; several statements that make one
// row go under a Savepoint of the transaction), reported to the person through
// the error translation and counted by the step as rejected.
//
// In a dry run (Incorporacao::simulacao) every step works inside the run's one
// transaction, under a savepoint of its own: "committed" releases the
// savepoint, undone rolls back to it; the dry run rolls everything back at
// its end.
//
// Triggers a step needs off are switched before its transaction starts
// (ALTER TRIGGER is committed on its own) and switched back on after it ends,
// whatever the way out. The lock date is lifted inside the transaction, so a
// failure or a kill can never leave it lifted.
//
// Statements are prepared once per step and reused for every row; values
// always go as bound parameters.
#include "data/Comando.h"
#include "data/RecordSet.h"
#include "data/Transacao.h"
#include "data/Valor.h"
#include "incorporation/execucao/CopiaLinha.h"
#include "incorporation/resumo/Resumo.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kimb::bd {
class Conexao;
class ErroBanco;
class GatilhosDesligados;
class TravaLevantada;
} // namespace kimb::bd

namespace kimb::incorp {

class Incorporacao;
struct ContextoIncorporacao;

class Etapa {
public:
    // Starts the unit of work of step `nome` ("EMPENHO"). `gatilhos` are
    // switched off first and back on when the step ends, however it ends.
    Etapa(Incorporacao& inc, std::string nome, std::vector<std::string> gatilhos = {});
    ~Etapa();
    Etapa(const Etapa&) = delete;
    Etapa& operator=(const Etapa&) = delete;

    Incorporacao& inc() { return inc_; }
    ContextoIncorporacao& ctx();
    bd::Transacao& tra() { return *tra_; }
    // True inside a dry run.
    bool simulada() const { return savepoint_ != nullptr; }
    const std::string& nome() const { return nome_; }

    // --- statements in the step's transaction ---------------------------------
    // Prepared once per step (by text) and kept until the step ends.
    bd::Comando& comando(const std::string& sql);
    // Runs a statement; a refusal ends the step (thrown).
    int64_t executa(const std::string& sql, const std::vector<Valor>& params = {});
    // First column of the first row; null when there is no row.
    Valor valor(const std::string& sql, const std::vector<Valor>& params = {});
    // Loads a query into an in-memory set (target rows, look-ups) and sets
    // its index order ("EMPRESA_UG;PKEMP_UG"; empty for none).
    void carrega(RecordSet& rs, const std::string& sql, const std::vector<Valor>& params = {},
                 std::string_view indice = {});
    // A statement that writes one row of the file: when the database refuses
    // it, the refusal is reported and false returned (the row's statement is
    // undone alone); the step goes on.
    bool executaLinha(const std::string& sql, const std::vector<Valor>& params);

    // --- the row copy -------------------------------------------------------------
    // Appends row `linha` of `origem` (a file table or a matching set, named
    // `nomeOrigem`) to database table `tabela`, under the copy rule of that
    // source, with the context as it stands. `colunas` are the destination's
    // columns (empty: every writable column of the table). When `alvo` is
    // given, the new row joins it as written (so that a later row of the file
    // with the same keys finds it). False when the database refused the row
    // (reported).
    // `chaveNova`, when given, takes the row's new key into the context
    // before each attempt: a row refused only because another session took
    // that key meanwhile is written again with a fresh one.
    bool copia(const RecordSet& origem, size_t linha, std::string_view nomeOrigem, const std::string& tabela,
               RecordSet* alvo = nullptr, const std::vector<std::string>& colunas = {},
               const std::function<void()>& chaveNova = {});
    // A statement writing one row under a new key: `comChaveNova` takes a
    // fresh key and gives the statement's parameters; a refusal for the key
    // alone (another session took it) tries again with a fresh one; any other
    // refusal is reported and false returned, as executaLinha.
    bool executaLinhaComChave(const std::string& sql, const std::function<std::vector<Valor>()>& comChaveNova);

    // --- new keys ------------------------------------------------------------------
    // A new key of `coluna` of `tabela`: the number after both the highest
    // key in the table (read once, and again after a collision) and the last
    // one handed, so never the same twice (a refused row's key is not given
    // to the next). With `gerador`, the generator is moved up to the key, so
    // that the suite's own numbering (its next value) never hands another
    // session a key this step writes.
    int64_t chaveNova(const std::string& tabela, const std::string& coluna, const std::string& gerador = {});

    // --- the lock date ---------------------------------------------------------------
    // Lifts CADCLI.TRAVA inside the step's transaction; commit() puts the
    // saved value back first (a NULL lock date stays NULL). A rollback undoes
    // the lift with everything else.
    void liberaTrava();

    // --- progress and summary ---------------------------------------------------
    // "Copiando dados... (rotulo)"
    void status(std::string_view rotulo);
    void statusFim(); // "..."
    // The partial bar: `total` rows, one advance per row (reported at most
    // every 1000 rows or 50 ms), back at rest at the end.
    void iniciaProgresso(size_t total);
    void avanca();
    void terminaProgresso();
    // One summary row with the context's counters and totals (or the given ones).
    void gravaAnalise(std::string_view titulo);
    void gravaAnalise(std::string_view titulo, int64_t qtdReg, int64_t qtdInc, int64_t qtdRej, const Decimal& valor,
                      const Decimal& valor1);

    // Rows the database refused in this step.
    size_t recusas() const { return recusas_; }
    // Reports a refusal (error translation) and counts it.
    void recusada(const bd::ErroBanco& e);
    // Reports a row the step refuses by its own rule (UTF-8 text) and counts it.
    void recusa(const std::string& motivo);

    // Ends the step: lock date back, commit, summary rows handed to the run.
    void commit();
    bool concluida() const { return concluida_; }

    // Called when the step is undone (caches that may hold rows of this step).
    void aoDesfazer(std::function<void()> f) { aoDesfazer_.push_back(std::move(f)); }

private:
    struct Copia {
        std::unique_ptr<Correspondencia> corr;
        std::unique_ptr<InsercaoTabela> ins;
        std::vector<int> camposAlvo; // per destination column: field of the target set, -1 when absent
        const RecordSet* alvo = nullptr;
    };
    Copia& preparaCopia(const RecordSet& origem, std::string_view nomeOrigem, const std::string& tabela,
                        RecordSet* alvo, const std::vector<std::string>& colunas);

    Incorporacao& inc_;
    std::string nome_;
    // Points where a test may kill the process: after a row of the step was
    // written ("linha-EMPENHO"), and just before the commit ("commit-EMPENHO").
    std::string pontoLinha_, pontoCommit_;
    std::unique_ptr<bd::GatilhosDesligados> gatilhos_; // destroyed after the transaction
    std::unique_ptr<bd::Transacao> propria_; // the step's own transaction (none in a dry run)
    bd::Transacao* tra_ = nullptr;
    std::unique_ptr<bd::Savepoint> savepoint_; // the step inside a dry run's transaction
    std::unordered_map<std::string, std::unique_ptr<bd::Comando>> comandos_;
    std::unordered_map<std::string, Copia> copias_;
    std::vector<Valor> valores_;
    std::vector<char> atribuido_;
    Resumo resumo_;
    std::unique_ptr<bd::TravaLevantada> trava_; // goes before the transaction
    size_t recusas_ = 0;
    bool concluida_ = false;
    std::vector<std::function<void()>> aoDesfazer_;
    struct Numeracao {
        bool alinhada = false; // the highest key read
        int64_t ultima = 0;    // last key handed
    };
    std::unordered_map<std::string, Numeracao> numeracoes_;
    bool novaTentativa(const bd::ErroBanco& e, int tentativa);
    // progress
    size_t total_ = 0, feitas_ = 0, avisadas_ = 0;
    std::chrono::steady_clock::time_point ultimoAviso_{};
};

// Rows of a file table, by storage position, in file order.
using Linhas = std::vector<size_t>;

// The period test of the steps' filters: the day of a DATE or TIMESTAMP
// value between the first and the last day (both included); null is outside.
bool noPeriodo(const Valor& v, const Data& inicio, const Data& fim);
// Rows of `rs` whose `campoEntidade` equals the source entity and, when
// `campoData` is given, whose date lies in the period; then `extra` (may be
// empty) decides.
Linhas linhasDaEntidade(const RecordSet& rs, const ContextoIncorporacao& ctx, std::string_view campoEntidade,
                        std::string_view campoData = {}, const std::function<bool(size_t)>& extra = {});
// Whether a text value begins with `prefixo` (the filters' '3211*' form);
// null begins with nothing.
bool comecaCom(const Valor& v, std::string_view prefixo);

} // namespace kimb::incorp
