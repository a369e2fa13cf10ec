// Transfers between bank accounts and the court of accounts' daily postings
// of the source entity, the reconciliation of revenue with deposits that
// follows them (balancing credit orders), and the rebuild of one entity's
// balancing credit orders used by the disincorporation.
#include "incorporation/etapas/OrdensCredito.h"

#include "common/Interacao.h"
#include "common/Texto.h"
#include "data/Bloqueios.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/ErroBanco.h"
#include "data/Gatilhos.h"
#include "data/Transacao.h"
#include "exchange/Pacote.h"
#include "incorporation/execucao/Contexto.h"
#include "incorporation/execucao/CopiaEmBloco.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/Incorpora.h"
#include "incorporation/Passos.h"
#include "incorporation/execucao/Traducoes.h"
#include "incorporation/execucao/Valores.h"

#include <map>
#include <string>
#include <unordered_set>
#include <utility>

namespace kimb::incorp {

namespace {

// One day and account: the revenue collected and the deposits (credit
// orders), and whether the day and account had revenue entries at all.
//
// The grouped queries sum the amounts in the database as exact decimals:
// every DOUBLE PRECISION value taken to four decimals (as the step totals
// always were), then added. A sum of the doubles themselves would carry
// binary noise into the differences written as credit orders.
struct Movimento {
    Decimal receita{0, 4};
    Decimal depositos{0, 4};
    bool comReceita = false;
};
// By day and account, in the order of the index DTLAN;CONTA.
using PorDiaConta = std::map<std::pair<DataHora, std::string>, Movimento>;

// Reads a grouped query of revenue (DTLAN, CONTA, amount) into `m`.
void leReceitas(bd::Transacao& t, const std::string& sql, const std::vector<Valor>& params, PorDiaConta& m) {
    bd::Comando q(t, sql);
    q.abre(params);
    while (q.proxima()) {
        Movimento& mv = m[{q.dataHora(0), q.texto(1)}];
        mv.receita = soma(mv.receita, q.decimal(2));
        mv.comReceita = true;
    }
}

// The same for deposits.
void leDepositos(bd::Transacao& t, const std::string& sql, const std::vector<Valor>& params, PorDiaConta& m) {
    bd::Comando q(t, sql);
    q.abre(params);
    while (q.proxima()) {
        Movimento& mv = m[{q.dataHora(0), q.texto(1)}];
        mv.depositos = soma(mv.depositos, q.decimal(2));
    }
}

// The name of a balancing order. The column holds 30 characters, and the
// credit-order set always cut the text to its field's size: the closing full
// stop of "Depósito de receita nesta data." never reached the database.
const std::string& nomeDeposito() {
    static const std::string n = utf8ParaWin1252("Depósito de receita nesta data.").substr(0, 30);
    return n;
}

} // namespace

void TRANSFERENCIA(Incorporacao& inc) {
    Etapa e(inc, "TRANSFERENCIA");
    ContextoIncorporacao& ctx = e.ctx();
    ctx.zeraContadores();
    const RecordSet& transf = inc.pacote().tabela("TRANSFERENCIA");
    if (!transf.vazio()) {
        e.status("Transferência entre Contas");
        const Linhas linhas = linhasDaEntidade(transf, ctx, "EMPRESA", "DTLAN");
        ctx.qtdReg = static_cast<int64_t>(linhas.size());
        ctx.NTRANSF_UG = 0;
        // The source entity's transfers already incorporated, by their source number.
        RecordSet alvo("transferencias");
        e.carrega(alvo, "SELECT NTRANSF, EMPRESA_UG, NTRANSF_UG FROM TRANSFERENCIA WHERE EMPRESA_UG = ?",
                  {Valor(ctx.EMPRESA_UG)}, "EMPRESA_UG;NTRANSF_UG");
        const int fNtransf = transf.campo("NTRANSF"), fValor = transf.campo("VALOR");
        e.iniciaProgresso(linhas.size());
        for (size_t r : linhas) {
            const Valor ntransf = transf.valor(r, fNtransf);
            if (alvo.procuraChave({Valor(ctx.EMPRESA_UG), ntransf})) {
                ++ctx.qtdRej; // already incorporated
            } else {
                ctx.NTRANSF_UG = ntransf.comoInteiro();
                contaLinha(ctx, e.copia(transf, r, transf.nome(), "TRANSFERENCIA", &alvo), transf.valor(r, fValor));
            }
            e.avanca();
        }
        e.terminaProgresso();
        e.statusFim();
    }
    e.gravaAnalise("TRANSFERÊNCIA ENTRE CONTAS", ctx.qtdReg, ctx.qtdInc, ctx.qtdRej, ctx.Valor, Decimal{0, 4});
    e.commit();
}

void CONDIA_TCE(Incorporacao& inc) {
    Etapa e(inc, "CONDIA_TCE");
    ContextoIncorporacao& ctx = e.ctx();
    ctx.zeraContadores();
    const RecordSet& diario = inc.pacote().tabela("CONDIA_TCE");
    if (!diario.vazio()) {
        e.status("Diário");
        const Linhas linhas = linhasDaEntidade(diario, ctx, "UG", "DATAE");
        ctx.qtdReg = static_cast<int64_t>(linhas.size());
        ctx.SEQUENCIA_UG = 0;
        // The target entity's postings, by the source entity and number they came from.
        RecordSet alvo("diario");
        e.carrega(alvo, "SELECT SEQUENCIA, UG_UG, SEQUENCIA_UG FROM CONDIA_TCE WHERE UG = ?", {Valor(ctx.EMPRESA)},
                  "UG_UG;SEQUENCIA_UG");
        Fornecedores fornecedores;
        fornecedores.carrega(e);
        const int fSequencia = diario.campo("SEQUENCIA"), fCodif = diario.campo("CODIF"), fDebit = diario.campo("DEBIT"),
                  fCredi = diario.campo("CREDI");
        // A quarter of a million postings in a year: through a server they
        // go a block at a time (see CopiaEmBloco).
        CopiaEmBloco copia(e, diario, diario.nome(), "CONDIA_TCE", &alvo);
        std::unordered_set<std::string> naFila; // numbers queued and not yet in `alvo`
        e.iniciaProgresso(linhas.size());
        for (size_t r : linhas) {
            const Valor sequencia = diario.valor(r, fSequencia);
            if (copia.naFila() == 0) naFila.clear();
            // A number repeated in the file: the earlier row's fate first.
            if (!naFila.empty() && naFila.count(sequencia.comoTexto())) {
                copia.grava();
                naFila.clear();
            }
            if (alvo.procuraChave({Valor(ctx.EMPRESA_UG), sequencia})) {
                ++ctx.qtdRej;
            } else {
                // The target's supplier: the one that keeps the file's code as
                // its source code, else the one with that very code; none
                // (or a blank code) keeps the file's code.
                ctx.CODIF = fornecedores.codif(diario.valor(r, fCodif));
                ctx.SEQUENCIA_UG = sequencia.comoInteiro();
                naFila.insert(sequencia.comoTexto());
                copia.copia(r, [&ctx, &diario, r, fDebit, fCredi](bool gravada) {
                    if (gravada) {
                        ++ctx.qtdInc;
                        acumula(ctx.Valor, diario.valor(r, fDebit));
                        acumula(ctx.Valor1, diario.valor(r, fCredi));
                    } else {
                        ++ctx.qtdRej;
                    }
                });
            }
            e.avanca();
        }
        copia.grava();
        e.terminaProgresso();
        e.statusFim();
    }
    e.gravaAnalise("DIARIO");
    e.commit();
}

// Revenue against deposits, for every day and account of the period in the
// whole database: where the revenue collected and the credit orders that no
// commitment refers to differ to the cent, one balancing credit order of the
// exact difference (negative when deposits exceed revenue), numbered after
// the highest credit order. The orders stand or fall together.
void equilibraDepositos(Etapa& e) {
    ContextoIncorporacao& ctx = e.ctx();
    const std::vector<Valor> periodo = {Valor(ctx.DATAINICIAL), Valor(ctx.DATAFINAL)};
    // The pairs of day and account with revenue or credit orders (dates are
    // timestamps: in the period by their day, whatever the hour). A pair
    // whose only orders are referred to by commitments has nothing on
    // either side and needs no order, so the two grouped sets give all
    // the pairs that matter.
    PorDiaConta grupos;
    leReceitas(e.tra(),
               "SELECT DTLAN, CONTA, SUM(CAST(VAREC AS NUMERIC(18,4))) AS VAREC FROM RECEIT "
               "WHERE CAST(DTLAN AS DATE) >= ? AND CAST(DTLAN AS DATE) <= ? GROUP BY DTLAN, CONTA",
               periodo, grupos);
    // The deposits: the period's credit orders that no commitment refers to
    // (DESPES.ORDCRE). The commitments' references are read once and the
    // orders summed here: joined in the database, DESPES (no index on
    // ORDCRE) would be read whole for every credit order.
    {
        std::unordered_set<int64_t> referidas;
        bd::Comando r(e.tra(), "SELECT DISTINCT ORDCRE FROM DESPES WHERE ORDCRE IS NOT NULL");
        r.abre();
        while (r.proxima()) referidas.insert(r.inteiro(0));
        bd::Comando q(e.tra(),
                      "SELECT ORDCRE, DTLAN, CONTA, CAST(VALOR AS NUMERIC(18,4)) AS VALOR FROM ORDCRE "
                      "WHERE CAST(DTLAN AS DATE) >= ? AND CAST(DTLAN AS DATE) <= ?");
        q.abre(periodo);
        while (q.proxima()) {
            if (referidas.count(q.inteiro(0))) continue;
            Movimento& mv = grupos[{q.dataHora(1), q.texto(2)}];
            mv.depositos = soma(mv.depositos, q.decimal(3));
        }
    }
    for (auto it = grupos.begin(); it != grupos.end();)
        if (arredondaValor(it->second.receita) == arredondaValor(it->second.depositos))
            it = grupos.erase(it);
        else
            ++it;
    if (grupos.empty()) return;
    e.iniciaProgresso(grupos.size());
    ctx._ORDCRE = e.valor("SELECT MAX(COALESCE(ORDCRE, 0)) AS ORDCRE FROM ORDCRE").comoInteiro();
    const size_t recusasAntes = e.recusas();
    bd::Savepoint lote(e.tra(), "ORDCRE_DEPOSITOS");
    for (const auto& [chave, mv] : grupos) {
        e.executaLinhaComChave(
            "INSERT INTO ORDCRE (ORDCRE, CONTA, DTLAN, NOME, VALOR, TIPODOCFINAN) VALUES (?, ?, ?, ?, ?, ?)", [&] {
                ctx._ORDCRE = e.chaveNova("ORDCRE", "ORDCRE", "GEN_ORDCRE");
                return std::vector<Valor>{Valor(ctx._ORDCRE), Valor(chave.second), Valor(chave.first),
                                          Valor(nomeDeposito()), Valor(subtrai(mv.receita, mv.depositos)),
                                          Valor(int64_t{1})};
            });
        e.avanca();
    }
    // One refused order (reported) takes the others back with it, and the
    // person is told that none was written.
    if (e.recusas() == recusasAntes) {
        lote.libera();
    } else {
        lote.desfaz();
        e.recusa("Nenhuma das " + std::to_string(grupos.size()) +
                 " ordens de crédito de depósito de receita foi gravada: a base recusou " +
                 std::to_string(e.recusas() - recusasAntes) + " delas.");
    }
    e.terminaProgresso();
}

// Generators stand outside transactions: set once the orders are committed.
void geradorOrdensCredito(Incorporacao& inc) {
    bd::Conexao& c = inc.conexao();
    const Valor proximo = inc.valorForaDasEtapas("SELECT MAX(COALESCE(ORDCRE, 0))+1 AS ORDCRE FROM ORDCRE");
    inc.ctx._ORDCRE = proximo.nulo() ? 1 : proximo.comoInteiro();
    bd::avancaGerador(c, "GEN_ORDCRE", inc.ctx._ORDCRE);
}

// The reconciliation as a step of its own; then the credit-order generator
// goes after the highest number in use.
void ORDCRE(Incorporacao& inc) {
    {
        Etapa e(inc, "ORDCRE");
        e.status("Ordem de Crédito");
        equilibraDepositos(e);
        e.commit();
    }
    geradorOrdensCredito(inc);
    inc.io().status("...");
}

size_t ORDENS_CREDITO(bd::Transacao& t, const std::string& empresa, const Data& inicio, const Data& fim,
                      const std::function<void(const bd::ErroBanco&)>& recusada) {
    // Lifted inside `t` and put back before returning; on an exception the
    // guard puts it back while `t` is still open.
    bd::TravaLevantada trava(t);
    const std::vector<Valor> params = {Valor(inicio), Valor(fim), Valor(empresa)};
    PorDiaConta grupos;
    leReceitas(t,
             "SELECT RECEIT.DTLAN, RECEIT.CONTA, SUM(CAST(RECEIT.VAREC AS NUMERIC(18,4))) AS VAREC FROM RECEIT "
             "INNER JOIN RECDIS ON RECDIS.FICHA = RECEIT.FICHA WHERE CAST(RECEIT.DTLAN AS DATE) >= ? AND "
             "CAST(RECEIT.DTLAN AS DATE) <= ? "
             "AND RECDIS.EMPRESA = ? GROUP BY RECEIT.DTLAN, RECEIT.CONTA",
             params, grupos);
    leDepositos(t,
             "SELECT ORDCRE.DTLAN, ORDCRE.CONTA, SUM(CAST(ORDCRE.VALOR AS NUMERIC(18,4))) AS VALOR FROM ORDCRE "
             "INNER JOIN DESCON ON DESCON.CONTA = ORDCRE.CONTA WHERE CAST(ORDCRE.DTLAN AS DATE) >= ? AND "
             "CAST(ORDCRE.DTLAN AS DATE) <= ? "
             "AND DESCON.EMPRESA = ? GROUP BY ORDCRE.DTLAN, ORDCRE.CONTA",
             params, grupos);
    static const std::string nome = utf8ParaWin1252("Depósito de Receita nesta data");
    bd::Comando ins(t, "INSERT INTO ORDCRE (ORDCRE, DTLAN, CONTA, NOME, VALOR) VALUES (0, ?, ?, ?, ?)");
    size_t recusadas = 0;
    for (const auto& [chave, mv] : grupos) {
        // Deposits without revenue are left alone. With revenue, the order
        // is what the deposits (none: 0) lack of the revenue, both taken to
        // the cent; a difference of 0 needs no order. Rounding the two
        // amounts rather than their difference keeps a second run from
        // writing anything: revenue of 100.005 gets an order of 100.01, and
        // 100.005 against 100.01 is no difference to the cent.
        if (!mv.comReceita) continue;
        const Decimal diferenca = subtrai(arredondaValor(mv.receita), arredondaValor(mv.depositos));
        if (diferenca.sinal() == 0) continue;
        try {
            ins.executa({Valor(chave.first), Valor(chave.second), Valor(nome), Valor(diferenca)});
        } catch (const bd::ErroBanco& e) {
            ++recusadas;
            if (recusada) recusada(e);
        }
    }
    trava.restaura();
    return recusadas;
}

} // namespace kimb::incorp
