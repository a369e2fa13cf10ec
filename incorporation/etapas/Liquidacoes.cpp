// The accountability of advances, with its documents, and the liquidations,
// with their items, of the source entity's commitments incorporated into the
// target entity. A row whose commitment is not there is rejected; a new row
// takes the consolidated commitment key and keeps the source keys in
// PKEMP_UG and EMPRESA_UG, by which a later run finds it.
#include "exchange/Pacote.h"
#include "incorporation/execucao/Contexto.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/etapas/ExecucaoDespesa.h"
#include "incorporation/Incorpora.h"
#include "incorporation/Passos.h"
#include "incorporation/execucao/Traducoes.h"
#include "incorporation/execucao/Valores.h"

namespace kimb::incorp {

namespace {

// Documents of the advances of one commitment (DESPESADDOC or
// DESPESADDOC_TEMP): the file's, by source commitment, and those already in
// the consolidated database, by their source keys.
class Documentos {
public:
    Documentos(Etapa& e, const RecordSet& arquivo, const char* tabela)
        : e_(e), arquivo_(arquivo), tabela_(tabela), doArquivo_(porCompromisso(arquivo, e.ctx())) {
        carregaIncorporados(e_, existentes_, tabela_, {"PKEMP_UG", "NUMSUB", "ITEM"}, false);
        fNumsub_ = arquivo_.campo("NUMSUB");
        fItem_ = arquivo_.campo("ITEM");
        fTotal_ = arquivo_.campo("TOTAL");
    }
    // Writes every document of the commitment in the context (whatever its
    // advance) that is not there yet; `conta`: each one counts as
    // incorporated, its total added to the step's, or as rejected when the
    // database refuses it.
    void grava(const Valor& pkempUg, bool conta) {
        const auto it = doArquivo_.find(pkempUg.comoInteiro());
        if (it == doArquivo_.end()) return;
        for (size_t d : it->second) {
            if (existentes_.localiza({"PKEMP_UG", "NUMSUB", "ITEM"},
                                     {pkempUg, arquivo_.valor(d, fNumsub_), arquivo_.valor(d, fItem_)}))
                continue;
            const bool gravado = e_.copia(arquivo_, d, arquivo_.nome(), tabela_, &existentes_);
            if (conta) contaLinha(e_.ctx(), gravado, arquivo_.valor(d, fTotal_));
        }
    }

private:
    Etapa& e_;
    const RecordSet& arquivo_;
    std::string tabela_;
    PorCompromisso doArquivo_;
    RecordSet existentes_{"documentos"};
    int fNumsub_, fItem_, fTotal_;
};

class Liquidacoes {
public:
    Liquidacoes(Etapa& e, const RecordSet& liq, const RecordSet& itens)
        : e_(e), ctx_(e.ctx()), liq_(liq), itens_(itens), itensDoArquivo_(porCompromisso(itens, e.ctx())) {
        // Neither the commitments nor, apart from what this step writes, the
        // items change during the step: loaded once for both phases.
        compromissos_.carrega(e_);
        carregaIncorporados(e_, itensAlvo_, "VIEWLIQ_ITEM", {"PKEMP_UG", "NUMLIQ", "ITEM"}, false);
        fPkemp_ = liq_.campo("PKEMP");
        fNumsub_ = liq_.campo("NUMSUB");
        fFicha_ = liq_.campo("FICHA");
        fVadem_ = liq_.campo("VADEM");
        fVapag_ = liq_.campo("VAPAG");
        fAnula_ = liq_.campo("ANULA");
        fNumsuba_ = liq_.campo("NUMSUBA");
        iNumliq_ = itens_.campo("NUMLIQ");
        iItem_ = itens_.campo("ITEM");
    }

    void executa() {
        static const DuasFases kFases{"VIEWLIQ",
                                      {"PKEMP", "NUMSUB", "PKEMP_UG", "VAPAG"},
                                      {"Liquidação", "Liquidação Restos à Pagar"},
                                      {"LIQUIDAÇÃO ORÇAMENTÁRIA/EXTRA ORÇAMENTÁRIA", "LIQUIDAÇÃO RESTOS À PAGAR"}};
        emDuasFases(e_, kFases, alvo_, [this](size_t r, bool) { linha(r); });
    }

private:
    void linha(size_t r) {
        const Valor pkempUg = liq_.valor(r, fPkemp_), numsub = liq_.valor(r, fNumsub_);
        const Valor vadem = liq_.valor(r, fVadem_), vapag = liq_.valor(r, fVapag_);
        const int64_t pkemp = compromissos_.pkemp(pkempUg, liq_.valor(r, fFicha_));
        if (pkemp == 0) {
            ++ctx_.qtdRej;
            return;
        }
        if (alvo_.localiza({"PKEMP_UG", "NUMSUB"}, {pkempUg, numsub})) {
            // Already there: with a payment it stays as it is; without, it
            // takes the file's values (an annulment of another liquidation
            // also its annulled amount).
            if (sinal(alvo_.valor("VAPAG")) != 0) {
                ++ctx_.qtdRej;
                return;
            }
            const Valor chave = alvo_.valor("PKEMP"), numsubAlvo = alvo_.valor("NUMSUB");
            const bool anulacao = sinal(vadem) < 0 && !liq_.valor(r, fNumsuba_).nulo();
            const bool gravada =
                anulacao ? e_.executaLinha("UPDATE VIEWLIQ SET VADEM = ?, ANULA = ?, VAPAG = ? WHERE PKEMP = ? AND NUMSUB = ?",
                                           {vadem, liq_.valor(r, fAnula_), vapag, chave, numsubAlvo})
                         : e_.executaLinha("UPDATE VIEWLIQ SET VADEM = ?, VAPAG = ? WHERE PKEMP = ? AND NUMSUB = ?",
                                           {vadem, vapag, chave, numsubAlvo});
            if (contaLinha(ctx_, gravada, vapag)) alvo_.defineValor("VAPAG", vapag);
            return;
        }
        ctx_.PKEMP_UG = pkempUg.comoTexto();
        ctx_.PKEMP = pkemp;
        if (contaLinha(ctx_, e_.copia(liq_, r, liq_.nome(), "VIEWLIQ", &alvo_), vapag)) itens(pkempUg);
    }

    // The items of the commitment's liquidations that are in the
    // consolidated database (the one just written and any earlier one),
    // those not there yet. An item waits for its own liquidation: the
    // database refuses an item without it.
    void itens(const Valor& pkempUg) {
        const auto it = itensDoArquivo_.find(pkempUg.comoInteiro());
        if (it == itensDoArquivo_.end()) return;
        for (size_t i : it->second) {
            const Valor numliq = itens_.valor(i, iNumliq_);
            if (!alvo_.localiza({"PKEMP_UG", "NUMSUB"}, {pkempUg, numliq}) ||
                itensAlvo_.localiza({"PKEMP_UG", "NUMLIQ", "ITEM"}, {pkempUg, numliq, itens_.valor(i, iItem_)}))
                continue;
            e_.copia(itens_, i, itens_.nome(), "VIEWLIQ_ITEM", &itensAlvo_);
        }
    }

    Etapa& e_;
    ContextoIncorporacao& ctx_;
    const RecordSet& liq_;
    const RecordSet& itens_;
    PorCompromisso itensDoArquivo_;
    CompromissosDoAlvo compromissos_;
    RecordSet alvo_{"liquidacoes"}, itensAlvo_{"itensLiquidacao"};
    int fPkemp_, fNumsub_, fFicha_, fVadem_, fVapag_, fAnula_, fNumsuba_, iNumliq_, iItem_;
};

} // namespace

void DESPESAD(Incorporacao& inc) {
    ContextoIncorporacao& ctx = inc.ctx;
    const RecordSet& adiantamentos = inc.pacote().tabela("DESPESAD");
    Etapa e(inc, "DESPESAD");
    ctx.zeraContadores();
    if (!adiantamentos.vazio()) {
        ctx.PKEMP_UG.clear();
        ctx.PKEMP = 0;
        CompromissosDoAlvo compromissos;
        compromissos.carrega(e);
        RecordSet existentes("adiantamentos");
        carregaIncorporados(e, existentes, "DESPESAD", {"PKEMP_UG", "NUMSUB"}, false);
        Documentos documentos(e, inc.pacote().tabela("DESPESADDOC"), "DESPESADDOC");
        Documentos temporarios(e, inc.pacote().tabela("DESPESADDOC_TEMP"), "DESPESADDOC_TEMP");
        const int fPkemp = adiantamentos.campo("PKEMP"), fNumsub = adiantamentos.campo("NUMSUB");
        percorre(e, adiantamentos, "Prestação de Contas de Adiantamento", "DTPRESTACAO", [&](size_t r) {
            const Valor pkempUg = adiantamentos.valor(r, fPkemp);
            const int64_t pkemp = compromissos.pkemp(pkempUg);
            if (pkemp == 0) {
                ++ctx.qtdRej;
                return;
            }
            // An advance already there is left alone, without counting.
            if (existentes.localiza({"PKEMP_UG", "NUMSUB"}, {pkempUg, adiantamentos.valor(r, fNumsub)})) return;
            ctx.PKEMP_UG = pkempUg.comoTexto();
            ctx.PKEMP = pkemp;
            // A refused advance is rejected, and its documents wait for it.
            if (!e.copia(adiantamentos, r, adiantamentos.nome(), "DESPESAD", &existentes)) {
                ++ctx.qtdRej;
                return;
            }
            // The documents count (each with its own total), the temporary ones do not.
            documentos.grava(pkempUg, true);
            temporarios.grava(pkempUg, false);
        });
    }
    e.gravaAnalise("PRESTAÇÃO DE CONTAS DE ADIANTAMENTO");
    e.commit();
}

void LIQUIDACAO(Incorporacao& inc) {
    ContextoIncorporacao& ctx = inc.ctx;
    const RecordSet& liq = inc.pacote().tabela("VIEWLIQ");
    // The commitment's balance to sub-commit is not recomputed while its
    // liquidations arrive; the balance refresh at the end of the run does it.
    Etapa e(inc, "LIQUIDACAO", {"TU_DESPES_SALDO_SUBEMPENHAR"});
    ctx.zeraContadores();
    if (liq.vazio()) {
        e.gravaAnalise("LIQUIDAÇÃO");
    } else {
        Liquidacoes(e, liq, inc.pacote().tabela("VIEWLIQ_ITEM")).executa();
    }
    e.commit();
}

} // namespace kimb::incorp
