#pragma once
// The data module: the one holder of the connection to the accounting
// database, the auxiliary record sets, the command objects, the named record
// sets and the exchange packet. Every window and routine reaches the database
// through it.
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/ErroBanco.h"
#include "data/Gravacao.h"
#include "data/RecordSet.h"
#include "data/Transacao.h"
#include "exchange/Pacote.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kimb {

class Interacao;

// Auxiliary dataset: a query whose rows are held in memory, edited there and
// written back with a tolerated-failure count.
//
// Every operation names its unit of work: Open(t) and ApplyUpdates(t, ...)
// run inside the caller's transaction `t`; Open() and ApplyUpdates(n) run in
// a transaction of their own, committed at once, and never join another.
class TConjunto : public RecordSet {
public:
    using TratadorFalha = std::function<void(TConjunto&, size_t linha, const bd::ErroBanco&)>;

    TConjunto(std::string nome, bd::Conexao* con) : RecordSet(std::move(nome)), con_(con) {}
    ~TConjunto();

    std::string SQL;                 // command text
    std::vector<Valor> Params;       // positional parameters of SQL
    TratadorFalha OnReconcileError;  // per-record failure handler (may be empty)

    // Runs SQL (with Params) and holds its rows (closes first).
    void Open();
    void Open(bd::Transacao& t);
    void Close();                    // drops rows, filter and index
    bool Active() const { return ativo_; }
    // Opens only when closed.
    void garanteAberto() { if (!ativo_) Open(); }
    // Writes inserted, changed and deleted rows back to the table named first
    // in SQL (bd::Gravador: refused rows are undone alone, told to
    // OnReconcileError and counted; more than `maxErros` (-1 = any number)
    // undo the whole write-back). Returns the number that failed.
    // In a transaction of its own, committed:
    int ApplyUpdates(int maxErros);
    // Inside the caller's unit of work; the statements stay prepared for the
    // next write-back in the same transaction (a row at a time, thousands of
    // times, prepares each statement once).
    int ApplyUpdates(bd::Transacao& t, int maxErros, bd::Recusadas recusadas = bd::Recusadas::Pendentes);
    // The table written back to (the first after FROM in SQL), or the one set.
    std::string tabela() const;
    void setTabela(std::string t) { tabela_ = std::move(t); }

private:
    bd::Conexao& conexao() const;
    bd::FalhaGravacao tratador();
    bd::Conexao* con_;
    bool ativo_ = false;
    std::string tabela_;
    std::unique_ptr<bd::Gravador> gravador_; // for the transaction gravadorDe_
    uint64_t gravadorDe_ = 0;
};

// The data module. Created once by the program (or by a tool or test) and
// passed explicitly to the windows and routines that need it.
class TDM {
public:
    // Creates the module and connects Conexao (DataModuleCreate). When the
    // database cannot be reached the messages go to `ui` and conectado() is false.
    explicit TDM(Interacao& ui, bool conectar = true);
    ~TDM();

    bool conectado() const { return Conexao.aberta(); }
    Interacao& ui() { return ui_; }

    // Checks the client library, locates the database and opens Conexao.
    // Returns false (after its messages) when the program must end.
    bool ConexaoBeforeConnect();
    // Opens Conexao on a database given directly (a file or host:path).
    // Every connection first puts back the triggers a killed run left off
    // (recuperaGatilhos), telling `ui`.
    void conectaEm(const std::string& banco);
    // True when a throw-away connection to `Caminho` in the folder of path
    // code `Tipo` (its first "D" replaced by "B") can be opened.
    // `motivo`, when given, receives the connection's error.
    bool StatusConexao(const std::string& Caminho, const std::string& Tipo, std::string* motivo = nullptr);
    // Set-up of the court-of-accounts chart connections (never opened by this
    // program): returns the location, or empty after the message.
    std::string ConexaoTCEFDBBeforeConnect();
    std::string planoBeforeConnect();

    bd::Conexao Conexao;
    bool fimSolicitado = false;  // a start-up check asked for the end of the program

    TConjunto cdsAux, cdsAux1, cdsAux2, cdsAux3;

    // qrAtualiza: one data-changing statement (or a single-row read) at a time.
    // Inside the caller's unit of work; returns the rows affected:
    int64_t qrAtualiza(bd::Transacao& t, const std::string& sql, const std::vector<Valor>& params = {});
    // Immediately, in a transaction of its own, committed:
    int64_t qrAtualiza(const std::string& sql, const std::vector<Valor>& params = {});
    // First column of the first row (null when none), in `t` or on its own.
    Valor qrAtualizaValor(bd::Transacao& t, const std::string& sql, const std::vector<Valor>& params = {});
    Valor qrAtualizaValor(const std::string& sql, const std::vector<Valor>& params = {});
    // qraux: plain query, first column of the first row.
    Valor qraux(bd::Transacao& t, const std::string& sql, const std::vector<Valor>& params = {});
    Valor qraux(const std::string& sql, const std::vector<Valor>& params = {});

    // Tratar_Erro with the lock lookup on the open connection.
    bool Tratar_Erro(const std::string& msg);

    // Named record sets
    TConjunto cdscliente, QRCLIENTE, cdsLogo, cdsLocalizaDesDis, cdsLocalizaRecDis, cdsDesDis, cdsRecDis,
        cdsDespes, cdsPesqDesfor, cdsIncorpResto, CDSDATA_CONTA, cdsReceitas, cdsOrdens, CDS_RATEIO;
    // In-memory sets (no query behind them)
    RecordSet cdsDesDisIncorpora, cdsDesDisIncorporaEX, cdsRecDisIncorpora, cdsRecDisIncorporaEX, cdsLookEntidade;

    // The exchange packet (cdsPrincipalAux and the XML sets).
    troca::Pacote cdsPrincipalAux;

    // The module's variables.
    std::string KIMB_Usuario; // never set by this program
    std::string ANO;          // year read by the chart connections' set-up
    int Erros = 0;            // refusals of the last write-back a caller chose to record

    // Every record set of the module, for the step reset.
    std::vector<TConjunto*> auxiliares() { return {&cdsAux, &cdsAux1, &cdsAux2, &cdsAux3}; }

private:
    void preparaConjuntos();
    std::vector<TConjunto*> conjuntos();
    std::string conexaoPlano(const std::string& arquivo);
    Interacao& ui_;
};

// What the main window shows of the open database.
struct DadosPrincipal {
    std::string script;  // VERSAO.NROSCRIPT as text
    std::string mexer;   // CADCLI.MEXER (fiscal year)
    std::string clnt1;   // CADCLI.CLNT1 (entity name, UTF-8)
    int tipo = 0;        // TABEMPRESA.TIPO of the database's own entity
};
// Reads DadosPrincipal through the module (VERSAO, QRCLIENTE, cdscliente).
DadosPrincipal leDadosPrincipal(TDM& dm);

// The longest a unit of work waits for a row another session holds, in
// seconds: ESPERA_TRAVA of [KIMB] in the program folder's Kimb.ini (30 when
// absent or not a number; 0 does not wait).
int esperaTravaSegundos();

// Minimum schema script number of the accounting database.
constexpr int NRO_SCRIPT_MINIMO = 8261;
// Version gate: true when VERSAO.NROSCRIPT >= 8261; otherwise, with MSG,
// the refusal message (to the module's Interacao).
bool KORVEN_OK(TDM& dm, bool MSG);

} // namespace kimb
