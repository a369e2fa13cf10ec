/*
 * Provides helpers for the expense steps of a run. CompromissosDoAlvo loads the target entity's
 * commitments with their source keys, then answers lookups by source commitment, with or without
 * the source allocation. porCompromisso groups the entity's rows of a set by PKEMP. carregaOrdens
 * loads the target's payment orders, and localizaOrdem finds the one recorded for a source order
 * row.
 */
#include "ExecucaoDespesa.h"

#include "incorporation/Contexto.h"
#include "incorporation/Etapa.h"

namespace kimb::incorp {

void CompromissosDoAlvo::carrega(Etapa& e, bool semRestos) {
    std::string sql =
        "SELECT DESPES.PKEMP, DESPES.PKEMP_UG, DESPES.FICHA_UG FROM DESPES "
        "INNER JOIN DESDIS ON DESDIS.FICHA = DESPES.FICHA AND DESDIS.EMPRESA = ? WHERE DESPES.EMPRESA_UG = ?";
    // This filter drops rows whose DESDIS.BALCO begins with '3211'; rows with a NULL BALCO are
    // kept.
    if (semRestos) sql += " AND (DESDIS.BALCO IS NULL OR DESDIS.BALCO NOT LIKE '3211%')";
    e.carrega(rs_, sql, {Valor(e.ctx().EMPRESA), Valor(e.ctx().EMPRESA_UG)});
}

int64_t CompromissosDoAlvo::pkemp(const Valor& pkempUg) {
    // A null key or no match both give 0, so callers treat 0 as "not found".
    if (pkempUg.nulo() || !rs_.localiza({"PKEMP_UG"}, {pkempUg})) return 0;
    return rs_.valor("PKEMP").comoInteiro();
}

int64_t CompromissosDoAlvo::pkemp(const Valor& pkempUg, const Valor& fichaUg) {
    if (pkempUg.nulo() || !rs_.localiza({"PKEMP_UG", "FICHA_UG"}, {pkempUg, fichaUg})) return 0;
    return rs_.valor("PKEMP").comoInteiro();
}

PorCompromisso porCompromisso(const RecordSet& rs, const ContextoIncorporacao& ctx) {
    PorCompromisso r;
    const int f = rs.campo("PKEMP");
    for (size_t i : linhasDaEntidade(rs, ctx, "EMPRESA"))
        if (!rs.valor(i, f).nulo()) r[rs.valor(i, f).comoInteiro()].push_back(i);
    return r;
}

LinhaComposta::LinhaComposta(Etapa& e) : sp_(e.tra(), "LINHA_COMPOSTA") {}

void carregaOrdens(Etapa& e, RecordSet& ordens) {
    const ContextoIncorporacao& ctx = e.ctx();
    // With INCORPORA_RESTOS, every order of the entity is loaded. Otherwise the joins through
    // SUBORD can list one order once per matching row.
    if (ctx.INCORPORA_RESTOS)
        e.carrega(ordens, "SELECT ORDPG, VALOR, EMPRESA, EMPRESA_UG, ORDPG_UG, ORDPGSEQ_UG FROM ORDPAG WHERE EMPRESA = ?",
                  {Valor(ctx.EMPRESA)});
    else
        e.carrega(ordens,
                  "SELECT A.ORDPG, A.VALOR, A.EMPRESA, A.EMPRESA_UG, A.ORDPG_UG, A.ORDPGSEQ_UG FROM ORDPAG A "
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
