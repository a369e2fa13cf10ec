// The source entity's commitments (and the items of every new one) in the
// consolidated database, in four phases over the file's commitments, each with
// its own rows, its own way of choosing the target allocation and its own
// summary row:
//   1 budget commitments of the period on allocations below 7000, charged to
//     the allocation matched to theirs;
//   2 carried-over commitments (account 3211...), of any date and only when
//     the run takes them, charged to the target's allocation of carried-over
//     payables of their processed state;
//   3 extra-budgetary commitments of the period (unit 99..., accounts other
//     than 32110... and 3237...), charged to the target's extra allocation of
//     the same account, created when missing;
//   4 the same of any date, of which only those of earlier years are taken.
// A new commitment gets the key after the highest in the database (keys are
// consecutive over the four phases) and keeps the source keys in EMPRESA_UG,
// PKEMP_UG and FICHA_UG, through which the later steps find it.
#include "common/Erro.h"
#include "common/Texto.h"
#include "data/Conexao.h"
#include "data/ErroBanco.h"
#include "exchange/Pacote.h"
#include "data/Gatilhos.h"
#include "incorporation/execucao/Contexto.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/carga/FichaExtra.h"
#include "incorporation/Incorpora.h"
#include "incorporation/Passos.h"
#include "incorporation/execucao/Traducoes.h"
#include "incorporation/execucao/Valores.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kimb::incorp {

namespace {

enum class Fase : uint8_t { Orcamentario, Restos, Extra, ExtraAPagar };

struct DefinicaoFase {
    Fase fase;
    const char* rotulo; // of the status line
    const char* titulo; // of the summary row
};

const DefinicaoFase kFases[] = {
    {Fase::Orcamentario, "Empenho Orçamentário", "EMPENHO ORÇAMENTÁRIO"},
    {Fase::Restos, "Empenho Restos à Pagar Processado/Não Processado", "EMPENHO DE RESTOS À PAGAR"},
    {Fase::Extra, "Empenho Extra", "EMPENHO EXTRA"},
    {Fase::ExtraAPagar, "Empenho Extra a Pagar", "EMPENHO EXTRA A PAGAR"},
};

// Budget allocations are numbered below the extra-budgetary ranges.
constexpr int64_t kLimiteOrcamentario = 7000;

using Posicao = std::optional<size_t>;

// The target entity's allocations, as the three ways of choosing a
// commitment's allocation read them; loaded again after an extra allocation
// is created.
class Alocacoes {
public:
    void carrega(Etapa& e) {
        e.carrega(rs_,
                  "SELECT FICHA, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, FONGRUPO, BALCO, RPROC, CODLO, EMPRESA_UG, "
                  "FICHA_UG FROM DESDIS WHERE EMPRESA = ?",
                  {Valor(e.ctx().EMPRESA)});
        restos_[0] = restos_[1] = std::nullopt;
        fBalco_ = rs_.campo("BALCO");
        fRproc_ = rs_.campo("RPROC");
        fCodlo_ = rs_.campo("CODLO");
    }
    // The allocation matched to the source allocation.
    Posicao daOrigem(const std::string& empresaUg, const Valor& fichaUg) {
        if (fichaUg.nulo() || !rs_.localiza({"EMPRESA_UG", "FICHA_UG"}, {Valor(empresaUg), fichaUg})) return {};
        return rs_.linhaAtual();
    }
    // The first allocation of carried-over payables (account 3211..., or
    // exactly `conta`) for processed (RPROC 'S') or unprocessed payables
    // (RPROC 'N' or none).
    Posicao restos(bool processado, std::string_view conta = {}) {
        if (conta.empty() && restos_[processado]) return *restos_[processado];
        Posicao achada;
        for (size_t i = 0; i < rs_.linhasArmazenadas() && !achada; ++i) {
            const Valor balco = rs_.valor(i, fBalco_), rproc = rs_.valor(i, fRproc_);
            const bool daConta = conta.empty() ? comecaCom(balco, "3211") : !balco.nulo() && balco.comoTexto() == conta;
            const bool doEstado = processado ? rproc.comoTexto() == "S" : rproc.nulo() || rproc.comoTexto() == "N";
            if (daConta && doEstado) achada = i;
        }
        if (conta.empty() && achada) restos_[processado] = achada;
        return achada;
    }
    // The first allocation of the account.
    Posicao daConta(const Valor& balco) {
        if (!rs_.localiza({"BALCO"}, {balco})) return {};
        return rs_.linhaAtual();
    }
    void poeNoContexto(ContextoIncorporacao& ctx, size_t i) const {
        ctx.FICHA = rs_.valor(i, rs_.campo("FICHA")).comoTexto();
        ctx._PODER = rs_.valor(i, rs_.campo("PODER")).comoTexto();
        ctx._ORGAO = rs_.valor(i, rs_.campo("ORGAO")).comoTexto();
        ctx._UNIDADE = rs_.valor(i, rs_.campo("UNIDADE")).comoTexto();
        ctx._VINGRUPO = rs_.valor(i, rs_.campo("VINGRUPO")).comoTexto();
        ctx._VINCODIGO = rs_.valor(i, rs_.campo("VINCODIGO")).comoTexto();
        ctx._FONGRUPO = rs_.valor(i, rs_.campo("FONGRUPO")).comoTexto();
    }
    // Units of the allocations of an account.
    std::unordered_set<std::string> unidadesDaConta(const Valor& balco) const {
        std::unordered_set<std::string> r;
        for (size_t i = 0; i < rs_.linhasArmazenadas(); ++i)
            if (rs_.valor(i, fBalco_) == balco && !rs_.valor(i, fCodlo_).nulo()) r.insert(rs_.valor(i, fCodlo_).comoTexto());
        return r;
    }

private:
    RecordSet rs_{"alocacoes"};
    Posicao restos_[2];
    int fBalco_ = -1, fRproc_ = -1, fCodlo_ = -1;
};

// The names an extra account carries in the target entity: its ledger row,
// its chart entry and the unit of its allocations. A new extra commitment on
// an account the target already has renames them after its source unit.
class NomesDaConta {
public:
    void carrega(Etapa& e) {
        const Valor empresa(e.ctx().EMPRESA);
        e.carrega(extra_, "SELECT EXTRA, BALCO, DESCRICAO FROM EXTRA WHERE EMPRESA = ?", {empresa});
        e.carrega(conta_, "SELECT BALCO, TITCO FROM CONPLA_KIMB WHERE EMPRESA = ?", {empresa});
        e.carrega(unidades_, "SELECT PODER, ORGAO, UNIDADE, CODLO, NOME FROM TABUNIDADE");
        unidadeDaConta_.clear();
    }
    void renomeia(Etapa& e, const Alocacoes& alocacoes, const Valor& balco, const std::string& nome) {
        if (extra_.localiza({"BALCO"}, {balco}))
            muda(e, extra_, "DESCRICAO", nome.substr(0, 80), "UPDATE EXTRA SET DESCRICAO = ? WHERE EXTRA = ?",
                 {extra_.valor("EXTRA")});
        if (conta_.localiza({"BALCO"}, {balco}))
            muda(e, conta_, "TITCO", nome.substr(0, 50), "UPDATE CONPLA_KIMB SET TITCO = ? WHERE EMPRESA = ? AND BALCO = ?",
                 {Valor(e.ctx().EMPRESA), balco});
        if (const Posicao u = unidade(alocacoes, balco)) {
            unidades_.irPara(*u);
            muda(e, unidades_, "NOME", nome.substr(0, 60),
                 "UPDATE TABUNIDADE SET NOME = ? WHERE PODER = ? AND ORGAO = ? AND UNIDADE = ?",
                 {unidades_.valor("PODER"), unidades_.valor("ORGAO"), unidades_.valor("UNIDADE")});
        }
    }

private:
    // The current row of `rs` gets `nome` in `campo` unless it holds it already.
    static void muda(Etapa& e, RecordSet& rs, const char* campo, const std::string& nome, const std::string& sql,
                     std::vector<Valor> chave) {
        if (rs.valor(campo).comoTexto() == nome) return;
        chave.insert(chave.begin(), Valor(nome));
        if (e.executaLinha(sql, chave)) rs.defineValor(campo, Valor(nome));
    }
    // The first unit, in the database's order, that an allocation of the account uses.
    Posicao unidade(const Alocacoes& alocacoes, const Valor& balco) {
        const std::string chave = balco.comoTexto();
        if (const auto it = unidadeDaConta_.find(chave); it != unidadeDaConta_.end()) return it->second;
        const auto codlos = alocacoes.unidadesDaConta(balco);
        Posicao achada;
        const int fCodlo = unidades_.campo("CODLO");
        for (size_t i = 0; i < unidades_.linhasArmazenadas() && !achada; ++i)
            if (codlos.count(unidades_.valor(i, fCodlo).comoTexto())) achada = i;
        if (achada) unidades_.irPara(*achada); // storage and visible order are the same here
        unidadeDaConta_.emplace(chave, achada);
        return achada;
    }

    RecordSet extra_{"extra"}, conta_{"conta"}, unidades_{"unidades"};
    std::unordered_map<std::string, Posicao> unidadeDaConta_;
};

class Empenhos {
public:
    Empenhos(Etapa& e, const RecordSet& despes, const RecordSet& itens)
        : e_(e), inc_(e.inc()), ctx_(e.ctx()), despes_(despes), itens_(itens) {
        // The commitments already incorporated into the target entity, by provenance.
        e_.carrega(alvo_,
                   "SELECT DESPES.PKEMP, DESPES.EMPRESA_UG, DESPES.PKEMP_UG, DESPES.FICHA_UG, DESPES.VADEM FROM DESPES "
                   "INNER JOIN DESDIS ON DESDIS.FICHA = DESPES.FICHA AND DESDIS.EMPRESA = ?",
                   {Valor(ctx_.EMPRESA)}, "EMPRESA_UG;PKEMP_UG;FICHA_UG");
        e_.carrega(itensAlvo_, "SELECT PKEMP_UG, ITEM FROM DESPESITEM WHERE EMPRESA_UG = ?", {Valor(ctx_.EMPRESA_UG)},
                   "PKEMP_UG;ITEM");
        const int iPkemp = itens_.campo("PKEMP");
        for (size_t i : linhasDaEntidade(itens_, ctx_, "EMPRESA"))
            if (!itens_.valor(i, iPkemp).nulo()) itensDoEmpenho_[itens_.valor(i, iPkemp).comoInteiro()].push_back(i);
        alocacoes_.carrega(e_);
        nomes_.carrega(e_);
        fornecedores_.carrega(e_);
        historicos_.carrega(e_, inc_.pacote().tabela("DESHIS"));
        fPkemp_ = despes_.campo("PKEMP");
        fFicha_ = despes_.campo("FICHA");
        fVadem_ = despes_.campo("VADEM");
        fPkempa_ = despes_.campo("PKEMPA");
        fDatae_ = despes_.campo("DATAE");
        fBalco_ = despes_.campo("BALCO");
        fCodlo_ = despes_.campo("CODLO");
    }

    void fase(const DefinicaoFase& f) {
        ctx_.zeraContadores();
        e_.status(f.rotulo);
        const Linhas linhas = linhasDaFase(f.fase);
        ctx_.qtdReg = static_cast<int64_t>(linhas.size());
        if (f.fase == Fase::Restos && !ctx_.INCORPORA_RESTOS) {
            // The carried-over commitments are not taken in this run: all read, none taken.
            e_.gravaAnalise(f.titulo, ctx_.qtdReg, 0, ctx_.qtdReg, Decimal{0, 4}, Decimal{0, 4});
            return;
        }
        ctx_.PKEMP_UG.clear();
        ctx_.FICHA_UG.clear();
        ctx_.FICHA.clear();
        ctx_._PODER.clear();
        ctx_._ORGAO.clear();
        ctx_._UNIDADE.clear();
        ctx_._VINGRUPO.clear();
        ctx_._VINCODIGO.clear();
        ctx_._FONGRUPO.clear();
        ctx_.CODIF = 0;
        e_.iniciaProgresso(linhas.size());
        for (size_t r : linhas) {
            // Extra commitments payable: only those of earlier years; the
            // year's own are the period's (phase 3).
            if (f.fase != Fase::ExtraAPagar || anoDe(r) < ctx_.MEXER) linha(r, f.fase);
            e_.avanca();
        }
        e_.terminaProgresso();
        e_.gravaAnalise(f.titulo);
    }

private:
    Linhas linhasDaFase(Fase f) const {
        const auto extra = [&](size_t i) {
            const Valor balco = despes_.valor(i, fBalco_);
            return comecaCom(despes_.valor(i, fCodlo_), "99") && !comecaCom(balco, "32110") && !comecaCom(balco, "3237");
        };
        switch (f) {
        case Fase::Orcamentario:
            return linhasDaEntidade(despes_, ctx_, "EMPRESA", "DATAE", [&](size_t i) {
                const Valor ficha = despes_.valor(i, fFicha_);
                return !ficha.nulo() && ficha.comoInteiro() < kLimiteOrcamentario;
            });
        case Fase::Restos:
            return linhasDaEntidade(despes_, ctx_, "EMPRESA", {}, [&](size_t i) { return comecaCom(despes_.valor(i, fBalco_), "3211"); });
        case Fase::Extra: return linhasDaEntidade(despes_, ctx_, "EMPRESA", "DATAE", extra);
        case Fase::ExtraAPagar: return linhasDaEntidade(despes_, ctx_, "EMPRESA", {}, extra);
        }
        return {};
    }

    int anoDe(size_t r) const {
        int ano = 0, mes = 0, dia = 0;
        despes_.valor(r, fDatae_).comoData().paraAMD(ano, mes, dia);
        return ano;
    }

    // The consolidated key of the commitment an annulment cancels (0 when it
    // names none); false (reported) when that commitment was not incorporated.
    bool anulado(size_t r, const Valor& fichaUg) {
        ctx_.PKEMPA = 0;
        const Valor pkempa = despes_.valor(r, fPkempa_);
        if (sinal(despes_.valor(r, fVadem_)) >= 0 || pkempa.nulo() || pkempa.comoInteiro() == 0) return true;
        const Valor alvo = inc_.Traz_PKEMP(e_, pkempa.comoTexto(), fichaUg.comoTexto());
        if (alvo.nulo()) {
            e_.recusa("Anulação " + despes_.valor(r, fPkemp_).comoTexto() + ": o empenho anulado " + pkempa.comoTexto() +
                      " (ficha " + fichaUg.comoTexto() + ") da entidade incorporada não foi incorporado.");
            return false;
        }
        ctx_.PKEMPA = alvo.comoInteiro();
        return true;
    }

    void linha(size_t r, Fase f) {
        const Valor pkemp = despes_.valor(r, fPkemp_), fichaUg = despes_.valor(r, fFicha_), vadem = despes_.valor(r, fVadem_);
        if (alvo_.procuraChave({Valor(ctx_.EMPRESA_UG), pkemp, fichaUg})) {
            if (sinal(alvo_.valor("VADEM")) != 0 || !anulado(r, fichaUg)) {
                ++ctx_.qtdRej;
                return;
            }
            const Valor chave = alvo_.valor("PKEMP");
            if (ctx_.PKEMPA != 0)
                reincorpora(e_, alvo_, "VADEM", vadem, "UPDATE DESPES SET PKEMPA = ?, VADEM = ?, ANULA = ? WHERE PKEMP = ?",
                            {Valor(ctx_.PKEMPA), vadem, despes_.valor(r, despes_.campo("ANULA")), chave});
            else
                reincorpora(e_, alvo_, "VADEM", vadem, "UPDATE DESPES SET VADEM = ? WHERE PKEMP = ?", {vadem, chave});
            return;
        }
        // A new commitment.
        ctx_.PKEMPA = 0;
        ctx_.PKEMP_UG = pkemp.comoTexto();
        ctx_.FICHA_UG = fichaUg.comoTexto();
        ctx_.CODIF = fornecedores_.codif(despes_.valor(r, despes_.campo("CODIF")));
        bool renomear = false;
        if (!alocacao(r, f, renomear) || !anulado(r, fichaUg)) {
            ++ctx_.qtdRej;
            return;
        }
        ctx_.HISTO = historicos_.histo(despes_.valor(r, despes_.campo("HISTO")));
        // A new key no other session can have taken (retried with a fresh
        // one if it did); a refused row's key is not handed to the next.
        if (!contaLinha(ctx_,
                        e_.copia(despes_, r, despes_.nome(), "DESPES", &alvo_, {},
                                 [this] { ctx_.PKEMP = e_.chaveNova("DESPES", "PKEMP", "GEN_DESPES"); }),
                        vadem))
            return;
        inc_.registraCompromisso(ctx_.PKEMP, ctx_.PKEMP_UG, ctx_.FICHA_UG);
        // The new row ends with the source's budget figure, whatever the
        // database made of it on insert.
        const Valor dotac = despes_.valor(r, despes_.campo("DOTAC"));
        e_.executa("UPDATE DESPES SET DOTAC = ? WHERE PKEMP = ? AND DOTAC IS DISTINCT FROM ?", {dotac, Valor(ctx_.PKEMP), dotac});
        if (renomear) nomes_.renomeia(e_, alocacoes_, despes_.valor(r, fBalco_), despes_.valor(r, despes_.campo("NOMECODLO")).comoTexto());
        itens(pkemp);
    }

    // The target allocation of a new commitment, into the context; false
    // (reported) when there is none. `renomear`: an extra account found, whose
    // names the commitment's source unit takes.
    bool alocacao(size_t r, Fase f, bool& renomear) {
        Posicao a;
        const Valor fichaUg = despes_.valor(r, fFicha_);
        switch (f) {
        case Fase::Orcamentario:
            a = alocacoes_.daOrigem(ctx_.EMPRESA_UG, fichaUg);
            break;
        case Fase::Restos: {
            const bool processado = aparar(despes_.valor(r, despes_.campo("PROCESSADO")).comoTexto()) == "S";
            a = alocacoes_.restos(processado);
            if (!a) {
                if (!criaFicha(r, "321101", utf8ParaWin1252(processado ? "RESTOS A PAGAR PROCESSADO" : "RESTOS A PAGAR NÃO PROCESSADO"),
                               processado ? "S" : "N"))
                    return false;
                a = alocacoes_.restos(processado, "321101");
            }
            break;
        }
        case Fase::Extra:
        case Fase::ExtraAPagar: {
            const Valor balco = despes_.valor(r, fBalco_);
            if (aparar(balco.comoTexto()).empty()) {
                e_.recusa("Empenho " + despes_.valor(r, fPkemp_).comoTexto() +
                          ": a ficha extra-orçamentária da entidade incorporada não tem conta.");
                return false;
            }
            a = alocacoes_.daConta(balco);
            renomear = a.has_value();
            if (!a) {
                if (!criaFicha(r, balco.comoTexto(), despes_.valor(r, despes_.campo("NOMECODLO")).comoTexto(), {})) return false;
                a = alocacoes_.daConta(balco);
            }
            break;
        }
        }
        if (!a) {
            e_.recusa(semFichaAlvo("Empenho", despes_.valor(r, fPkemp_), fichaUg));
            return false;
        }
        alocacoes_.poeNoContexto(ctx_, *a);
        return true;
    }

    // Creates the target's extra allocation of an account; false (reported)
    // when the creation was refused, leaving nothing of it.
    bool criaFicha(size_t r, const std::string& balco, const std::string& nome, const std::string& rproc) {
        try {
            CRIA_FICHA_EXTRA(e_, ctx_.EMPRESA, balco, nome, rproc);
        } catch (const bd::ErroBanco& x) {
            e_.recusada(x);
            return false;
        } catch (const kimb::Erro& x) {
            e_.recusa("Empenho " + despes_.valor(r, fPkemp_).comoTexto() + ". O seguinte erro ocorreu: " + x.what());
            return false;
        }
        alocacoes_.carrega(e_);
        nomes_.carrega(e_);
        return true;
    }

    // The items of a new commitment, each carrying its consolidated key.
    void itens(const Valor& pkemp) {
        const auto it = itensDoEmpenho_.find(pkemp.comoInteiro());
        if (it == itensDoEmpenho_.end()) return;
        const int fItem = itens_.campo("ITEM");
        for (size_t i : it->second) {
            if (itensAlvo_.procuraChave({pkemp, itens_.valor(i, fItem)})) continue;
            e_.copia(itens_, i, itens_.nome(), "DESPESITEM", &itensAlvo_);
        }
    }

    Etapa& e_;
    Incorporacao& inc_;
    ContextoIncorporacao& ctx_;
    const RecordSet& despes_;
    const RecordSet& itens_;
    RecordSet alvo_{"empenhos"}, itensAlvo_{"itens"};
    std::unordered_map<int64_t, Linhas> itensDoEmpenho_;
    Alocacoes alocacoes_;
    NomesDaConta nomes_;
    Fornecedores fornecedores_;
    Historicos historicos_;
    int fPkemp_, fFicha_, fVadem_, fPkempa_, fDatae_, fBalco_, fCodlo_;
};

} // namespace

void EMPENHO(Incorporacao& inc) {
    ContextoIncorporacao& ctx = inc.ctx;
    const RecordSet& despes = inc.pacote().tabela("DESPES");
    {
        Etapa e(inc, "EMPENHO");
        // The commitment keys this step adds are gone with it when it is undone.
        e.aoDesfazer([&inc] { inc.esqueceCompromissos(); });
        ctx.zeraContadores();
        if (despes.vazio()) {
            e.gravaAnalise("EMPENHO");
            e.commit();
            return;
        }
        Empenhos empenhos(e, despes, inc.pacote().tabela("DESPESITEM"));
        // New keys follow the highest in the database, over the four phases.
        ctx.PKEMP = e.valor("SELECT MAX(COALESCE(PKEMP, 0)) FROM DESPES").comoInteiro();
        ctx.HISTO = 0;
        for (const DefinicaoFase& f : kFases) empenhos.fase(f);
        e.commit();
    }
    // The keys were written by the step, not taken from the generator: move it
    // past them. (Generators stand outside transactions, so only after the
    // commit.)
    ctx.PKEMP = inc.valorForaDasEtapas("SELECT MAX(COALESCE(PKEMP, 0)) + 1 FROM DESPES").comoInteiro();
    bd::avancaGerador(inc.conexao(), "GEN_DESPES", ctx.PKEMP);
}

} // namespace kimb::incorp
