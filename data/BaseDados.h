#pragma once
// The data module: the one holder of the connection to the accounting
// database, the auxiliary record sets, the command objects, the named record
// sets and the exchange packet. Every window and routine reaches the database
// through it.
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/ErroBanco.h"
#include "data/RecordSet.h"
#include "data/Transacao.h"
#include "exchange/Pacote.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kimb {

class Interacao;

// Auxiliary dataset: a query whose rows are held in memory, edited there and
// written back in one transaction with a tolerated-failure count.
class TConjunto : public RecordSet {
public:
    using TratadorFalha = std::function<void(TConjunto&, size_t linha, const bd::ErroBanco&)>;

    TConjunto(std::string nome, bd::Conexao* con) : RecordSet(std::move(nome)), con_(con) {}

    std::string SQL;                 // command text
    std::vector<Valor> Params;       // positional parameters of SQL
    TratadorFalha OnReconcileError;  // per-record failure handler (may be empty)

    void Open();                     // runs SQL and holds its rows (closes first)
    void Close();                    // drops rows, filter and index
    bool Active() const { return ativo_; }
    // Opens only when closed.
    void garanteAberto() { if (!ativo_) Open(); }
    // Writes inserted, changed and deleted rows back to the table named first
    // in SQL, in one transaction. `maxErros` failed records are tolerated
    // (-1 = any number); returns the number that failed.
    int ApplyUpdates(int maxErros);
    // The table written back to (the first after FROM in SQL), or the one set.
    std::string tabela() const;
    void setTabela(std::string t) { tabela_ = std::move(t); }

private:
    bd::Conexao* con_;
    bool ativo_ = false;
    std::string tabela_;
};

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
    void conectaEm(const std::string& banco);
    // True when a throw-away connection to `Caminho` in the folder of path
    // code `Tipo` (its first "D" replaced by "B") can be opened.
    bool StatusConexao(const std::string& Caminho, const std::string& Tipo);
    // Set-up of the court-of-accounts chart connections (never opened by this
    // program): returns the location, or empty after the message.
    std::string ConexaoTCEFDBBeforeConnect();
    std::string planoBeforeConnect();

    bd::Conexao Conexao;
    bool fimSolicitado = false;  // a start-up check asked for the end of the program

    // Explicit transaction on Conexao (credit orders, extra allocations).
    std::unique_ptr<bd::Transacao> TD;
    void iniciaTD();
    void commitTD();
    void rollbackTD();

    TConjunto cdsAux, cdsAux1, cdsAux2, cdsAux3;

    // qrAtualiza: one data-changing statement at a time (inside TD when one is
    // open, otherwise committed at once); returns affected rows.
    int64_t qrAtualiza(const std::string& sql, const std::vector<Valor>& params = {});
    // Single-row read through qrAtualiza: first column of the first row.
    Valor qrAtualizaValor(const std::string& sql, const std::vector<Valor>& params = {});
    // qraux: plain query, first column of the first row.
    Valor qraux(const std::string& sql, const std::vector<Valor>& params = {});

    // Named record sets
    TConjunto cdscliente, QRCLIENTE, cdsLogo, cdsLocalizaDesDis, cdsLocalizaRecDis, cdsDesDis, cdsRecDis,
        cdsDespes, cdsPesqDesfor, cdsIncorpResto, CDSDATA_CONTA, cdsReceitas, cdsOrdens, CDS_RATEIO;
    // In-memory sets (no query behind them)
    RecordSet cdsDesDisIncorpora, cdsDesDisIncorporaEX, cdsRecDisIncorpora, cdsRecDisIncorporaEX, cdsLookEntidade;

    // The exchange packet (cdsPrincipalAux and the XML sets).
    troca::Pacote cdsPrincipalAux;

    // Every record set of the module, for the step reset.
    std::vector<TConjunto*> auxiliares() { return {&cdsAux, &cdsAux1, &cdsAux2, &cdsAux3}; }

private:
    void preparaConjuntos();
    std::string conexaoPlano(const std::string& arquivo);
    Interacao& ui_;
};

// The single instance, created at start-up.
extern TDM* DM;
extern std::string KIMB_Usuario; // never set by this program
extern std::string ANO;
extern int Erros;

// Minimum schema script number of the accounting database.
constexpr int NRO_SCRIPT_MINIMO = 8261;
// Version gate: true when VERSAO.NROSCRIPT >= 8261; otherwise, with MSG,
// the refusal message.
bool KORVEN_OK(bool MSG);

} // namespace kimb
