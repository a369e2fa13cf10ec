// The payment apportionment of the period (RATEIO_PAGAMENTO), rebuilt over
// the whole consolidated database: every confirmed order paid in the period
// broken down into the part of each of its documents that pays each of its
// sub-commitments, one row per discount withheld on a sub-commitment, and one
// row per credit order returned through a commitment. Then the cash account of
// the discount rows is carried to the discount documents, the revenue entries
// and the credit orders of the orders; when revenue or credit orders moved,
// the period's deposits are balanced against its revenue again, as the
// credit-order step does just before.
//
// The breakdown is sequential: the order's documents, by their number, are
// consumed one after the other against the sub-commitments' net amounts (in
// commitment and sub-commitment order); a document larger than what a
// sub-commitment still needs is split and its rest goes to the next one.
// Amounts are exact decimals; nothing is rounded.
//
// One unit of work. Before anything of the period is touched, the cash
// accounts are checked: when an entity with discounts has none, the step says
// so and leaves the period's apportionment as it was. Otherwise the period's
// rows are deleted and rebuilt in the same transaction. The orders, the links
// of sub-commitments to orders and the documents are read once; the
// annulments, the discounts and the accounts the breakdown looks up are read
// once too and answered from memory. The rows of one order stand or fall
// together: when the database refuses one, the order's rows are undone, the
// refusal is reported and counted, and the next order goes on.
#include "common/Interacao.h"
#include "common/Texto.h"
#include "data/Comando.h"
#include "data/Transacao.h"
#include "incorporation/execucao/Contexto.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/Incorpora.h"
#include "incorporation/etapas/OrdensCredito.h"
#include "incorporation/Passos.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace kimb::incorp {

namespace {

const char* const kInsere =
    "INSERT INTO RATEIO_PAGAMENTO (ID, ORDPG, ITEM, PKEMP, NEMPG, NUMSUB, DESCO, ANULA, CONTA, CHEQN, VALOR, DTLAN, "
    "EMPRESA, ORDPGSEQ, TIPODOCFINAN, CHEQORDR, FICHAREC) VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The orders linked to a sub-commitment that the breakdown reads: those paid
// in the period.
const char* const kOrdensDoPeriodo = "SELECT ORDPG FROM ORDPAG WHERE CAST(DTPAG AS DATE)>=? AND CAST(DTPAG AS DATE)<=?";

// Text columns are compared as the database compares them: trailing blanks
// do not count.
std::string semBrancosAFinal(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool emBranco(const std::string& s) { return aparar(s).empty(); }

// A text value for a text column: a blank text is written as NULL.
Valor texto(const std::string& s) { return emBranco(s) ? Valor() : Valor(s); }

struct Ordem {
    int64_t ordpg = 0;
    Valor ordpgseq;
    Data dtpag;
    Decimal anula;
};

struct Parcela {
    Valor pkemp, nempg, numsub, empresa;
    std::string vingrupo, vincodigo;
    Decimal vadem, desco, anula;
};

struct Documento {
    Valor cheqord, tipo, dtlan;
    std::string conta, cheqn;
    Decimal valor;
};

struct Anulacao {
    Valor datae;
    Decimal valor;
};

struct Desconto {
    Valor ficha;
    Decimal valor;
};

using ChaveParcela = std::pair<int64_t, int64_t>; // PKEMP, NUMSUB

class Rateio {
public:
    explicit Rateio(Etapa& e) : e_(e), ctx_(e.ctx()) {}

    // True when the deposits were balanced again (credit orders may have
    // been written).
    bool executa() {
        e_.status("Rateio de Pagamento");
        tipoPadrao_ = e_.valor("SELECT first 1 CODIGO FROM tipo_doc_financeiro where REGPADRAO = 'S' ");
        // Orders without value lose their confirmation, in the whole database.
        e_.executa("UPDATE ORDPAG SET COMP='N' WHERE VALOR IS NULL AND COMP='S' ");
        baixa_ = e_.valor("select baixa from cadcli").comoTexto();
        if (baixa_ != "C" && faltaContaCaixa()) {
            e_.statusFim();
            return false;
        }
        caixaGeral_ = primeiraCaixa();
        carrega();
        // The period's apportionment is replaced, whatever wrote it.
        e_.executa("DELETE FROM RATEIO_PAGAMENTO WHERE DTLAN>=? AND DTLAN<=?", periodo());
        e_.iniciaProgresso(ordens_.size());
        for (const Ordem& o : ordens_) {
            rateiaOrdem(o);
            e_.avanca();
        }
        devolucoes();
        e_.terminaProgresso();
        const bool moveu = propagaContas();
        // Revenue entries and credit orders moved to the cash account leave
        // the days and accounts the credit-order step had just balanced
        // unbalanced: they are balanced again, so that the run ends with
        // deposits equal to revenue and a second run has nothing to add.
        if (moveu) equilibraDepositos(e_);
        e_.statusFim();
        return moveu;
    }

private:
    // The period's first and last day. Timestamps (payment, document and
    // credit-order dates) are in it by their day, whatever the hour.
    std::vector<Valor> periodo() const { return {Valor(ctx_.DATAINICIAL), Valor(ctx_.DATAFINAL)}; }

    // --- the cash-account check ----------------------------------------------------
    // Entities with discounts but no cash account (3111...): a warning names
    // them and the step stops before it changes the apportionment. First the
    // commitments' discounts, then the sub-commitments'.
    bool faltaContaCaixa() {
        static const char* const kCaption = "RATEIO CANCELADO!!!";
        std::string codigos = entidades(
            "SELECT DISTINCT DESDIS.EMPRESA FROM DESDIS   INNER JOIN DESPES ON DESPES.FICHA=DESDIS.FICHA WHERE DESDIS.EMPRESA "
            "NOT IN (SELECT DISTINCT EMPRESA FROM DESCON WHERE DESCON.BALCO LIKE '3111%' ) AND DESPES.DESCO>0  ");
        if (!codigos.empty()) {
            e_.inc().io().mensagem(TipoMensagem::Aviso, kCaption,
                                   "Devido a descontos de alguns empenhos! É necessário criar uma conta caixa para as entidades de código (" +
                                       codigos + ")!");
            return true;
        }
        codigos = entidades(
            "SELECT DISTINCT DESDIS.EMPRESA FROM DESDIS   INNER JOIN DESPES ON DESPES.FICHA=DESDIS.FICHA  INNER JOIN DESSUB ON "
            "DESSUB.PKEMP=DESPES.PKEMP WHERE DESDIS.EMPRESA NOT IN (SELECT DISTINCT EMPRESA FROM DESCON WHERE DESCON.BALCO LIKE "
            "'3111%' ) AND DESSUB.DESCO>0");
        if (!codigos.empty()) {
            e_.inc().io().mensagem(TipoMensagem::Aviso, kCaption,
                                   "Devido a descontos de alguns Empenhos! É necessário criar uma conta caixa para as entidades de código (" +
                                       codigos + ")!");
            return true;
        }
        return false;
    }

    std::string entidades(const std::string& sql) {
        bd::Comando& c = e_.comando(sql);
        c.abre();
        std::string r;
        while (c.proxima()) r += (r.empty() ? "" : ",") + c.valor(0).comoTexto();
        return r;
    }

    // The general cash account: the first cash account by application codes
    // (and account number, so that the choice does not depend on the
    // database's order).
    std::string primeiraCaixa() {
        bd::Comando& c = e_.comando("SELECT VINGRUPO,VINCODIGO,CONTA FROM DESCON WHERE BALCO LIKE '3111%' ORDER BY VINGRUPO,VINCODIGO,CONTA");
        c.abre();
        std::string r;
        if (c.proxima()) {
            r = c.texto(2);
            c.fechaCursor();
        }
        return r;
    }

    // --- what the breakdown reads, once --------------------------------------------
    void carrega() {
        const std::vector<Valor> p = periodo();
        // The confirmed orders paid in the period, by number: the general
        // cash account changes from order to order, so the order of the
        // visit must be the same on every run.
        {
            bd::Comando& c = e_.comando("SELECT ORDPG, ORDPGSEQ, DTPAG, ANULA FROM ORDPAG WHERE COMP='S' AND CAST(DTPAG AS DATE)>=? AND "
                                        "CAST(DTPAG AS DATE)<=? ORDER BY ORDPG");
            c.abre(p);
            while (c.proxima()) ordens_.push_back({c.valor(0).comoInteiro(), c.valor(1), c.valor(2).comoData(), c.decimal(3)});
        }
        // The sub-commitments the orders pay, by order, commitment and sub-commitment.
        {
            bd::Comando& c = e_.comando(
                std::string("SELECT SUBORD.ORDPG, SUBORD.PKEMP, VD.NEMPG, SUBORD.NUMSUB, VS.DESCO, VS.ANULA, VS.VADEM, VD.VINGRUPO, "
                            "VD.VINCODIGO, DESDIS.EMPRESA FROM SUBORD INNER JOIN DESSUB VS ON VS.PKEMP = SUBORD.PKEMP AND VS.NUMSUB = "
                            "SUBORD.NUMSUB INNER JOIN DESPES VD ON VD.PKEMP = VS.PKEMP INNER JOIN DESDIS ON DESDIS.FICHA = VD.FICHA "
                            "WHERE SUBORD.ORDPG IN (") +
                kOrdensDoPeriodo + ") ORDER BY SUBORD.ORDPG, SUBORD.PKEMP, SUBORD.NUMSUB");
            c.abre(p);
            while (c.proxima()) {
                Parcela s;
                s.pkemp = c.valor(1);
                s.nempg = c.valor(2);
                s.numsub = c.valor(3);
                s.desco = c.decimal(4);
                s.anula = c.decimal(5);
                s.vadem = c.decimal(6);
                s.vingrupo = semBrancosAFinal(c.texto(7));
                s.vincodigo = semBrancosAFinal(c.texto(8));
                s.empresa = c.valor(9);
                parcelas_[c.valor(0).comoInteiro()].push_back(std::move(s));
            }
        }
        // The confirmed, non-zero documents of the period, discount documents
        // left out, by order and number.
        {
            bd::Comando& c = e_.comando(
                "select ORDPG, CHEQORD, CONTA, CHEQN, DTLAN, VALOR, TIPODOCFINAN from CHEQORD WHERE CAST(DTLAN AS DATE)>=? AND "
                "CAST(DTLAN AS DATE)<=? AND VALOR<>0 AND COMP='S' AND ((UPPER(CHEQN)<>'DESCON') or CHEQN IS NULL) ORDER BY ORDPG, "
                "CHEQORD");
            c.abre(p);
            while (c.proxima())
                documentos_[c.valor(0).comoInteiro()].push_back({c.valor(1), c.valor(6), c.valor(4), c.texto(2), c.texto(3), c.decimal(5)});
        }
        // The annulments of the sub-commitments that the orders pay.
        const std::string compromissos =
            std::string("PKEMP IN (SELECT SUBORD.PKEMP FROM SUBORD WHERE SUBORD.ORDPG IN (") + kOrdensDoPeriodo + "))";
        {
            bd::Comando& c = e_.comando("SELECT PKEMP, NUMSUBA, DATAE, VADEM FROM DESSUB WHERE NUMSUBA IS NOT NULL AND " + compromissos);
            c.abre(p);
            while (c.proxima()) anulacoes_[{c.valor(0).comoInteiro(), c.valor(1).comoInteiro()}].push_back({c.valor(2), c.decimal(3)});
        }
        // Their discounts.
        {
            bd::Comando& c = e_.comando("SELECT PKEMP, NUMSUB, FICHA, VALOR FROM DESCSUB WHERE " + compromissos + " ORDER BY PKEMP, NUMSUB, FICHA");
            c.abre(p);
            while (c.proxima()) descontos_[{c.valor(0).comoInteiro(), c.valor(1).comoInteiro()}].push_back({c.valor(2), c.decimal(3)});
        }
        // The accounts: per entity its first open cash account (3111...), by
        // application group, by group and code, and its first open account
        // of any kind; the first by account number.
        {
            bd::Comando& c = e_.comando("SELECT EMPRESA, CONTA, BALCO, VINGRUPO, VINCODIGO FROM DESCON WHERE DATA_ENCERRA IS NULL "
                                        "AND EMPRESA IS NOT NULL ORDER BY CONTA");
            c.abre();
            while (c.proxima()) {
                const int64_t emp = c.valor(0).comoInteiro();
                const std::string conta = c.texto(1);
                contasDaEntidade_.try_emplace(emp, conta);
                if (c.texto(2).compare(0, 4, "3111") != 0) continue;
                const std::string grupo = semBrancosAFinal(c.texto(3)), codigo = semBrancosAFinal(c.texto(4));
                caixas_.try_emplace({emp, 0, std::string(), std::string()}, conta);
                caixas_.try_emplace({emp, 1, grupo, std::string()}, conta);
                caixas_.try_emplace({emp, 2, grupo, codigo}, conta);
            }
        }
    }

    // --- look-ups ------------------------------------------------------------------
    // The annulled amount of a sub-commitment up to the payment date, positive.
    Decimal anulado(const Parcela& s, const Data& dtpag) const {
        Decimal soma{0, 0};
        auto it = anulacoes_.find({s.pkemp.comoInteiro(), s.numsub.comoInteiro()});
        if (it == anulacoes_.end()) return soma;
        for (const Anulacao& a : it->second)
            if (!a.datae.nulo() && a.datae.comoData() <= dtpag) soma += a.valor;
        return -soma;
    }

    // The cash account of an entity (when `grupo` is given, of that
    // application group; when `codigo` is given too, of that code).
    std::optional<std::string> caixa(const Valor& empresa, const std::string* grupo = nullptr, const std::string* codigo = nullptr) const {
        if (empresa.nulo()) return std::nullopt;
        const int nivel = codigo ? 2 : grupo ? 1 : 0;
        auto it = caixas_.find({empresa.comoInteiro(), nivel, grupo ? *grupo : std::string(), codigo ? *codigo : std::string()});
        if (it == caixas_.end()) return std::nullopt;
        return it->second;
    }

    // The account of a commitment's entity, for a row without one: its open
    // cash account, else any open account of it.
    std::string contaDaEntidade(const Valor& empresa) const {
        if (auto c = caixa(empresa)) return *c;
        if (empresa.nulo()) return {};
        auto it = contasDaEntidade_.find(empresa.comoInteiro());
        return it == contasDaEntidade_.end() ? std::string() : it->second;
    }

    Valor tipoDoc(const Documento* d) const { return d && !d->tipo.nulo() ? d->tipo : tipoPadrao_; }

    // --- one order -------------------------------------------------------------------
    void rateiaOrdem(const Ordem& o) {
        static const std::vector<Parcela> kNenhuma;
        static const std::vector<Documento> kNenhum;
        auto ip = parcelas_.find(o.ordpg);
        auto id = documentos_.find(o.ordpg);
        const std::vector<Parcela>& parcelas = ip == parcelas_.end() ? kNenhuma : ip->second;
        const std::vector<Documento>& docs = id == documentos_.end() ? kNenhum : id->second;
        const Decimal zero{0, 0};

        std::vector<std::vector<Valor>> linhas;
        int64_t item = 1;
        size_t k = 0; // the current document
        Decimal vacheq = docs.empty() ? zero : docs[0].valor;
        const std::string primeiraConta = docs.empty() ? std::string() : docs[0].conta;
        auto atual = [&] { return k < docs.size(); };
        auto proximo = [&] {
            ++k;
            vacheq = atual() ? docs[k].valor : zero;
        };
        // Past the last document the cursor stays on it: the discount rows
        // take its date and number.
        auto ultimo = [&]() -> const Documento* { return docs.empty() ? nullptr : &docs[k < docs.size() ? k : docs.size() - 1]; };

        for (const Parcela& s : parcelas) {
            const Decimal anula = o.anula.sinal() != 0 && s.anula.sinal() != 0 ? anulado(s, o.dtpag) : zero;
            Decimal vaemp = s.vadem - (s.desco + anula);
            auto paga = [&](const Decimal& valor) {
                const Documento& d = docs[k];
                linhas.push_back({Valor(o.ordpg), Valor(item), s.pkemp, s.nempg, s.numsub, Valor(s.desco), Valor(anula),
                                  texto(emBranco(d.conta) ? contaDaEntidade(s.empresa) : d.conta), texto(d.cheqn), Valor(valor),
                                  d.dtlan.nulo() ? Valor() : Valor(d.dtlan.comoData()), s.empresa, o.ordpgseq, tipoDoc(&d), d.cheqord,
                                  Valor()});
            };
            if (vaemp.sinal() >= 0) {
                while (vacheq <= vaemp && atual()) {
                    if (vacheq.sinal() != 0) paga(vacheq);
                    vaemp -= vacheq;
                    proximo();
                }
                if (vacheq > vaemp && atual()) {
                    if (vaemp.sinal() != 0) paga(vaemp);
                    vacheq -= vaemp;
                }
            } else {
                while (vacheq > vaemp && atual()) {
                    if (vacheq.sinal() != 0) paga(vacheq);
                    vaemp -= vacheq;
                    proximo();
                }
                if (vacheq <= vaemp && atual()) {
                    if (vaemp.sinal() != 0) paga(vaemp);
                    vacheq -= vaemp;
                }
            }
            if (s.desco.sinal() != 0) descontos(o, s, item, primeiraConta, ultimo(), linhas);
            ++item;
        }
        grava(linhas);
    }

    // The discount rows of sub-commitment `s`, on the cash account of its
    // entity (of its application group and code when it has one), or the
    // general one; with BAIXA 'C', the account of the order's first document.
    void descontos(const Ordem& o, const Parcela& s, int64_t& item, const std::string& primeiraConta, const Documento* doc,
                   std::vector<std::vector<Valor>>& linhas) {
        std::string conta;
        if (auto c = caixa(s.empresa)) {
            conta = *c;
            // The last entity account found is the fallback of the entities
            // without one that come later.
            caixaGeral_ = *c;
        } else {
            conta = caixaGeral_;
        }
        if (auto c = caixa(s.empresa, &s.vingrupo)) {
            conta = *c;
            if (auto c2 = caixa(s.empresa, &s.vingrupo, &s.vincodigo)) conta = *c2;
        }
        if (baixa_ == "C") conta = primeiraConta;
        if (emBranco(conta)) conta = contaDaEntidade(s.empresa);
        auto it = descontos_.find({s.pkemp.comoInteiro(), s.numsub.comoInteiro()});
        if (it == descontos_.end()) return;
        Data dtlan = o.dtpag;
        if (doc && !doc->dtlan.nulo()) dtlan = doc->dtlan.comoData();
        for (const Desconto& d : it->second) {
            linhas.push_back({Valor(o.ordpg), Valor(item), s.pkemp, s.nempg, s.numsub, Valor(d.valor), Valor(Decimal{0, 0}), texto(conta),
                              Valor("DESCONTO"), Valor(d.valor), Valor(dtlan), s.empresa, o.ordpgseq, tipoDoc(doc),
                              doc ? doc->cheqord : Valor(), d.ficha});
            ++item;
        }
    }

    // The rows of one order: all of them or, when the database refuses one,
    // none (the refusal reported and counted).
    void grava(const std::vector<std::vector<Valor>>& linhas) {
        if (linhas.empty()) return;
        std::optional<bd::Savepoint> sp;
        if (linhas.size() > 1) sp.emplace(e_.tra());
        for (const auto& l : linhas)
            if (!e_.executaLinha(kInsere, l)) return; // the savepoint takes the order's rows back
        if (sp) sp->libera();
    }

    // --- credit orders returned through a commitment ----------------------------------
    // Rows of no order and no document: the default document type.
    void devolucoes() {
        bd::Comando& c = e_.comando(
            "SELECT DESPES.PKEMP,DESPES.NEMPG,ORDCRE.CONTA,ORDCRE.VALOR,ORDCRE.DTLAN, DESCON.EMPRESA FROM DESPES INNER JOIN ORDCRE ON "
            "ORDCRE.ORDCRE=DESPES.ORDCRE INNER JOIN DESCON ON DESCON.CONTA=ORDCRE.CONTA WHERE DESPES.ORDCRE IS NOT NULL AND "
            "ORDCRE.DTLAN IS NOT NULL AND CAST(ORDCRE.DTLAN AS DATE)>=? AND CAST(ORDCRE.DTLAN AS DATE)<=? ORDER BY ORDCRE.ORDCRE, "
            "DESPES.PKEMP");
        std::vector<std::vector<Valor>> linhas;
        c.abre(periodo());
        while (c.proxima()) {
            const Decimal valor = c.decimal(3);
            if (valor.sinal() == 0) continue;
            linhas.push_back({Valor(0), Valor(0), c.valor(0), c.valor(1), Valor(0), Valor(Decimal{0, 0}), Valor(Decimal{0, 0}),
                              texto(c.texto(2)), Valor("DEVOLVE"), Valor(-valor), Valor(c.valor(4).comoData()), c.valor(5), Valor(0),
                              tipoPadrao_, Valor(), Valor()});
        }
        for (const auto& l : linhas) e_.executaLinha(kInsere, l);
    }

    // --- the cash account of the discount rows carried over ----------------------------
    // True when revenue entries or credit orders took it.
    bool propagaContas() {
        const std::vector<Valor> p = periodo();
        // The account of the first discount row of each order and of each
        // sub-commitment (in the order the rows were numbered), read once:
        // looked up in the database for every candidate row, the
        // apportionment (no index on ORDPG nor on PKEMP, NUMSUB) would be
        // read whole twice per row. A first row without account moves nothing.
        std::map<int64_t, Valor> daOrdem;
        std::map<std::pair<int64_t, int64_t>, Valor> daParcela;
        {
            bd::Comando q(e_.tra(), "SELECT ORDPG, PKEMP, NUMSUB, CONTA FROM RATEIO_PAGAMENTO WHERE CHEQN='DESCONTO' ORDER BY ID");
            q.abre();
            while (q.proxima()) {
                if (!q.nulo(0)) daOrdem.try_emplace(q.inteiro(0), q.valor(3));
                if (!q.nulo(1) && !q.nulo(2)) daParcela.try_emplace({q.inteiro(1), q.inteiro(2)}, q.valor(3));
            }
        }
        // Each candidate row (its account, then the `nChave` columns of its
        // key) whose account differs takes the new one by its key.
        auto move = [&](const std::string& selecao, const std::string& atualiza, size_t nChave, auto conta) {
            int64_t movidas = 0;
            std::vector<std::pair<Valor, std::vector<Valor>>> mudar;
            bd::Comando q(e_.tra(), selecao);
            q.abre(p);
            while (q.proxima()) {
                const Valor* nova = conta(q);
                if (!nova || nova->nulo()) continue;
                const Valor atual = q.valor(0);
                if (!atual.nulo() && atual.comoTexto() == nova->comoTexto()) continue;
                std::vector<Valor> chave;
                for (size_t k = 1; k <= nChave; ++k) chave.push_back(q.valor(k));
                mudar.push_back({*nova, std::move(chave)});
            }
            for (auto& [nova, chave] : mudar) {
                std::vector<Valor> params{nova};
                params.insert(params.end(), chave.begin(), chave.end());
                movidas += e_.executa(atualiza, params);
            }
            return movidas;
        };
        auto porOrdem = [&](size_t coluna) {
            return [&, coluna](const bd::Comando& q) -> const Valor* {
                if (q.nulo(coluna)) return nullptr;
                const auto it = daOrdem.find(q.inteiro(coluna));
                return it == daOrdem.end() ? nullptr : &it->second;
            };
        };
        // Discount documents take the account of their order's discount rows.
        move("SELECT CONTA, ORDPG, CHEQORD FROM CHEQORD WHERE CHEQN='DESCON' AND CAST(DTLAN AS DATE)>=? AND "
             "CAST(DTLAN AS DATE)<=?",
             "UPDATE CHEQORD SET CONTA=? WHERE ORDPG=? AND CHEQORD=?", 2, porOrdem(1));
        // Revenue entries born of a withheld discount, likewise.
        int64_t movidas = move(
            "SELECT CONTA, NLANC, PKEMP, NUMSUB FROM RECEIT WHERE CAST(DTLAN AS DATE)>=? AND CAST(DTLAN AS DATE)<=? AND "
            "PKEMP IS NOT NULL",
            "UPDATE RECEIT SET CONTA=? WHERE NLANC=?", 1, [&](const bd::Comando& q) -> const Valor* {
                if (q.nulo(2) || q.nulo(3)) return nullptr;
                const auto it = daParcela.find({q.inteiro(2), q.inteiro(3)});
                return it == daParcela.end() ? nullptr : &it->second;
            });
        // The credit orders of an order, likewise.
        movidas += move("SELECT CONTA, ORDCRE, ORDPG FROM ORDCRE WHERE ORDPG IS NOT NULL AND CAST(DTLAN AS DATE)>=? AND "
                        "CAST(DTLAN AS DATE)<=?",
                        "UPDATE ORDCRE SET CONTA=? WHERE ORDCRE=?", 1, porOrdem(2));
        return movidas > 0;
    }

    Etapa& e_;
    ContextoIncorporacao& ctx_;
    Valor tipoPadrao_;
    std::string baixa_;
    std::string caixaGeral_;
    std::vector<Ordem> ordens_;
    std::map<int64_t, std::vector<Parcela>> parcelas_;
    std::map<int64_t, std::vector<Documento>> documentos_;
    std::map<ChaveParcela, std::vector<Anulacao>> anulacoes_;
    std::map<ChaveParcela, std::vector<Desconto>> descontos_;
    // (entity, level, group, code): the first open cash account of the
    // entity (level 0), of its application group (1), of group and code (2).
    std::map<std::tuple<int64_t, int, std::string, std::string>, std::string> caixas_;
    std::map<int64_t, std::string> contasDaEntidade_;
};

} // namespace

void RATEIO_PAGAMENTO(Incorporacao& inc) {
    bool equilibrou = false;
    {
        Etapa e(inc, "RATEIO_PAGAMENTO");
        equilibrou = Rateio(e).executa();
        e.commit();
    }
    if (equilibrou) geradorOrdensCredito(inc);
}

} // namespace kimb::incorp
