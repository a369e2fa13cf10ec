// The disincorporation ("Desincorporar"): checks, questions, the guard against
// later incorporated periods, the ten removal routines, budget changes,
// revenue entries, the credit-order rebuild and the January deletion of the
// carried-over commitments left at zero, all in one unit of work.
#include "incorporation/desincorporacao/Desincorpora.h"

#include "common/Erro.h"
#include "common/Falhas.h"
#include "common/Interacao.h"
#include "common/Texto.h"
#include "common/funcoes.h"
#include "data/Bloqueios.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "data/ErroBanco.h"
#include "data/Gatilhos.h"
#include "data/RecordSet.h"
#include "data/Transacao.h"
#include "data/TravaExecucao.h"
#include "incorporation/Incorpora.h"
#include "incorporation/execucao/Simulacao.h"
#include "incorporation/etapas/OrdensCredito.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kimb::incorp {

namespace {

const char* const kTituloData = "Data da Desincorporação";
// A killed process at these points leaves nothing of the disincorporation.
const char* const kPontoLinha = "linha-DESINCORPORA";
const char* const kPontoCommit = "commit-DESINCORPORA";

bool dataVazia(const std::string& texto) {
    for (char c : texto)
        if (c != ' ' && c != '/' && c != '\t') return false;
    return true;
}

Data paraData(const DataDMA& d) { return Data::deAMD(d.ano, d.mes, d.dia); }

std::string textoData(const Data& d) { return Valor(d).comoTexto(); }

// The wait window, closed on every way out.
struct Aguarde {
    Interacao& io;
    bool aberta = false;
    Aguarde(Interacao& i, const std::string& texto) : io(i) {
        io.aguarde(texto);
        aberta = true;
    }
    void fecha() {
        if (aberta) io.fimAguarde();
        aberta = false;
    }
    ~Aguarde() {
        try {
            fecha();
        } catch (...) {
        }
    }
};

// The checks and the period shared by the disincorporation and its preview.
struct Periodo {
    Data inicio, fim;
    Valor empresa;     // target entity code (integer)
    bool primeiroDia = false; // the period starts on the first day of the fiscal year
    std::string nome;  // the entity as the person sees it
};

// The period condition of the removal routines on date column `c`. A period
// that starts on the first day of the year also takes the rows dated before
// the year (carried-over commitments and their movements). The columns are
// timestamps: a row is in the period by its day, whatever the hour (a row
// stamped 15:30 on the last day is the period's).
std::pair<std::string, std::vector<Valor>> condicao(const Periodo& p, const std::string& coluna) {
    const std::string c = "CAST(" + coluna + " AS DATE)";
    if (p.primeiroDia)
        return {" ((" + c + ">=?  AND " + c + "<=?) OR (" + c + "<?)) ", {Valor(p.inicio), Valor(p.fim), Valor(p.inicio)}};
    return {" " + c + ">=?  AND " + c + "<=? ", {Valor(p.inicio), Valor(p.fim)}};
}

// One removal routine's selection: the text before the period condition, the
// date column, and what follows the entity condition.
struct Selecao {
    const char* rotina;
    const char* antes;
    const char* coluna;
    const char* depois;
};

const Selecao kSelecoes[] = {
    {"ZERA_SUBEMPENHOS_POSITIVOS",
     "SELECT DESSUB.PKEMP,DESSUB.NUMSUB FROM DESSUB INNER JOIN DESPES ON DESPES.PKEMP=DESSUB.PKEMP INNER JOIN DESDIS ON "
     "DESDIS.FICHA=DESPES.FICHA WHERE (DESSUB.VADEM >= 0) AND ",
     "DESSUB.DATAE", ""},
    {"ZERA_LIQUIDACOES_POSITIVAS",
     "SELECT VIEWLIQ.PKEMP,VIEWLIQ.NUMSUB FROM VIEWLIQ INNER JOIN DESPES ON DESPES.PKEMP=VIEWLIQ.PKEMP INNER JOIN DESDIS "
     "ON DESDIS.FICHA=DESPES.FICHA WHERE (VIEWLIQ.VADEM > 0) AND ",
     "VIEWLIQ.DATAE", ""},
    {"ZERA_EMPENHOS_POSITIVOS",
     "SELECT DESPES.PKEMP,DESPES.VADEM FROM DESPES INNER JOIN DESDIS ON DESDIS.FICHA=DESPES.FICHA WHERE (DESPES.VADEM > "
     "0) AND ",
     "DESPES.DATAE", " ORDER BY VADEM DESC"},
    {"ZERA_EMPENHOS_NEGATIVOS",
     "SELECT DESPES.PKEMP,DESPES.NEMPG,DESPES.VADEM FROM DESPES INNER JOIN DESDIS ON DESDIS.FICHA=DESPES.FICHA WHERE "
     "(DESPES.VADEM < 0) AND DESPES.PKEMP_UG IS NOT NULL AND ",
     "DESPES.DATAE", " ORDER BY VADEM DESC"},
    {"ZERA_LIQUIDACOES_NEGATIVA",
     "select VIEWLIQ.PKEMP,VIEWLIQ.NUMSUB FROM VIEWLIQ INNER JOIN DESPES ON DESPES.PKEMP=VIEWLIQ.PKEMP INNER JOIN DESDIS "
     "ON DESDIS.FICHA=DESPES.FICHA WHERE (VIEWLIQ.VADEM < 0) AND ",
     "VIEWLIQ.DATAE", ""},
    {"ZERA_SUBEMPENHO_NEGATIVO",
     "SELECT DESSUB.PKEMP,DESSUB.NUMSUB FROM DESSUB INNER JOIN DESPES ON DESPES.PKEMP=DESSUB.PKEMP INNER JOIN DESDIS ON "
     "DESDIS.FICHA=DESPES.FICHA  WHERE (DESSUB.VADEM < 0) AND ",
     "DESSUB.DATAE", ""},
    {"ZERA_EMPENHOS_NEGATIVOS_SEM_LIQUIDACAO",
     "select DESPES.PKEMP,DESPES.VADEM FROM DESPES INNER JOIN DESDIS ON DESDIS.FICHA=DESPES.FICHA WHERE (DESPES.VADEM < "
     "0)  AND ",
     "DESPES.DATAE", " ORDER BY VADEM DESC"},
    {"ZERA_SALDO_DE_LIQUIDACAO_ZERADA",
     "SELECT VIEWLIQ.PKEMP,VIEWLIQ.NUMSUB FROM VIEWLIQ INNER JOIN DESPES ON DESPES.PKEMP=VIEWLIQ.PKEMP INNER JOIN DESDIS "
     "ON DESDIS.FICHA=DESPES.FICHA WHERE (VIEWLIQ.VADEM = 0) AND ",
     "VIEWLIQ.DATAE", ""},
    {"ZERA_SALDO_EMPENHO_ZERADO",
     "SELECT DESPES.PKEMP,DESPES.VADEM FROM DESPES INNER JOIN DESDIS ON DESDIS.FICHA=DESPES.FICHA WHERE (DESPES.VADEM = "
     "0) AND ",
     "DESPES.DATAE", " ORDER BY VADEM DESC"},
};

const Selecao& selecao(const char* rotina) {
    for (const Selecao& s : kSelecoes)
        if (std::string(s.rotina) == rotina) return s;
    throw Erro(std::string("rotina desconhecida: ") + rotina);
}

const char* const kSelecaoPagamentos =
    "SELECT ORDPG,DTPAG,COMP FROM ORDPAG WHERE  CAST(ORDPAG.DATAE AS DATE)>=?  AND CAST(ORDPAG.DATAE AS DATE)<=? AND EMPRESA=?";

const char* const kSelecaoReceitas =
    "SELECT RECEIT.NLANC FROM RECEIT INNER JOIN RECDIS ON RECDIS.FICHA=RECEIT.FICHA WHERE (RECDIS.BALCO IS NULL OR "
    "RECDIS.BALCO NOT LIKE '3237%') AND CAST(RECEIT.DTLAN AS DATE)>=?  AND CAST(RECEIT.DTLAN AS DATE)<=?  AND "
    "RECDIS.EMPRESA=?";

const char* const kAlteracoes[] = {
    "UPDATE DESALD SET VALOR=0 WHERE VALOR<0 AND CAST(DESALD.DTLAN AS DATE)>=?  AND CAST(DESALD.DTLAN AS DATE)<=?  AND "
    "FICHA IN (SELECT FICHA FROM DESDIS WHERE EMPRESA=?)",
    "UPDATE DESALD SET VALOR=0 WHERE VALOR>0 AND CAST(DESALD.DTLAN AS DATE)>=?  AND CAST(DESALD.DTLAN AS DATE)<=?  AND "
    "FICHA IN (SELECT FICHA FROM DESDIS WHERE EMPRESA=?)",
};

// The carried-over commitments of the entity (allocation account 3211...).
#define KIMB_RESTOS_DA_ENTIDADE                                                                                        \
    "(select pkemp from despes inner join desdis on desdis.ficha=despes.ficha where desdis.balco like '3211%' and "     \
    "empresa=?)"

// The four deletes of the January period, each preceded by the deletion of
// the rows that hang on the rows it deletes (links and discounts of the
// sub-commitments, items of the liquidations and of the commitments): the
// database refuses to leave them without their parent, and they would be
// orphans otherwise.
const char* const kExclusoesJaneiro[] = {
    "Delete from SUBORD where pkemp in (select pkemp from viewliq where vadem=0 and pkemp in " KIMB_RESTOS_DA_ENTIDADE ") ",
    "Delete from SUBORD where exists (select 1 from dessub s where s.pkemp=SUBORD.pkemp and s.numsub=SUBORD.numsub and "
    "s.vadem=0 and s.pkemp in " KIMB_RESTOS_DA_ENTIDADE ")",
    "Delete from DESCSUB where exists (select 1 from dessub s where s.pkemp=DESCSUB.pkemp and s.numsub=DESCSUB.numsub and "
    "s.vadem=0 and s.pkemp in " KIMB_RESTOS_DA_ENTIDADE ")",
    "Delete from dessub where vadem=0 and pkemp in " KIMB_RESTOS_DA_ENTIDADE,
    "Delete from VIEWLIQ_ITEM where exists (select 1 from viewliq l where l.pkemp=VIEWLIQ_ITEM.pkemp and "
    "l.numsub=VIEWLIQ_ITEM.numliq and l.vadem=0 and l.pkemp in " KIMB_RESTOS_DA_ENTIDADE ")",
    "Delete from VIEWLIQ where vadem=0 and pkemp in " KIMB_RESTOS_DA_ENTIDADE,
    "Delete from DESPESITEM where pkemp in (select d.pkemp from despes d where d.vadem=0 and d.pkemp in "
    KIMB_RESTOS_DA_ENTIDADE ")",
    "Delete from DESPES where vadem=0 and pkemp in " KIMB_RESTOS_DA_ENTIDADE,
};
#undef KIMB_RESTOS_DA_ENTIDADE

const char* const kGuarda =
    "SELECT MAX(DESPES.DATAE) AS MAX_DATA_INCORPORADO FROM DESPES INNER JOIN DESDIS ON DESDIS.FICHA=DESPES.FICHA WHERE "
    "(DESDIS.BALCO IS NULL OR DESDIS.BALCO NOT LIKE '3211%' ) AND DESPES.VADEM<>0 AND DESDIS.EMPRESA= ? AND "
    "CAST(DESPES.DATAE AS DATE)>?";

// The checks, in the window's order; each refusal is an error box. Then the
// guard: no incorporated commitment (other than carried-over ones) of the
// entity dated after the period. True when the disincorporation may go on.
bool confere(Incorporacao& inc, const EntradaDesincorporacao& entrada, Periodo& p, ResultadoDesincorporacao& res,
             const std::function<bool()>& perguntas) {
    Interacao& io = inc.io();
    auto recusa = [&](CampoDesincorporacao foco, const char* titulo, const std::string& texto) {
        io.mensagem(TipoMensagem::Erro, titulo, texto);
        res.fim = FimDesincorporacao::Recusada;
        res.foco = foco;
        res.erro = texto;
        return false;
    };
    if (dataVazia(entrada.dataInicial))
        return recusa(CampoDesincorporacao::DataInicial, kTituloData, "Digite a data Inicial para Desincorporação da Entidade!");
    if (dataVazia(entrada.dataFinal))
        return recusa(CampoDesincorporacao::DataFinal, kTituloData, "Digite a data Final para Desincorporação da Entidade!");
    DataDMA inicio, fim;
    try {
        inicio = dataDeTexto(aparar(entrada.dataInicial));
    } catch (const Erro& e) {
        return recusa(CampoDesincorporacao::DataInicial, kTituloData, std::string(e.what()) + "!");
    }
    try {
        fim = dataDeTexto(aparar(entrada.dataFinal));
    } catch (const Erro& e) {
        return recusa(CampoDesincorporacao::DataFinal, kTituloData, std::string(e.what()) + "!");
    }
    if (comparaDatas(inicio, fim) > 0)
        return recusa(CampoDesincorporacao::DataInicial, kTituloData, "Data Inicial deve ser menor que a Data Final!");
    const ContextoIncorporacao& ctx = inc.ctx;
    if (aparar(ctx.EMPRESA).empty())
        return recusa(CampoDesincorporacao::Nenhum, "Entidade Desincorporação", "Entidade para Desincorporação deve ser Informada!");
    int64_t codigo = 0;
    try {
        codigo = std::stoll(aparar(ctx.EMPRESA));
    } catch (const std::exception&) {
        return recusa(CampoDesincorporacao::Nenhum, "Entidade Desincorporação", "Entidade para Desincorporação deve ser Informada!");
    }
    p.inicio = paraData(inicio);
    p.fim = paraData(fim);
    p.empresa = Valor(codigo);
    p.primeiroDia = ctx.MEXER > 0 && p.inicio == Data::deAMD(ctx.MEXER, 1, 1);
    p.nome = aparar(entrada.nomeEntidade).empty() ? aparar(ctx.EMPRESA) : aparar(entrada.nomeEntidade);

    if (perguntas && !perguntas()) {
        res.fim = FimDesincorporacao::NaoConfirmada;
        return false;
    }

    // --- the guard ------------------------------------------------------------
    fechar_todas_tabelas();
    const Valor maior = inc.conexao().valor(kGuarda, {p.empresa, Valor(p.fim)});
    if (!maior.nulo()) {
        const std::string ate = maior.comoTexto();
        const std::string texto = "A Desincorporação não pode ser efetuada porque existem Incorporações até o Dia: \"" + ate +
                                  "\" para a empresa: " + p.nome + ". \r\n\r\nSOLUÇÃO: Desincorpore o Período de: \"" +
                                  textoData(Data{p.fim.dias + 1}) + "\" até: \"" + ate + "\"";
        io.mensagem(TipoMensagem::Aviso, "Atenção", texto);
        res.fim = FimDesincorporacao::Recusada;
        res.erro = texto;
        return false;
    }
    return true;
}

// The removal inside one transaction.
class Desincorporador {
public:
    Desincorporador(Incorporacao& inc, bd::Transacao& t, const Periodo& p, ResultadoDesincorporacao& res)
        : inc_(inc), io_(inc.io()), t_(t), p_(p), res_(res) {}

    void executa() {
        ESTORNA_PAGAMENTOS_MES();
        ZERA_SUBEMPENHOS_POSITIVOS();
        ZERA_LIQUIDACOES_POSITIVAS();
        ZERA_EMPENHOS_POSITIVOS();
        ZERA_EMPENHOS_NEGATIVOS();
        ZERA_LIQUIDACOES_NEGATIVA();
        ZERA_SUBEMPENHO_NEGATIVO();
        ZERA_EMPENHOS_NEGATIVOS_SEM_LIQUIDACAO();
        ZERA_SALDO_DE_LIQUIDACAO_ZERADA();
        ZERA_SALDO_EMPENHO_ZERADO();
        alteracoes();
        receitas();
        ordensCredito();
        if (janeiro()) restos();
    }

private:
    using Linha = std::vector<Valor>;

    // The routine's selection, in the unit of work.
    RecordSet seleciona(const char* rotina) {
        const Selecao& s = selecao(rotina);
        auto [cond, params] = condicao(p_, s.coluna);
        params.push_back(p_.empresa);
        RecordSet rs;
        bd::abreConsulta(t_, rs, std::string(s.antes) + cond + " AND DESDIS.EMPRESA=?" + s.depois, params);
        inicia(rs.linhasArmazenadas());
        return rs;
    }

    // One row's statements as one block: a refusal undoes all of them (a
    // savepoint when there are several), is shown and left for the next run.
    bool bloco(bd::Savepoint* sp, const std::function<void()>& f, const std::string& onde) {
        try {
            f();
        } catch (const bd::ErroBanco& e) {
            if (sp) {
                sp->desfaz();
                sp->libera();
            }
            io_.mensagem(TipoMensagem::Informacao, "Quorvel", std::string("O seguinte erro ocorreu:") + e.what());
            res_.pendencias.push_back(onde + ": " + e.what());
            return false;
        }
        if (sp) sp->libera();
        falhas::pontoDeMorte(kPontoLinha);
        return true;
    }
    bool linha(const std::function<void()>& f, const std::string& onde) { return bloco(nullptr, f, onde); }
    bool linhaComVarios(const std::function<void()>& f, const std::string& onde) {
        bd::Savepoint sp(t_);
        return bloco(&sp, f, onde);
    }

    // The row progress (bar 1), which also lets the window repaint.
    void inicia(size_t total) {
        total_ = total;
        feitas_ = 0;
        ultimo_ = std::chrono::steady_clock::now();
        io_.progresso(0, static_cast<long>(total_), 1);
    }
    void avanca() {
        ++feitas_;
        const auto agora = std::chrono::steady_clock::now();
        if (feitas_ == total_ || agora - ultimo_ >= std::chrono::milliseconds(50)) {
            io_.progresso(static_cast<long>(feitas_), static_cast<long>(total_), 1);
            ultimo_ = agora;
        }
    }
    void conta(const char* rotina, int64_t n) {
        res_.linhas.emplace_back(rotina, n);
        io_.progresso(0, 0, 1);
    }

    static std::string chave(const char* rotina, const RecordSet& rs, size_t i, bool dois) {
        std::string k = std::string(rotina) + " PKEMP=" + rs.valor(i, 0).comoTexto();
        if (dois) k += " NUMSUB=" + rs.valor(i, 1).comoTexto();
        return k;
    }

    // 1. The period's payment orders of the entity reversed. A refusal here
    // ends the disincorporation (everything undone).
    void ESTORNA_PAGAMENTOS_MES() {
        RecordSet rs;
        bd::abreConsulta(t_, rs, kSelecaoPagamentos, {Valor(p_.inicio), Valor(p_.fim), p_.empresa});
        inicia(rs.linhasArmazenadas());
        bd::Comando upd(t_, "UPDATE ORDPAG SET COMP='N',VALOR=0 WHERE ORDPG=?");
        int64_t n = 0;
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
            upd.executa({rs.valor(i, 0)});
            ++n;
            falhas::pontoDeMorte(kPontoLinha);
            avanca();
        }
        conta("ESTORNA_PAGAMENTOS_MES", n);
    }

    // Sub-commitments (2: positive, 7: negative): values zeroed, links and
    // discounts deleted.
    void subempenhos(const char* rotina, const std::vector<const char*>& comandos) {
        RecordSet rs = seleciona(rotina);
        std::vector<std::unique_ptr<bd::Comando>> c;
        for (const char* sql : comandos) c.push_back(std::make_unique<bd::Comando>(t_, sql));
        int64_t n = 0;
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
            const Linha k{rs.valor(i, 0), rs.valor(i, 1)};
            if (linhaComVarios([&] { for (auto& x : c) x->executa(k); }, chave(rotina, rs, i, true))) ++n;
            avanca();
        }
        conta(rotina, n);
    }

    void ZERA_SUBEMPENHOS_POSITIVOS() {
        subempenhos("ZERA_SUBEMPENHOS_POSITIVOS",
                    {"UPDATE DESSUB SET VADEM=0, ANULA = 0, VAPAG=0 WHERE PKEMP=? AND NUMSUB=?",
                     "UPDATE DESSUB SET SATUA=0 WHERE PKEMP=? AND NUMSUB=?",
                     "UPDATE DESSUB SET EMAED=0 WHERE PKEMP=? AND NUMSUB=?",
                     "UPDATE DESSUB SET NUMSUBA=NULL WHERE PKEMP=? AND NUMSUB=?",
                     "DELETE FROM SUBORD WHERE PKEMP=? AND NUMSUB=?",
                     "DELETE FROM DESCSUB WHERE PKEMP=? AND NUMSUB=?"});
    }

    void ZERA_SUBEMPENHO_NEGATIVO() {
        subempenhos("ZERA_SUBEMPENHO_NEGATIVO",
                    {"UPDATE DESSUB SET VADEM=0, ANULA = 0, VAPAG=0, EMAED=0 WHERE PKEMP=? AND NUMSUB=?",
                     "UPDATE DESSUB SET EMAED=0 WHERE PKEMP=? AND NUMSUB=?",
                     "UPDATE DESSUB SET SATUA=0 WHERE PKEMP=? AND NUMSUB=?",
                     "UPDATE DESSUB SET NUMSUBA = NULL WHERE PKEMP=? AND NUMSUB=?",
                     "DELETE FROM SUBORD WHERE PKEMP=? AND NUMSUB=?",
                     "DELETE FROM DESCSUB WHERE PKEMP=? AND NUMSUB=?"});
    }

    // Routines of one statement per row, keyed by the selection's first
    // column (or first two).
    void umPorLinha(const char* rotina, const char* sql, bool dois) {
        RecordSet rs = seleciona(rotina);
        bd::Comando c(t_, sql);
        int64_t n = 0;
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
            Linha k{rs.valor(i, 0)};
            if (dois) k.push_back(rs.valor(i, 1));
            if (linha([&] { c.executa(k); }, chave(rotina, rs, i, dois))) ++n;
            avanca();
        }
        conta(rotina, n);
    }

    void ZERA_LIQUIDACOES_POSITIVAS() {
        const char* rotina = "ZERA_LIQUIDACOES_POSITIVAS";
        RecordSet rs = seleciona(rotina);
        bd::Comando a(t_, "UPDATE VIEWLIQ SET VADEM=0,ANULA=0, VAPAG=0,EMAED=0, SATUA=0, SUBEMPENHADO=0 WHERE PKEMP=? AND NUMSUB=?");
        bd::Comando b(t_, "UPDATE VIEWLIQ SET SATUA=0, DTPAG=NULL WHERE PKEMP=? AND NUMSUB=?");
        int64_t n = 0;
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
            const Linha k{rs.valor(i, 0), rs.valor(i, 1)};
            if (linhaComVarios([&] { a.executa(k); b.executa(k); }, chave(rotina, rs, i, true))) ++n;
            avanca();
        }
        conta(rotina, n);
    }

    void ZERA_EMPENHOS_POSITIVOS() {
        umPorLinha("ZERA_EMPENHOS_POSITIVOS",
                   "UPDATE DESPES SET VADEM=0,DTLIQ=NULL,VAPAG=0,DTPAG=NULL,SUBEMPENHADO=0,ANULA=0,NEMPG= CASE WHEN NEMPG=0 "
                   "THEN 1 ELSE NEMPG END  WHERE PKEMP=?",
                   false);
    }

    // Incorporated annulments: the commitment and, apart, its items; then the
    // order number of every commitment of the entity made valid.
    void ZERA_EMPENHOS_NEGATIVOS() {
        const char* rotina = "ZERA_EMPENHOS_NEGATIVOS";
        RecordSet rs = seleciona(rotina);
        bd::Comando a(t_, "UPDATE DESPES SET VADEM=0,EMAED=0, SATUA=0,DTLIQ=NULL,VAPAG=0,DTPAG=NULL,SUBEMPENHADO=0,ANULA=0,"
                          "NEMPG= CASE WHEN NEMPG=0 THEN 1 ELSE NEMPG END  WHERE PKEMP=?");
        bd::Comando b(t_, "UPDATE DESPESITEM SET QTD=0,VLUNIT=0  WHERE PKEMP=?");
        int64_t n = 0;
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
            const Linha k{rs.valor(i, 0)};
            if (linha([&] { a.executa(k); }, chave(rotina, rs, i, false))) ++n;
            linha([&] { b.executa(k); }, chave(rotina, rs, i, false) + " (itens)");
            avanca();
        }
        linha([&] {
            t_.executa("UPDATE DESPES SET NEMPG= CASE WHEN NEMPG=0 THEN 1 ELSE NEMPG END  WHERE DESPES.FICHA IN (SELECT "
                       "FICHA FROM DESDIS WHERE DESDIS.EMPRESA=? )",
                       {p_.empresa});
        }, std::string(rotina) + " (NEMPG)");
        conta(rotina, n);
    }

    void ZERA_LIQUIDACOES_NEGATIVA() {
        umPorLinha("ZERA_LIQUIDACOES_NEGATIVA", "UPDATE VIEWLIQ SET VADEM=0, ANULA=0, DTPAG=NULL WHERE PKEMP=? AND NUMSUB=?",
                   true);
    }

    void ZERA_EMPENHOS_NEGATIVOS_SEM_LIQUIDACAO() {
        umPorLinha("ZERA_EMPENHOS_NEGATIVOS_SEM_LIQUIDACAO",
                   "UPDATE DESPES SET VADEM=0,DTLIQ=NULL,VAPAG=0,DTPAG=NULL,ANULA=0,SUBEMPENHADO=0,NEMPG= CASE WHEN NEMPG=0 "
                   "THEN 1 ELSE NEMPG END  WHERE PKEMP=?",
                   false);
    }

    void ZERA_SALDO_DE_LIQUIDACAO_ZERADA() {
        umPorLinha("ZERA_SALDO_DE_LIQUIDACAO_ZERADA",
                   "UPDATE VIEWLIQ SET SATUA=0, DTPAG=NULL, VADEM=0,VAPAG=0,ANULA=0,EMAED=0, SUBEMPENHADO=0 WHERE PKEMP=? AND "
                   "NUMSUB=?",
                   true);
    }

    void ZERA_SALDO_EMPENHO_ZERADO() {
        umPorLinha("ZERA_SALDO_EMPENHO_ZERADO", "UPDATE DESPES SET EMAED=0,SATUA=0,SALDOSUB=0,ANULA=0,DESCO=0 WHERE PKEMP=?",
                   false);
    }

    // Budget changes of the period: reductions first, then additions. A
    // refused statement is undone whole, kept as still to take back, and
    // ends this part.
    void alteracoes() {
        int64_t n = 0;
        for (const char* sql : kAlteracoes) {
            try {
                n += t_.executa(sql, {Valor(p_.inicio), Valor(p_.fim), p_.empresa});
            } catch (const bd::ErroBanco& e) {
                res_.pendencias.push_back(std::string("DESALD: ") + e.what());
                break;
            }
            falhas::pontoDeMorte(kPontoLinha);
        }
        conta("DESALD", n);
    }

    // Revenue entries of the period, except those of revenue allocations
    // whose account begins with 3237. A refused entry is kept as still to
    // take back and the walk goes on.
    void receitas() {
        RecordSet rs;
        bd::abreConsulta(t_, rs, kSelecaoReceitas, {Valor(p_.inicio), Valor(p_.fim), p_.empresa});
        inicia(rs.linhasArmazenadas());
        bd::Comando upd(t_, "UPDATE RECEIT SET VAREC=0 WHERE NLANC=?");
        int64_t n = 0;
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
            try {
                upd.executa({rs.valor(i, 0)});
                ++n;
                falhas::pontoDeMorte(kPontoLinha);
            } catch (const bd::ErroBanco& e) {
                res_.pendencias.push_back("RECEIT NLANC=" + rs.valor(i, 0).comoTexto() + ": " + e.what());
            }
            avanca();
        }
        conta("RECEIT", n);
    }

    // The entity's balancing deposit credit orders of the period.
    void ordensCredito() {
        const char* contagem = "SELECT COUNT(*) FROM ORDCRE";
        const int64_t antes = t_.valor(contagem).comoInteiro();
        ORDENS_CREDITO(t_, inc_.ctx.EMPRESA, p_.inicio, p_.fim, [this](const bd::ErroBanco& e) {
            inc_.relataRecusa("ORDENS_CREDITO", e);
            res_.pendencias.push_back(std::string("ORDCRE: ") + e.what());
        });
        conta("ORDCRE", t_.valor(contagem).comoInteiro() - antes);
    }

    bool janeiro() const {
        int a, m1, m2, d;
        p_.inicio.paraAMD(a, m1, d);
        p_.fim.paraAMD(a, m2, d);
        return m1 == 1 && m2 == 1;
    }

    // January: the carried-over commitments left at zero, with their
    // sub-commitments, liquidations and links, deleted, all or none: a
    // refusal undoes the deletes before it, is shown and left for the next
    // attempt.
    void restos() {
        int64_t n = 0;
        bd::Savepoint sp(t_);
        for (const char* sql : kExclusoesJaneiro) {
            try {
                n += t_.executa(sql, {p_.empresa});
            } catch (const bd::ErroBanco& e) {
                sp.desfaz();
                sp.libera();
                io_.mensagem(TipoMensagem::Informacao, "Quorvel", std::string("O seguinte erro ocorreu:") + e.what());
                res_.pendencias.push_back(std::string("RESTOS: ") + e.what());
                conta("RESTOS", 0);
                return;
            }
            falhas::pontoDeMorte(kPontoLinha);
        }
        sp.libera();
        conta("RESTOS", n);
    }

    Incorporacao& inc_;
    Interacao& io_;
    bd::Transacao& t_;
    const Periodo& p_;
    ResultadoDesincorporacao& res_;
    size_t total_ = 0, feitas_ = 0;
    std::chrono::steady_clock::time_point ultimo_{};
};

} // namespace

ResultadoDesincorporacao desincorpora(Incorporacao& inc, const EntradaDesincorporacao& entrada) {
    ResultadoDesincorporacao res;
    Interacao& io = inc.io();
    Periodo p;
    // The questions come after the checks and before the guard.
    auto perguntas = [&] {
        return io.pergunta("Atenção", "Deseja Desincorporar a Entidade: " + p.nome + "?") &&
               io.pergunta("Atenção", "Será Desincorporado o Período de: " + aparar(entrada.dataInicial) +
                                          "  até: " + aparar(entrada.dataFinal) + " da Entidade: " + p.nome +
                                          ", Deseja Realmente Continuar?");
    };
    // One run at a time on the consolidated database, whatever the
    // workstation: refused at once, before any question.
    std::optional<bd::TravaExecucao> travaExecucao;
    try {
        travaExecucao.emplace(inc.conexao(), "DESINCORPORACAO");
    } catch (const bd::ExecucaoEmAndamento& e) {
        res.fim = FimDesincorporacao::Recusada;
        res.erro = e.what();
        io.mensagem(TipoMensagem::Erro, "Atenção", res.erro);
        return res;
    }
    // What a killed run left off is put back before anything relies on it.
    bd::recuperaGatilhos(inc.conexao(), io, gatilhosIncorporacao());
    try {
        // The wait window opens with the guard (after the questions).
        std::optional<Aguarde> aguarde;
        auto comAguarde = [&]() -> bool {
            if (!perguntas()) return false;
            aguarde.emplace(io, "Desincorporando");
            return true;
        };
        if (!confere(inc, entrada, p, res, comAguarde)) return res;

        {
            // TU_VIEWLIQ off before the unit of work starts (ALTER TRIGGER is
            // committed alone, journalled) and back on after it ends.
            bd::GatilhosDesligados gatilho(inc.conexao(), {"TU_VIEWLIQ"}, io);
            {
                // A dry run works inside its own transaction (rolled back at
                // its end) under a savepoint; a real one in a unit of work.
                std::optional<bd::Transacao> propria;
                std::optional<bd::Savepoint> simulada;
                bd::Transacao* t = inc.simulacao();
                if (t) {
                    simulada.emplace(*t);
                } else {
                    propria.emplace(inc.conexao());
                    t = &*propria;
                }
                bd::TravaLevantada trava(*t);
                Desincorporador(inc, *t, p, res).executa();
                falhas::pontoDeMorte(kPontoCommit);
                if (simulada) {
                    trava.restaura();
                    simulada->libera();
                } else {
                    t->commit(); // the lock date goes back first
                }
            }
            gatilho.restaura();
        }
        aguarde.reset();
        fechar_todas_tabelas();
        res.fim = res.pendencias.empty() ? FimDesincorporacao::Concluida : FimDesincorporacao::Pendente;
        io.mensagem(TipoMensagem::Aviso, "Atenção",
                    std::string(inc.simulacao() ? std::string(kLinhaSimulacao) + "\n\n" : std::string()) +
                    (res.pendencias.empty()
                        ? std::string("Desincorporação efetuada com sucesso!")
                        : "Ainda constam " + std::to_string(res.pendencias.size()) +
                              " registros com informações para desincorporar! Clique para desincorporar novamente!"));
    } catch (const std::exception& e) {
        // Everything was rolled back; the lock date and the trigger are as before.
        res.fim = FimDesincorporacao::Falhou;
        res.erro = e.what();
        res.pendencias.clear();
        res.linhas.clear();
        io.mensagem(TipoMensagem::Erro, "Erro",
                    res.erro + "\n\nA desincorporação foi desfeita: nada dela foi gravado.");
    }
    return res;
}

ResultadoDesincorporacao previaDesincorporacao(Incorporacao& inc, const EntradaDesincorporacao& entrada) {
    ResultadoDesincorporacao res;
    Periodo p;
    if (!confere(inc, entrada, p, res, {})) return res;
    bd::Transacao t(inc.conexao(), bd::ModoTransacao::LeituraInstantanea);
    auto conta = [&](const std::string& nome, const std::string& sql, const std::vector<Valor>& params) {
        RecordSet rs;
        bd::abreConsulta(t, rs, sql, params);
        res.linhas.emplace_back(nome, static_cast<int64_t>(rs.linhasArmazenadas()));
    };
    conta("ESTORNA_PAGAMENTOS_MES", kSelecaoPagamentos, {Valor(p.inicio), Valor(p.fim), p.empresa});
    for (const char* r : {"ZERA_SUBEMPENHOS_POSITIVOS", "ZERA_LIQUIDACOES_POSITIVAS", "ZERA_EMPENHOS_POSITIVOS",
                          "ZERA_EMPENHOS_NEGATIVOS", "ZERA_LIQUIDACOES_NEGATIVA", "ZERA_SUBEMPENHO_NEGATIVO",
                          "ZERA_EMPENHOS_NEGATIVOS_SEM_LIQUIDACAO"}) {
        const Selecao& s = selecao(r);
        auto [cond, params] = condicao(p, s.coluna);
        params.push_back(p.empresa);
        conta(r, std::string(s.antes) + cond + " AND DESDIS.EMPRESA=?" + s.depois, params);
    }
    const Valor n = t.valor("SELECT COUNT(*) FROM DESALD WHERE VALOR<>0 AND CAST(DESALD.DTLAN AS DATE)>=?  AND CAST(DESALD.DTLAN AS DATE)<=?  AND "
                            "FICHA IN (SELECT FICHA FROM DESDIS WHERE EMPRESA=?)",
                            {Valor(p.inicio), Valor(p.fim), p.empresa});
    res.linhas.emplace_back("DESALD", n.comoInteiro());
    conta("RECEIT", kSelecaoReceitas, {Valor(p.inicio), Valor(p.fim), p.empresa});
    t.commit();
    res.fim = FimDesincorporacao::NaoConfirmada;
    return res;
}

ResultadoDesincorporacao Incorporacao::BtnDesincorpClick(const EntradaDesincorporacao& entrada) {
    return desincorpora(*this, entrada);
}

} // namespace kimb::incorp
