// The last phases of the payments step: the discounts of the sub-commitments'
// payments, put on the target entity's revenue allocation; the links of
// sub-commitments to the renumbered orders; and the confirmation of the
// orders that the source has confirmed, once their links exist.
#include "exchange/Pacote.h"
#include "incorporation/execucao/Contexto.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/etapas/ExecucaoDespesa.h"
#include "incorporation/Incorpora.h"
#include "incorporation/execucao/Traducoes.h"
#include "incorporation/execucao/Valores.h"

namespace kimb::incorp {

// A discount of a commitment that is not the target's (or, when the run does
// not take them, a carried-over one) is rejected; one already there, or one
// whose sub-commitment is not in the target dated in the period, is left
// without counting.
void descontosDaOrdem(Etapa& e) {
    ContextoIncorporacao& ctx = e.ctx();
    const RecordSet& descsub = e.inc().pacote().tabela("DESCSUB");
    ctx.zeraContadores();
    if (!descsub.vazio()) {
        ctx.PKEMP_UG.clear();
        ctx.PKEMP = 0;
        ctx._CODRE.clear();
        ctx._VINGRUPO.clear();
        ctx._VINCODIGO.clear();
        ctx._FONGRUPO.clear();
        const Valor empresa(ctx.EMPRESA), empresaUg(ctx.EMPRESA_UG);
        CompromissosDoAlvo compromissos;
        compromissos.carrega(e, !ctx.INCORPORA_RESTOS);
        RecordSet alvo("descontos"), parcelas("parcelasDoPeriodo"), fichas("fichasReceita");
        carregaIncorporados(e, alvo, "DESCSUB", {"PKEMP", "NUMSUB", "FICHA_UG"}, false);
        e.carrega(parcelas,
                  "SELECT PKEMP_UG, NUMSUB FROM DESSUB WHERE EMPRESA_UG = ? AND CAST(DATAE AS DATE) >= ? AND CAST(DATAE AS DATE) <= ?",
                  {empresaUg, Valor(ctx.DATAINICIAL), Valor(ctx.DATAFINAL)});
        e.carrega(fichas, "SELECT FICHA, CODRE, VINGRUPO, VINCODIGO, FONGRUPO, FICHA_UG FROM RECDIS WHERE EMPRESA = ? AND EMPRESA_UG = ?",
                  {empresa, empresaUg});
        const int fPkemp = descsub.campo("PKEMP"), fNumsub = descsub.campo("NUMSUB"), fFicha = descsub.campo("FICHA"),
                  fValor = descsub.campo("VALOR");
        percorre(e, descsub, "Desconto da Ordem de Pagamento", "", [&](size_t r) {
            const Valor pkempUg = descsub.valor(r, fPkemp), numsub = descsub.valor(r, fNumsub), fichaUg = descsub.valor(r, fFicha);
            const int64_t pkemp = compromissos.pkemp(pkempUg);
            if (pkemp == 0) {
                ++ctx.qtdRej;
                return;
            }
            if (alvo.localiza({"FICHA_UG", "PKEMP", "NUMSUB"}, {fichaUg, Valor(pkemp), numsub}) ||
                !parcelas.localiza({"PKEMP_UG", "NUMSUB"}, {pkempUg, numsub}))
                return;
            // The revenue allocation of the target entity matched to the source's.
            if (fichaUg.nulo() || !fichas.localiza({"FICHA_UG"}, {fichaUg})) {
                ++ctx.qtdRej;
                e.recusa(semFichaAlvo("Desconto do empenho", pkempUg, fichaUg));
                return;
            }
            ctx.PKEMP = pkemp;
            ctx.PKEMP_UG = pkempUg.comoTexto();
            ctx.FICHA_UG = fichaUg.comoTexto();
            ctx.FICHA = fichas.valor("FICHA").comoTexto();
            ctx._CODRE = fichas.valor("CODRE").comoTexto();
            ctx._VINGRUPO = fichas.valor("VINGRUPO").comoTexto();
            ctx._VINCODIGO = fichas.valor("VINCODIGO").comoTexto();
            ctx._FONGRUPO = fichas.valor("FONGRUPO").comoTexto();
            // The file's discounts do not carry the revenue code and link codes:
            // the row copy writes those of the revenue allocation.
            contaLinha(ctx, e.copia(descsub, r, descsub.nome(), "DESCSUB", &alvo), descsub.valor(r, fValor));
        });
    }
    e.gravaAnalise("DESCONTO DA ORDEM DE PAGAMENTO");
}

// A link whose commitment is not the target's, that is already there, or
// whose order is not among the target entity's orders of the source issued up
// to the period's end, is left alone. No counter.
bool vinculosDaOrdem(Etapa& e) {
    ContextoIncorporacao& ctx = e.ctx();
    const RecordSet& subord = e.inc().pacote().tabela("SUBORD");
    if (subord.vazio()) return false;
    ctx.PKEMP_UG.clear();
    ctx.PKEMP = 0;
    ctx.ORDPG_UG = 0;
    const int64_t qtdReg = ctx.qtdReg;
    CompromissosDoAlvo compromissos;
    compromissos.carrega(e);
    RecordSet alvo("vinculos"), ordens("ordensDoPeriodo");
    carregaIncorporados(e, alvo, "SUBORD", {"PKEMP_UG", "NUMSUB", "ORDPG_UG"}, false);
    // Orders of earlier periods too: a link that a later file brings (the
    // sub-commitment paid in this period by an order issued before it) is
    // written by the run whose file has it, whatever the order's issue date.
    e.carrega(ordens,
              "SELECT ORDPG, ORDPG_UG FROM ORDPAG WHERE EMPRESA = ? AND EMPRESA_UG = ? AND CAST(DATAE AS DATE) <= ?",
              {Valor(ctx.EMPRESA), Valor(ctx.EMPRESA_UG), Valor(ctx.DATAFINAL)});
    const int fPkemp = subord.campo("PKEMP"), fNumsub = subord.campo("NUMSUB"), fOrdpg = subord.campo("ORDPG");
    percorre(e, subord, "SubOrd", "", [&](size_t r) {
        const Valor pkempUg = subord.valor(r, fPkemp), ordpgUg = subord.valor(r, fOrdpg);
        const int64_t pkemp = compromissos.pkemp(pkempUg);
        if (pkemp == 0 || alvo.localiza({"PKEMP_UG", "NUMSUB", "ORDPG_UG"}, {pkempUg, subord.valor(r, fNumsub), ordpgUg}) ||
            !ordens.localiza({"ORDPG_UG"}, {ordpgUg}))
            return;
        ctx.ORDPG = ordens.valor("ORDPG").comoInteiro();
        ctx.ORDPG_UG = ordpgUg.comoInteiro();
        ctx.PKEMP_UG = pkempUg.comoTexto();
        ctx.PKEMP = pkemp;
        e.copia(subord, r, subord.nome(), "SUBORD", &alvo);
    });
    ctx.qtdReg = qtdReg; // the links change no counter
    return true;
}

// The orders of the period that the source has confirmed take its
// confirmation and payment date.
void confirmaOrdens(Etapa& e) {
    ContextoIncorporacao& ctx = e.ctx();
    const RecordSet& ordpag = e.inc().pacote().tabela("ORDPAG");
    if (linhasDaEntidade(ordpag, ctx, "EMPRESA", "DATAE").empty()) return;
    const int fComp = ordpag.campo("COMP"), fDtpag = ordpag.campo("DTPAG");
    RecordSet alvo("ordens");
    carregaOrdens(e, alvo);
    percorre(
        e, ordpag, "Atualizando Pagamento da Ordem de Pagamento", "DATAE",
        [&](size_t r) {
            if (localizaOrdem(alvo, ctx, ordpag, r))
                e.executaLinha("UPDATE ORDPAG SET COMP = ?, DTPAG = ? WHERE ORDPG = ?",
                               {ordpag.valor(r, fComp), ordpag.valor(r, fDtpag), alvo.valor("ORDPG")});
        },
        [&](size_t i) { return ordpag.valor(i, fComp).comoTexto() == "S"; });
}

} // namespace kimb::incorp
