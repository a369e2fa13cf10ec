/*
 * Shared helpers for the expense-execution steps: they load the target's incorporated commitments
 * and map source keys to consolidated ones, run a progress-tracked pass over a file's source rows,
 * and load rows already incorporated so a step can skip or update them. emDuasFases links these
 * for each phase: it resets the context, reloads the incorporated rows, runs percorre and writes
 * the summary row. LinhaComposta and the order helpers let the payment steps group statements
 * under a savepoint and find orders by their source keys.
 */
#include "ExecucaoDespesa.h"

#include "incorporation/execucao/Contexto.h"
#include "exchange/Pacote.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/Incorpora.h"

namespace kimb::incorp {

void CompromissosDoAlvo::carrega(Etapa& e, bool semRestos) {
    // The bound values follow the placeholders: the context's EMPRESA filters the allocation join,
    // and EMPRESA_UG picks the commitments taken from the source entity.
    std::string sql =
        "SELECT DESPES.PKEMP, DESPES.PKEMP_UG, DESPES.FICHA_UG FROM DESPES "
        "INNER JOIN DESDIS ON DESDIS.FICHA = DESPES.FICHA AND DESDIS.EMPRESA = ? WHERE DESPES.EMPRESA_UG = ?";
    // The IS NULL test is needed because NOT LIKE on a null account is unknown in SQL, which would
    // drop allocations that have no account.
    if (semRestos) sql += " AND (DESDIS.BALCO IS NULL OR DESDIS.BALCO NOT LIKE '3211%')";
    e.carrega(rs_, sql, {Valor(e.ctx().EMPRESA), Valor(e.ctx().EMPRESA_UG)});
}

int64_t CompromissosDoAlvo::pkemp(const Valor& pkempUg) {
    // A null key returns before the search; 0 is the "not found" value that callers treat as a
    // rejection.
    if (pkempUg.nulo() || !rs_.localiza({"PKEMP_UG"}, {pkempUg})) return 0;
    return rs_.valor("PKEMP").comoInteiro();
}

int64_t CompromissosDoAlvo::pkemp(const Valor& pkempUg, const Valor& fichaUg) {
    // Also matching FICHA_UG tells apart the same source commitment number on different source
    // allocations.
    if (pkempUg.nulo() || !rs_.localiza({"PKEMP_UG", "FICHA_UG"}, {pkempUg, fichaUg})) return 0;
    return rs_.valor("PKEMP").comoInteiro();
}

void percorre(Etapa& e, const RecordSet& arquivo, std::string_view rotulo, std::string_view campoData,
              const std::function<void(size_t)>& linha, const std::function<bool(size_t)>& extra) {
    e.status(rotulo);
    const Linhas linhas = linhasDaEntidade(arquivo, e.ctx(), "EMPRESA", campoData, extra);
    // The count is set before the loop, so it is the number of filtered rows, not the number
    // written.
    e.ctx().qtdReg = static_cast<int64_t>(linhas.size());
    e.iniciaProgresso(linhas.size());
    for (size_t r : linhas) {
        linha(r);
        e.avanca();
    }
    e.terminaProgresso();
    e.statusFim();
}

void carregaIncorporados(Etapa& e, RecordSet& alvo, const std::string& tabela, const std::vector<std::string>& colunas,
                         bool soDoAlvo) {
    const ContextoIncorporacao& ctx = e.ctx();
    std::string lista;
    // For example, colunas {"PKEMP_UG", "NUMSUB"} gives "A.PKEMP_UG, A.NUMSUB".
    for (const auto& c : colunas) lista += (lista.empty() ? "A." : ", A.") + c;
    if (soDoAlvo)
        e.carrega(alvo,
                  "SELECT " + lista + " FROM " + tabela + " A INNER JOIN DESPES B ON B.PKEMP = A.PKEMP "
                  "INNER JOIN DESDIS C ON C.FICHA = B.FICHA WHERE C.EMPRESA = ? AND A.EMPRESA_UG = ?",
                  {Valor(ctx.EMPRESA), Valor(ctx.EMPRESA_UG)});
    else
        e.carrega(alvo, "SELECT " + lista + " FROM " + tabela + " A WHERE A.EMPRESA_UG = ?", {Valor(ctx.EMPRESA_UG)});
}

void emDuasFases(Etapa& e, const DuasFases& d, RecordSet& alvo, const std::function<void(size_t, bool)>& linha) {
    ContextoIncorporacao& ctx = e.ctx();
    const RecordSet& arquivo = e.inc().pacote().tabela(d.tabela);
    // The period phase runs first, and the phase without a date filter second.
    for (const bool periodo : {true, false}) {
        // Without carried-over commitments the loop stops after the first phase.
        if (!periodo && !ctx.INCORPORA_RESTOS) break;
        ctx.zeraContadores();
        // Cleared so the previous phase's last commitment is not carried into the first rows of
        // this one.
        ctx.PKEMP_UG.clear();
        ctx.PKEMP = 0;
        // Reloading before each phase lets the second phase find rows that the first phase wrote.
        carregaIncorporados(e, alvo, d.tabela, d.colunas, !periodo);
        // Index !periodo picks entry 0 in the first phase and 1 in the second; an empty date field
        // accepts every date.
        percorre(e, arquivo, d.rotulos[!periodo], periodo ? "DATAE" : "", [&](size_t r) { linha(r, periodo); });
        e.gravaAnalise(d.titulos[!periodo]);
    }
}

PorCompromisso porCompromisso(const RecordSet& rs, const ContextoIncorporacao& ctx) {
    PorCompromisso r;
    const int f = rs.campo("PKEMP");
    // Rows with a null PKEMP are left out; the rows of one commitment keep the file's order.
    for (size_t i : linhasDaEntidade(rs, ctx, "EMPRESA"))
        if (!rs.valor(i, f).nulo()) r[rs.valor(i, f).comoInteiro()].push_back(i);
    return r;
}

LinhaComposta::LinhaComposta(Etapa& e, bool varias) {
    // Without varias, sp_ stays empty, so conclui does nothing.
    if (varias) sp_.emplace(e.tra(), "LINHA_COMPOSTA");
}

void carregaOrdens(Etapa& e, RecordSet& ordens) {
    const ContextoIncorporacao& ctx = e.ctx();
    // In the joined form, an order linked to several qualifying sub-commitments comes back once
    // per link; localiza stops at the first one.
    if (ctx.INCORPORA_RESTOS)
        e.carrega(ordens, "SELECT ORDPG, VALOR, DTPAG, EMPRESA, EMPRESA_UG, ORDPG_UG, ORDPGSEQ_UG FROM ORDPAG WHERE EMPRESA = ?",
                  {Valor(ctx.EMPRESA)});
    else
        e.carrega(ordens,
                  "SELECT A.ORDPG, A.VALOR, A.DTPAG, A.EMPRESA, A.EMPRESA_UG, A.ORDPG_UG, A.ORDPGSEQ_UG FROM ORDPAG A "
                  "INNER JOIN SUBORD B ON B.ORDPG = A.ORDPG INNER JOIN DESPES C ON C.PKEMP = B.PKEMP "
                  "INNER JOIN DESDIS D ON D.FICHA = C.FICHA "
                  "WHERE A.EMPRESA = ? AND (D.BALCO IS NULL OR D.BALCO NOT LIKE '3211%')",
                  {Valor(ctx.EMPRESA)});
}

bool localizaOrdem(RecordSet& ordens, const ContextoIncorporacao& ctx, const RecordSet& arquivo, size_t r) {
    // The source's order number and sequence as the new order records them
    // (an order without sequence records 0, and is found again by it).
    return ordens.localiza({"EMPRESA", "EMPRESA_UG", "ORDPG_UG", "ORDPGSEQ_UG"},
                           {Valor(ctx.EMPRESA), Valor(ctx.EMPRESA_UG), Valor(arquivo.valor(r, arquivo.campo("ORDPG")).comoInteiro()),
                            Valor(arquivo.valor(r, arquivo.campo("ORDPGSEQ")).comoInteiro())});
}

} // namespace kimb::incorp
