// The payments of the source entity's commitments incorporated into the
// target entity, one unit of work in these phases:
//   1 sub-commitment payments of the period;
//   2 those of every date, when the run takes the carried-over commitments;
//   3 payment orders, renumbered after the highest order of the database;
//   4 payment documents, renumbered and pointed at the renumbered orders;
//   then discounts, links of sub-commitments to orders and the confirmation
//   of the orders (Descontos.cpp), and, once all that is committed, the
//   number generators of orders, documents and credit orders put after the
//   highest numbers in use.
#include "data/Conexao.h"
#include "data/Gatilhos.h"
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

// The triggers off while the payments are written: the balance to
// sub-commit of a liquidation (TU_VIEWLIQ_SALDO_SUBEMPENHAR), and the
// discount totals that a link carries into its order and a discount into its
// sub-commitment (TI_SUBORD_DESCO, TU_SUBORD_DESCO, TU_DESCSUB): the orders
// and sub-commitments keep the discounts of the source.
//
// They are off for the whole step, one unit of work, although the last three
// matter only while the links are written: nothing else in the step inserts
// or updates a link or updates a discount, and no liquidation is updated, so
// no trigger of the four would fire anywhere else in the step; having them off
// for all of it gives the same rows, and the trigger guard puts all four back
// however the step ends.
const std::vector<std::string> kGatilhosPagamento = {"TU_VIEWLIQ_SALDO_SUBEMPENHAR", "TI_SUBORD_DESCO", "TU_SUBORD_DESCO",
                                                     "TU_DESCSUB"};

// Phases 1 and 2: the payable parts (sub-commitments) with their payments.
class Parcelas {
public:
    Parcelas(Etapa& e, const RecordSet& dessub) : e_(e), ctx_(e.ctx()), dessub_(dessub) {
        // The commitments do not change during the step: loaded once for both phases.
        compromissos_.carrega(e_);
        fPkemp_ = dessub_.campo("PKEMP");
        fNumsub_ = dessub_.campo("NUMSUB");
        fNumliq_ = dessub_.campo("NUMLIQ");
        fParcela_ = dessub_.campo("PARCELA");
        fFicha_ = dessub_.campo("FICHA");
        fVadem_ = dessub_.campo("VADEM");
        fAnula_ = dessub_.campo("ANULA");
        fVapag_ = dessub_.campo("VAPAG");
        fDtpag_ = dessub_.campo("DTPAG");
    }

    void executa() {
        static const DuasFases kFases{"DESSUB",
                                      {"PKEMP", "NUMSUB", "NUMLIQ", "PARCELA", "PKEMP_UG", "VADEM"},
                                      {"Parcela do Empenho", "Parcela do Empenho de Restos à Pagar"},
                                      {"PAGAMENTO DE EMPENHO", "PAGAMENTO DE EMPENHO DE RESTOS À PAGAR"}};
        emDuasFases(e_, kFases, alvo_, [this](size_t r, bool periodo) { linha(r, periodo); });
    }

private:
    void linha(size_t r, bool periodo) {
        const Valor pkempUg = dessub_.valor(r, fPkemp_);
        const int64_t pkemp = compromissos_.pkemp(pkempUg, dessub_.valor(r, fFicha_));
        if (pkemp == 0) {
            ++ctx_.qtdRej;
            return;
        }
        if (alvo_.localiza({"PKEMP_UG", "NUMSUB", "NUMLIQ", "PARCELA"},
                           {pkempUg, dessub_.valor(r, fNumsub_), dessub_.valor(r, fNumliq_), dessub_.valor(r, fParcela_)})) {
            completa(r);
            return;
        }
        // Of the carried-over ones, only those paid are taken.
        if (!periodo && dessub_.valor(r, fDtpag_).nulo()) return;
        nova(r, pkempUg, pkemp);
    }

    // A sub-commitment already there: without value it takes the file's
    // value (and its annulled amount when it is an annulment) and, when the
    // file has it paid, its payment. One already complete is left alone and
    // counts as incorporated and as rejected.
    void completa(size_t r) {
        const Valor vademAlvo = alvo_.valor("VADEM");
        const Valor chave = alvo_.valor("PKEMP"), numliq = alvo_.valor("NUMLIQ"), numsub = alvo_.valor("NUMSUB");
        const Valor vadem = dessub_.valor(r, fVadem_), vapag = dessub_.valor(r, fVapag_), dtpag = dessub_.valor(r, fDtpag_);
        const bool vazia = sinal(vademAlvo) == 0;
        const bool recebeValor = vazia && sinal(vadem) != 0, recebePagamento = vazia && !dtpag.nulo();
        if (recebeValor || recebePagamento) {
            LinhaComposta l(e_, recebeValor && recebePagamento);
            if (recebeValor && !(sinal(vadem) > 0 ? e_.executaLinha("UPDATE DESSUB SET VADEM = ? WHERE PKEMP = ? AND NUMLIQ = ? AND NUMSUB = ?",
                                                                      {vadem, chave, numliq, numsub})
                                                  : e_.executaLinha("UPDATE DESSUB SET VADEM = ?, ANULA = ? WHERE PKEMP = ? AND NUMLIQ = ? AND NUMSUB = ?",
                                                                      {vadem, dessub_.valor(r, fAnula_), chave, numliq, numsub}))) {
                ++ctx_.qtdRej;
                return;
            }
            if (recebePagamento && !e_.executaLinha("UPDATE DESSUB SET VAPAG = ?, DTPAG = ? WHERE PKEMP = ? AND NUMLIQ = ? AND NUMSUB = ?",
                                                    {vapag, dtpag, chave, numliq, numsub})) {
                ++ctx_.qtdRej;
                return;
            }
            l.conclui();
            if (recebeValor) alvo_.defineValor("VADEM", vadem);
            if (recebePagamento) acumula(ctx_.Valor, vapag);
        }
        ++ctx_.qtdInc;
        if (!vazia) ++ctx_.qtdRej;
    }

    // A new sub-commitment: written without payment, then paid when the file
    // has it paid; refused as a whole when the database refuses either.
    void nova(size_t r, const Valor& pkempUg, int64_t pkemp) {
        ctx_.PKEMP_UG = pkempUg.comoTexto();
        ctx_.PKEMP = pkemp;
        const Valor vapag = dessub_.valor(r, fVapag_), dtpag = dessub_.valor(r, fDtpag_);
        const bool pago = sinal(vapag) != 0 && !dtpag.nulo();
        LinhaComposta l(e_, pago);
        if (!e_.copia(dessub_, r, dessub_.nome(), "DESSUB") ||
            (pago && !e_.executaLinha("UPDATE DESSUB SET VAPAG = ?, DTPAG = ? WHERE PKEMP = ? AND NUMLIQ = ? AND NUMSUB = ?",
                                      {vapag, dtpag, Valor(pkemp), dessub_.valor(r, fNumliq_), dessub_.valor(r, fNumsub_)}))) {
            ++ctx_.qtdRej;
            return;
        }
        l.conclui();
        acrescentaLinha(alvo_, {{"PKEMP", Valor(pkemp)}, {"NUMSUB", dessub_.valor(r, fNumsub_)}, {"NUMLIQ", dessub_.valor(r, fNumliq_)},
                                {"PARCELA", dessub_.valor(r, fParcela_)}, {"PKEMP_UG", pkempUg}, {"VADEM", dessub_.valor(r, fVadem_)}});
        // The total is what was paid.
        contaLinha(ctx_, true, pago ? vapag : Valor());
    }

    Etapa& e_;
    ContextoIncorporacao& ctx_;
    const RecordSet& dessub_;
    CompromissosDoAlvo compromissos_;
    RecordSet alvo_{"parcelas"};
    int fPkemp_, fNumsub_, fNumliq_, fParcela_, fFicha_, fVadem_, fAnula_, fVapag_, fDtpag_;
};

void parcelas(Etapa& e) {
    const RecordSet& dessub = e.inc().pacote().tabela("DESSUB");
    if (dessub.vazio()) {
        e.gravaAnalise("PAGAMENTO DE EMPENHO");
        return;
    }
    Parcelas(e, dessub).executa();
}

// What a run that leaves out the carried-over commitments says of the new
// orders and documents it did not write.
std::string naoIncorporadas(size_t n, const char* oque) {
    return std::to_string(n) + " " + oque +
           ": a entidade já tem restos a pagar na base da Prefeitura e esta execução, iniciada em janeiro, não "
           "incorpora restos a pagar.";
}

// Phase 3: the payment orders of the period. A new order takes the number
// after the highest of the database, unconfirmed, with its value only when
// it was paid in the period; it is written only when the run takes the
// carried-over commitments (otherwise it is counted as rejected). An order
// written without value gets it, with its payment, from a later file that has
// it paid, and from the run whose period holds its payment whatever the
// order's issue date.
void ordens(Etapa& e) {
    ContextoIncorporacao& ctx = e.ctx();
    const RecordSet& ordpag = e.inc().pacote().tabela("ORDPAG");
    ctx.zeraContadores();
    if (!ordpag.vazio()) {
        ctx.ORDPG = ctx.ORDPGSEQ = ctx.CODIF = ctx.ORDPG_UG = ctx.ORDPGSEQ_UG = 0;
        ctx.ORDPG = e.valor("SELECT MAX(COALESCE(ORDPG, 0)) AS ORDPG FROM ORDPAG").comoInteiro();
        RecordSet alvo("ordens");
        carregaOrdens(e, alvo);
        Fornecedores fornecedores;
        fornecedores.carrega(e);
        size_t foraDaExecucao = 0;
        const int fOrdpg = ordpag.campo("ORDPG"), fOrdpgseq = ordpag.campo("ORDPGSEQ"), fValor = ordpag.campo("VALOR"),
                  fDtpag = ordpag.campo("DTPAG");
        auto campo = [&](size_t r, const char* nome) { return ordpag.valor(r, ordpag.campo(nome)); };
        // An order already there (positioned in `alvo`).
        auto completa = [&](size_t r) {
            const Valor valor = ordpag.valor(r, fValor), dtpag = ordpag.valor(r, fDtpag);
            {
                // Completed with its value once the source has paid it: when the
                // payment lies in the period (as a new order takes its value; so
                // a period taken back and incorporated again gets its payments
                // back), or when the file brings a payment the database does not
                // know yet (a later file of the period). An order written without
                // value although its payment after the period was already known,
                // met again with the same payment date, is left as it is: the same
                // file made again changes nothing.
                const Valor pagaNaBase = alvo.valor("DTPAG");
                const bool jaSabida = !pagaNaBase.nulo() && !dtpag.nulo() && pagaNaBase.comoData() == dtpag.comoData();
                const bool noPeriodoDaExecucao = noPeriodo(dtpag, ctx.DATAINICIAL, ctx.DATAFINAL);
                if (sinal(alvo.valor("VALOR")) != 0 || dtpag.nulo() || (jaSabida && !noPeriodoDaExecucao)) {
                    ++ctx.qtdRej;
                    return;
                }
                if (contaLinha(ctx,
                               e.executaLinha("UPDATE ORDPAG SET VALOR = ?, DESCO = ?, ANULA = ?, COMP = ?, DTPAG = ? WHERE ORDPG = ?",
                                              {valor, campo(r, "DESCO"), campo(r, "ANULA"), campo(r, "COMP"), dtpag, alvo.valor("ORDPG")}),
                               valor))
                    alvo.defineValor("VALOR", valor);
            }
        };
        percorre(e, ordpag, "Ordem de Pagamento", "DATAE", [&](size_t r) {
            const Valor valor = ordpag.valor(r, fValor), dtpag = ordpag.valor(r, fDtpag);
            if (localizaOrdem(alvo, ctx, ordpag, r)) {
                completa(r);
                return;
            }
            if (!ctx.INCORPORA_RESTOS) {
                // Not written: the set of orders already there leaves out those of
                // carried-over commitments, so writing it could double one. Counted
                // as rejected and said once at the end of the phase.
                ++ctx.qtdRej;
                ++foraDaExecucao;
                return;
            }
            ctx.ORDPGSEQ = 0;
            ctx.ORDPG_UG = ordpag.valor(r, fOrdpg).comoInteiro();
            ctx.ORDPGSEQ_UG = ordpag.valor(r, fOrdpgseq).comoInteiro();
            ctx.COMP = "N";
            ctx.VAPAG = noPeriodo(dtpag, ctx.DATAINICIAL, ctx.DATAFINAL) ? dinheiro(valor) : Decimal{0, 0};
            ctx.CODIF = fornecedores.codif(campo(r, "CODIF"));
            // A number no other session can have taken (retried with a fresh
            // one if it did); a refused order's number is not handed on.
            contaLinha(ctx, e.copia(ordpag, r, ordpag.nome(), "ORDPAG", &alvo, {},
                                    [&] { ctx.ORDPG = e.chaveNova("ORDPAG", "ORDPG", "GEN_ORDPAG"); }),
                       valor);
        });
        // Orders of an earlier period paid in this one: an earlier run wrote
        // them without value (their payment lay after its period); this run,
        // whose period holds the payment, completes them, whatever file the
        // earlier run had. So any split of the months gives the same orders.
        // Those found complete already are not counted again.
        const int fDatae = ordpag.campo("DATAE");
        const int64_t lidas = ctx.qtdReg;
        int64_t completadas = 0;
        percorre(
            e, ordpag, "Ordem de Pagamento", "",
            [&](size_t r) {
                if (!localizaOrdem(alvo, ctx, ordpag, r) || sinal(alvo.valor("VALOR")) != 0) return;
                ++completadas;
                completa(r);
            },
            [&](size_t r) {
                const Valor datae = ordpag.valor(r, fDatae);
                return !datae.nulo() && datae.comoData() < ctx.DATAINICIAL &&
                       noPeriodo(ordpag.valor(r, fDtpag), ctx.DATAINICIAL, ctx.DATAFINAL);
            });
        ctx.qtdReg = lidas + completadas;
        if (foraDaExecucao) e.recusa(naoIncorporadas(foraDaExecucao, "ordens de pagamento do arquivo não foram incorporadas"));
    }
    e.gravaAnalise("ORDEM DE PAGAMENTO");
}

// Phase 4: the payment documents of the period. One already there (by the
// source's order and document numbers) takes the file's values; a new one,
// only when the run takes the carried-over commitments, the number after the
// highest of the database and the number of its renumbered order. A document
// whose order is not among the target entity's is refused.
void cheques(Etapa& e) {
    ContextoIncorporacao& ctx = e.ctx();
    const RecordSet& cheqord = e.inc().pacote().tabela("CHEQORD");
    ctx.zeraContadores();
    if (!cheqord.vazio()) {
        ctx.CHEQORD = ctx.ORDPG = ctx.ORDPG_UG = ctx.CHEQORD_UG = 0;
        ctx.CHEQORD = e.valor("SELECT MAX(COALESCE(CHEQORD, 0)) AS VALOR FROM CHEQORD").comoInteiro();
        const Valor empresa(ctx.EMPRESA);
        RecordSet alvo("cheques"), ordensDaOrigem("ordensDaOrigem");
        if (ctx.INCORPORA_RESTOS)
            e.carrega(alvo,
                      "SELECT E.ORDPG, E.CHEQORD, E.ORDPG_UG, E.CHEQORD_UG FROM CHEQORD E INNER JOIN ORDPAG A ON A.ORDPG = E.ORDPG "
                      "WHERE A.EMPRESA = ?",
                      {empresa});
        else
            e.carrega(alvo,
                      "SELECT E.ORDPG, E.CHEQORD, E.ORDPG_UG, E.CHEQORD_UG FROM CHEQORD E INNER JOIN ORDPAG A ON A.ORDPG = E.ORDPG "
                      "INNER JOIN SUBORD B ON B.ORDPG = A.ORDPG INNER JOIN DESPES C ON C.PKEMP = B.PKEMP "
                      "INNER JOIN DESDIS D ON D.FICHA = C.FICHA WHERE A.EMPRESA = ? AND (D.BALCO IS NULL OR D.BALCO NOT LIKE '3211%')",
                      {empresa});
        e.carrega(ordensDaOrigem, "SELECT ORDPG, ORDPG_UG FROM ORDPAG WHERE EMPRESA = ? AND EMPRESA_UG = ?",
                  {empresa, Valor(ctx.EMPRESA_UG)});
        size_t foraDaExecucao = 0;
        const int fOrdpg = cheqord.campo("ORDPG"), fCheqord = cheqord.campo("CHEQORD"), fValor = cheqord.campo("VALOR");
        auto campo = [&](size_t r, const char* nome) { return cheqord.valor(r, cheqord.campo(nome)); };
        percorre(e, cheqord, "Cheque da Ordem de Pagamento", "DTLAN", [&](size_t r) {
            const Valor ordpgUg = cheqord.valor(r, fOrdpg), cheqordUg = cheqord.valor(r, fCheqord), valor = cheqord.valor(r, fValor);
            if (alvo.localiza({"ORDPG_UG", "CHEQORD_UG"}, {ordpgUg, cheqordUg})) {
                contaLinha(ctx,
                           e.executaLinha("UPDATE CHEQORD SET CONTA = ?, CHEQN = ?, DTLAN = ?, VALOR = ?, COMP = ?, TIPODOCFINAN = ?, "
                                          "DESFOR_BANCO = ?, DESFOR_AGENCIA = ?, DESFOR_CONTA = ? WHERE ORDPG = ? AND CHEQORD = ?",
                                          {campo(r, "CONTA"), campo(r, "CHEQN"), campo(r, "DTLAN"), valor, campo(r, "COMP"),
                                           campo(r, "TIPODOCFINAN"), campo(r, "DESFOR_BANCO"), campo(r, "DESFOR_AGENCIA"),
                                           campo(r, "DESFOR_CONTA"), alvo.valor("ORDPG"), alvo.valor("CHEQORD")}),
                           valor);
                return;
            }
            if (!ctx.INCORPORA_RESTOS) {
                ++ctx.qtdRej;
                ++foraDaExecucao;
                return;
            }
            if (!ordensDaOrigem.localiza({"ORDPG_UG"}, {ordpgUg})) {
                ++ctx.qtdRej;
                e.recusa("Cheque " + cheqordUg.comoTexto() + " da ordem de pagamento " + ordpgUg.comoTexto() +
                         ": a ordem de pagamento da entidade incorporada não está na base da Prefeitura.");
                return;
            }
            ctx.ORDPG = ordensDaOrigem.valor("ORDPG").comoInteiro();
            ctx.ORDPG_UG = ordpgUg.comoInteiro();
            ctx.CHEQORD_UG = cheqordUg.comoInteiro();
            contaLinha(ctx, e.copia(cheqord, r, cheqord.nome(), "CHEQORD", &alvo, {},
                                    [&] { ctx.CHEQORD = e.chaveNova("CHEQORD", "CHEQORD", "GEN_CHEQORD"); }),
                       valor);
        });
        if (foraDaExecucao) e.recusa(naoIncorporadas(foraDaExecucao, "cheques e documentos de ordens de pagamento do arquivo não foram incorporados"));
    }
    e.gravaAnalise("CHEQUES");
}

// Phase 5: each generator at the highest number in use plus one (1 for an
// empty table). Generators stand outside transactions, so this follows the
// commit of the rows that use the numbers.
void geradores(Incorporacao& inc) {
    ContextoIncorporacao& ctx = inc.ctx;
    bd::Conexao& c = inc.conexao();
    auto proximo = [&](const char* sql) {
        const Valor v = inc.valorForaDasEtapas(sql);
        return v.nulo() ? int64_t{1} : v.comoInteiro();
    };
    ctx.ORDPG = proximo("SELECT MAX(COALESCE(ORDPG, 0))+1 AS ORDPG FROM ORDPAG");
    bd::avancaGerador(c, "GEN_ORDPAG", ctx.ORDPG);
    ctx.CHEQORD = proximo("SELECT MAX(COALESCE(CHEQORD, 0))+1 AS CHEQORD FROM CHEQORD");
    bd::avancaGerador(c, "GEN_CHEQORD", ctx.CHEQORD);
    ctx._ORDCRE = proximo("SELECT MAX(COALESCE(ORDCRE, 0))+1 AS ORDCRE FROM ORDCRE");
    bd::avancaGerador(c, "GEN_ORDCRE", ctx._ORDCRE);
}

} // namespace

void PAGAMENTO(Incorporacao& inc) {
    {
        Etapa e(inc, "PAGAMENTO", kGatilhosPagamento);
        inc.ctx.zeraContadores();
        parcelas(e);
        ordens(e);
        cheques(e);
        descontosDaOrdem(e);
        if (vinculosDaOrdem(e)) confirmaOrdens(e);
        e.commit();
    }
    geradores(inc);
}

} // namespace kimb::incorp
