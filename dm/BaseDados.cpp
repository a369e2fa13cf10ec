/*
 * Implements the data module: TConjunto is a record set tied to the module's connection that runs
 * its SQL with Params, holds the rows and writes changes back to one table, and TDM owns that
 * connection and every named set and sets up their queries and layouts. Connecting reads the year
 * from Kimb.ini, probes the database with a throwaway connection, then opens the real one, sets
 * the row-lock wait and recovers triggers, in that order. Write-backs inside a caller's
 * transaction keep one Gravador, with its prepared statements, while the transaction and the table
 * stay the same. Free functions read the main company data and check the database script number
 * against NRO_SCRIPT_MINIMO.
 */
#include "dm/BaseDados.h"

#include "common/Erro.h"
#include "common/Interacao.h"
#include "common/Texto.h"
#include "config/BaseSistema.h"
#include "config/Caminhos.h"
#include "config/Ini.h"
#include "config/TrataErros.h"
#include "data/Bloqueios.h"
#include "data/Consulta.h"
#include "data/Gatilhos.h"
#include "data/Gravacao.h"

#include <cstdlib>
#include <dlfcn.h>

namespace kimb {

// ---------------------------------------------------------------- TConjunto

TConjunto::~TConjunto() = default;

// Every Open and ApplyUpdates goes through here, so a set without a connection, or with a closed
// one, fails with this message before any SQL runs.
bd::Conexao& TConjunto::conexao() const {
    if (!con_ || !con_->aberta()) throw Erro("Conexão com o banco de dados não está aberta.");
    return *con_;
}

// Opens its own transaction and commits it only after the rows have been read.
void TConjunto::Open() {
    bd::Transacao t(conexao());
    Open(t);
    t.commit();
}

// Closing first drops the filter, index, rows and cached writer of any earlier open; ativo_ is set
// only after abreConsulta returns, so a failing query leaves the set closed.
void TConjunto::Open(bd::Transacao& t) {
    Close();
    bd::abreConsulta(t, *this, SQL, Params);
    ativo_ = true;
}

void TConjunto::Close() {
    limpaFiltroEIndice();
    esvazia();
    // The writer's statements belong to the transaction it was built on; clearing gravadorDe_
    // forces a new one on the next write-back.
    gravador_.reset();
    gravadorDe_ = 0;
    ativo_ = false;
}

// A table named through setTabela takes precedence; otherwise the table is derived from the SQL
// text.
std::string TConjunto::tabela() const {
    if (!tabela_.empty()) return tabela_;
    return bd::tabelaDaConsulta(SQL);
}

// With no OnReconcileError the returned handler is empty; otherwise the lambda drops the RecordSet
// and update type and reports this set, and because it captures this it is only valid while the
// set lives.
bd::FalhaGravacao TConjunto::tratador() {
    if (!OnReconcileError) return {};
    return [this](RecordSet&, size_t linha, const bd::ErroBanco& e, bd::TipoAtualizacao) {
        OnReconcileError(*this, linha, e);
    };
}

int TConjunto::ApplyUpdates(int maxErros) {
    return bd::gravaAlteracoes(conexao(), *this, tabela(), maxErros, tratador());
}

// A set with no changes returns 0 without building a writer. The cached writer is reused only for
// the same transaction id and the same table: a second call in one transaction reuses its prepared
// statements, while a call in a new transaction, or after the table changed, rebuilds it.
int TConjunto::ApplyUpdates(bd::Transacao& t, int maxErros, bd::Recusadas recusadas) {
    if (!temAlteracoes()) return 0;
    if (!gravador_ || gravadorDe_ != t.id() || gravador_->tabela() != tabela()) {
        gravador_.reset(); // statements of an earlier transaction
        gravador_ = std::make_unique<bd::Gravador>(t, tabela());
        gravadorDe_ = t.id();
    }
    return gravador_->grava(*this, maxErros, tratador(), recusadas);
}

// ---------------------------------------------------------------------- TDM

namespace {
// Copies the definition's fields in order, leaving out those whose names match any entry of fora,
// ignoring case.
std::vector<Campo> semCampos(const troca::DefinicaoTabela& d, std::initializer_list<const char*> fora) {
    std::vector<Campo> r;
    for (const Campo& c : d.campos) {
        bool tirar = false;
        for (const char* f : fora)
            if (iguaisSemCaixa(c.nome, f)) tirar = true;
        if (!tirar) r.push_back(c);
    }
    return r;
}
} // namespace

// The first eighteen sets are bound to Conexao; the last five are built without it, and
// preparaConjuntos gives them their columns. When conectar is false the connection stays closed
// until ConexaoBeforeConnect or conectaEm is called.
TDM::TDM(Interacao& ui, bool conectar)
    : cdsAux("cdsAux", &Conexao), cdsAux1("cdsAux1", &Conexao), cdsAux2("cdsAux2", &Conexao),
      cdsAux3("cdsAux3", &Conexao), cdscliente("cdscliente", &Conexao), QRCLIENTE("QRCLIENTE", &Conexao),
      cdsLogo("cdsLogo", &Conexao), cdsLocalizaDesDis("cdsLocalizaDesDis", &Conexao),
      cdsLocalizaRecDis("cdsLocalizaRecDis", &Conexao), cdsDesDis("cdsDesDis", &Conexao),
      cdsRecDis("cdsRecDis", &Conexao), cdsDespes("cdsDespes", &Conexao), cdsPesqDesfor("cdsPesqDesfor", &Conexao),
      cdsIncorpResto("cdsIncorpResto", &Conexao), CDSDATA_CONTA("CDSDATA_CONTA", &Conexao),
      cdsReceitas("cdsReceitas", &Conexao), cdsOrdens("cdsOrdens", &Conexao), CDS_RATEIO("CDS_RATEIO", &Conexao),
      cdsDesDisIncorpora("cdsDesDisIncorpora"), cdsDesDisIncorporaEX("cdsDesDisIncorporaEX"),
      cdsRecDisIncorpora("cdsRecDisIncorpora"), cdsRecDisIncorporaEX("cdsRecDisIncorporaEX"),
      cdsLookEntidade("cdsLookEntidade"), ui_(ui) {
    preparaConjuntos();
    if (conectar) ConexaoBeforeConnect();
}

TDM::~TDM() {
    // The sets' prepared statements go before the connection does.
    for (TConjunto* c : conjuntos()) c->Close();
    Conexao.fecha();
}

// Lists only the eighteen sets bound to the connection, which the destructor closes; the five
// unbound sets are not included.
std::vector<TConjunto*> TDM::conjuntos() {
    return {&cdsAux,      &cdsAux1,    &cdsAux2,        &cdsAux3,     &cdscliente,    &QRCLIENTE,     &cdsLogo,
            &cdsLocalizaDesDis, &cdsLocalizaRecDis, &cdsDesDis, &cdsRecDis, &cdsDespes, &cdsPesqDesfor, &cdsIncorpResto,
            &CDSDATA_CONTA, &cdsReceitas, &cdsOrdens, &CDS_RATEIO};
}

// The lock lookup is passed as a callable, so the lock query on this connection runs only if
// kimb::Tratar_Erro calls it.
bool TDM::Tratar_Erro(const std::string& msg) {
    return kimb::Tratar_Erro(ui_, msg, [this] { return bd::consultaBloqueio(Conexao); });
}

void TDM::preparaConjuntos() {
    // Rows refused during a write-back of cdsAux and cdsAux1 are explained to
    // the person, one message per row; cdsAux2 and cdsAux3 only count them.
    auto explica = [this](TConjunto&, size_t, const bd::ErroBanco& e) { Tratar_Erro(e.textoMotor()); };
    cdsAux.OnReconcileError = explica;
    cdsAux1.OnReconcileError = explica;
    // setTabela names CADCLI as the write-back table, since these queries add a join and computed
    // columns.
    cdscliente.SQL =
        "SELECT  A.*,A.ENDERE||'     -     CNPJ:'||A.CGC AS End_CGC,'Orçamento Programa     -     Exercício de  '||A.Mexer "
        "as Ano, B.TIPO FROM CADCLI A INNER JOIN TABEMPRESA B ON B.EMPRESA = A.EMPRESA";
    cdscliente.setTabela("CADCLI");
    QRCLIENTE.SQL =
        "SELECT  A.*,A.ENDERE||'     -     CNPJ:'||A.CGC AS End_CGC,'Orçamento Programa     -     Exercício de  '||A.Mexer "
        "as Ano\r\nFROM CADCLI A";
    QRCLIENTE.setTabela("CADCLI");
    cdsLogo.SQL = "select * from LOGO";
    cdsLocalizaDesDis.SQL = "SELECT * FROM DESDIS WHERE EXTRA = 'N'";
    cdsLocalizaRecDis.SQL = "SELECT * FROM RECDIS WHERE EXTRA = 'N'";
    cdsDesDis.SQL = "SELECT * FROM DESDIS";
    cdsRecDis.SQL = "SELECT * FROM RECDIS";
    cdsDespes.SQL = "select pkemp, pkemp_ug, ficha_ug from despes where pkemp_ug is not null";
    cdsPesqDesfor.SQL = "SELECT CODIF, CODIF_UG, INSMF, NOME, AUDESP_NUMERO FROM DESFOR";
    // One parameter, the company compared with DESDIS.EMPRESA.
    cdsIncorpResto.SQL =
        "SELECT COUNT(*) AS VALOR FROM DESPES A\r\nINNER JOIN DESDIS B ON B.FICHA = A.FICHA \r\nWHERE B.EMPRESA =  ?"
        "\r\nAND B.BALCO LIKE '3211%'\r\nAND A.VADEM <> 0.00";
    // Four parameters: the same date range twice, once for RECEIT and once for ORDCRE.
    CDSDATA_CONTA.SQL =
        "SELECT DISTINCT  DTLAN,CONTA FROM      RECEIT WHERE DTLAN >= ? AND DTLAN <= ?  UNION  SELECT DTLAN,CONTA   "
        "FROM      ORDCRE WHERE DTLAN >= ? AND DTLAN <= ?";
    cdsReceitas.SQL =
        "SELECT\r\n      DTLAN,CONTA,CAST(SUM(VAREC) AS DOUBLE PRECISION) AS VAREC\r\nFROM \r\n     RECEIT\r\nWHERE "
        "DTLAN >= ? AND DTLAN <= ?\r\nGROUP BY \r\n     DTLAN,CONTA";
    cdsOrdens.SQL =
        "SELECT ORDCRE.DTLAN, ORDCRE.CONTA, CAST(SUM(ORDCRE.VALOR) AS DOUBLE PRECISION) AS VALOR FROM ORDCRE\r\n"
        "LEFT JOIN DESPES ON DESPES.ORDCRE=ORDCRE.ORDCRE\r\nWHERE DESPES.PKEMP IS NULL AND ORDCRE.DTLAN >= ? AND "
        "ORDCRE.DTLAN <= ?\r\nGROUP BY ORDCRE.DTLAN, ORDCRE.CONTA";
    CDS_RATEIO.SQL = "select * FROM RATEIO_PAGAMENTO WHERE ID=-1";

    // Both definitions are dereferenced directly, so the exchange definitions must include DESDIS
    // and RECDIS.
    const troca::DefinicaoTabela* desdis = troca::definicao("DESDIS");
    const troca::DefinicaoTabela* recdis = troca::definicao("RECDIS");
    // Each incorporation set gets a one-character RELACIONADO column at its end; the DESDIS layout
    // also drops four columns while RECDIS keeps all of its own, and each EX set shares its
    // partner's layout.
    Campo relacionado{"RELACIONADO", TipoCampo::Texto, 1, 0, false};
    auto camposDes = semCampos(*desdis, {"COD", "CONTA_SIOPS", "CONTA_SIOPE", "CONTA_SICONFI"});
    camposDes.push_back(relacionado);
    cdsDesDisIncorpora.defineCampos(camposDes);
    cdsDesDisIncorporaEX.defineCampos(camposDes);
    auto camposRec = recdis->campos;
    camposRec.push_back(relacionado);
    cdsRecDisIncorpora.defineCampos(camposRec);
    cdsRecDisIncorporaEX.defineCampos(camposRec);
    cdsLookEntidade.defineCampos({Campo{"EMPRESA", TipoCampo::Inteiro, 0, 0, true},
                                  Campo{"NOME", TipoCampo::Texto, 80, 0, true}});
}

// The year is cut to four characters, so an ano of "2024x" gives KIMB2024.FDB and a missing one
// gives KIMB.FDB. A missing client library shows its message and sets fimSolicitado but does not
// stop the probe; the result is false when the database is missing and otherwise reflects
// fimSolicitado.
bool TDM::ConexaoBeforeConnect() {
    const std::string ini = pastaPrograma() + "Kimb.ini";
    // The client library is linked into the program; its absence stops the
    // program before this point. The check remains for a library that cannot
    // be loaded at run time.
    if (!dlopen("libfbclient.so.2", RTLD_LAZY | RTLD_NOLOAD) && !dlopen("libfbclient.so", RTLD_LAZY | RTLD_NOLOAD)) {
        ui_.mensagem(TipoMensagem::Erro, "Erro na Base de Dados",
                     "Um arquivo DLL necessário para o correto funcionamento do sistema não foi encontrado (libfbclient.so"
                     ") !!! \r\rSOLUÇÃO:\rFaça atualização do sistema utilizando o atualizador automático e marque a opção "
                     "\"Biblioteca para Conexão (II)\" .\r\rO Sistema será finalizado.");
        fimSolicitado = true;
    }
    std::string ano = leIni(ini, "KIMB", "ano", "");
    if (ano.size() > 4) ano = ano.substr(0, 4);
    const std::string arquivo = "KIMB" + ano + ".FDB";
    std::string motivo;
    // The type "D" becomes path code "B" inside StatusConexao, the same code used for the real
    // connection below.
    if (!StatusConexao(arquivo, "D", &motivo)) {
        // The suite's message, and on the next line which file or key is at fault.
        ui_.mensagem(TipoMensagem::Erro, "Erro na Base de Dados",
                     "Base de Dados do sistema não encontrada " + arquivo + "!!! O Sistema será finalizado.\r" +
                         motivoBaseNaoEncontrada(arquivo, motivo));
        fimSolicitado = true;
        return false;
    }
    conectaEm(caminhoConexao(CaminhoDB("B") + arquivo));
    return !fimSolicitado;
}

// The wait limit and trigger recovery both need the connection open, hence this order.
void TDM::conectaEm(const std::string& banco) {
    bd::ParametrosConexao p;
    p.banco = banco;
    Conexao.abre(p);
    // A row another session holds is waited for at most ESPERA_TRAVA seconds
    // (Kimb.ini, [KIMB]; 30 when absent), and the person is told what for.
    Conexao.defineEsperaTrava(esperaTravaSegundos(), [this](const std::string& tabela, int esperados, int limite) {
        ui_.status("Aguardando um registro de " + win1252ParaUtf8(tabela) +
                   " em uso por outra estação ou programa (" + std::to_string(esperados) + " de " +
                   std::to_string(limite) + " segundos)...");
    });
    bd::recuperaGatilhos(Conexao, ui_);
}

// An empty or non-numeric value, including one with trailing text such as "45s", or a negative
// one, gives 30; larger values are capped at 86400.
int esperaTravaSegundos() {
    const std::string t = aparar(leIni(pastaPrograma() + "Kimb.ini", "KIMB", "ESPERA_TRAVA", ""));
    if (t.empty()) return 30;
    char* fim = nullptr;
    const long v = std::strtol(t.c_str(), &fim, 10);
    if (!fim || *fim || v < 0) return 30;
    return static_cast<int>(v > 86400 ? 86400 : v);
}

// Opens and closes a throwaway connection to prove the file can be reached. The first 'D' of the
// type becomes 'B', so "D" gives "B" and "TD" gives "TB"; any std::exception is caught and its
// text goes to motivo when a pointer is given.
bool TDM::StatusConexao(const std::string& Caminho, const std::string& Tipo, std::string* motivo) {
    try {
        std::string tipo = Tipo;
        auto pos = tipo.find('D');
        if (pos != std::string::npos) tipo[pos] = 'B';
        bd::ParametrosConexao p;
        p.banco = caminhoConexao(CaminhoDB(tipo) + Caminho);
        bd::Conexao teste(p);
        teste.fecha();
        return true;
    } catch (const std::exception& e) {
        if (motivo) *motivo = e.what();
        return false;
    }
}

// The court-of-accounts chart databases live in the schema tool's folder
// (path code "TB"); returns their location, or empty after the message.
std::string TDM::conexaoPlano(const std::string& arquivo) {
    // ANO is reread from Kimb.ini on each call, defaulting to "2007".
    ANO = leIni(pastaPrograma() + "Kimb.ini", "KIMB", "ano", "2007");
    if (StatusConexao(arquivo, "TD")) return caminhoConexao(CaminhoDB("TB") + arquivo);
    ui_.mensagem(TipoMensagem::Erro, "Erro na Base de Dados",
                 "Base de Dados com o plano de contas AUDESP não encontrada " + arquivo + "!!! O Sistema será finalizado.");
    return {};
}

std::string TDM::ConexaoTCEFDBBeforeConnect() { return conexaoPlano("TCE.FDB"); }

std::string TDM::planoBeforeConnect() { return conexaoPlano("TCE_PCASP.FDB"); }

// Returns the count reported by executa, in the caller's transaction; the overloads without a
// transaction run straight on the connection.
int64_t TDM::qrAtualiza(bd::Transacao& t, const std::string& sql, const std::vector<Valor>& params) {
    return t.executa(sql, params);
}

int64_t TDM::qrAtualiza(const std::string& sql, const std::vector<Valor>& params) {
    return Conexao.executa(sql, params);
}

Valor TDM::qrAtualizaValor(bd::Transacao& t, const std::string& sql, const std::vector<Valor>& params) {
    return t.valor(sql, params);
}

Valor TDM::qrAtualizaValor(const std::string& sql, const std::vector<Valor>& params) { return Conexao.valor(sql, params); }

// Same as qrAtualizaValor: the first value of the query.
Valor TDM::qraux(bd::Transacao& t, const std::string& sql, const std::vector<Valor>& params) { return t.valor(sql, params); }

Valor TDM::qraux(const std::string& sql, const std::vector<Valor>& params) { return Conexao.valor(sql, params); }

// Fields stay at their defaults when a set is empty. Texts come from the first row and are
// converted from WIN1252 to UTF-8; QRCLIENTE is closed afterwards, while cdscliente is not closed
// here.
DadosPrincipal leDadosPrincipal(TDM& dm) {
    DadosPrincipal d;
    d.script = dm.qraux("SELECT NROSCRIPT FROM VERSAO").comoTexto();
    TConjunto& cli = dm.QRCLIENTE;
    cli.Open();
    if (!cli.vazio()) {
        cli.primeiro();
        d.mexer = win1252ParaUtf8(cli.valor("MEXER").comoTexto());
        d.clnt1 = win1252ParaUtf8(cli.valor("CLNT1").comoTexto());
    }
    cli.Close();
    TConjunto& tipo = dm.cdscliente;
    tipo.garanteAberto();
    if (!tipo.vazio()) {
        tipo.primeiro();
        d.tipo = static_cast<int>(tipo.valor("TIPO").comoInteiro());
    }
    return d;
}

// -------------------------------------------------------------- version gate

bool KORVEN_OK(TDM& dm, bool MSG) {
    // Reuses cdsAux, discarding its earlier SQL, parameters and rows; an empty VERSAO reads as
    // script 0. When MSG is false the check fails silently.
    TConjunto& q = dm.cdsAux;
    q.Close();
    q.SQL = "SELECT NROSCRIPT FROM VERSAO";
    q.Params.clear();
    q.Open();
    int64_t nro = q.vazio() ? 0 : q.valor(0, q.campo("NROSCRIPT")).comoInteiro();
    q.Close();
    if (nro >= NRO_SCRIPT_MINIMO) return true;
    if (MSG)
        dm.ui().mensagem(TipoMensagem::Informacao, "Atenção",
                          "Para utilizar esta versão do Quorvel! É necessário ATUALIZAR O KORVEN no mínimo para o script " +
                              std::to_string(NRO_SCRIPT_MINIMO) + " !\rO script atual do seu banco de dados é " +
                              std::to_string(nro) + ".\rO módulo será finalizado!");
    return false;
}

} // namespace kimb
