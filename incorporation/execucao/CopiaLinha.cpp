/*
 * Decides what value each destination field of a copied row receives, and writes the row to a
 * database table or an in-memory set. regraDe searches a static rule table keyed by source name.
 * Correspondencia resolves those rules once for a source and a destination column list, and monta
 * then applies them to one row using the incorporation context. InsercaoTabela turns the assigned
 * values into an INSERT prepared once per assigned-column mask. copiaParaConjunto and copia_dados
 * append to RecordSets instead, converting each value to the destination field's type.
 */
#include "CopiaLinha.h"

#include "common/Erro.h"
#include "common/Texto.h"
#include "data/Comando.h"
#include "data/Indice.h"
#include "data/Transacao.h"
#include "exchange/Definicoes.h"
#include "incorporation/execucao/Contexto.h"
#include "incorporation/execucao/Valores.h"

namespace kimb::incorp {

namespace {

using A = Acao;
using V = Var;

// Shorthand for the rule table below. The field name is kept as a string_view, so it refers to the
// literal it is given.
RegraCampo r(std::string_view campo, Acao a, Var v = Var::Nenhuma) { return RegraCampo{campo, a, v}; }

// Source tables without a rule (reference tables, decrees) have every
// corresponding field copied. The extra-revenue matching set too, except when
// one of its rows becomes a new allocation of the database: a row that came
// from the file carries the source entity's code, and the new allocation
// belongs to the target entity and records the source in EMPRESA_UG.
const std::vector<RegraFonte> kRegras = {
    {"DESHISMOD", Quando::Sempre, {r("MODAL", A::Var, V::MODAL)}},
    {"DESHIS", Quando::Sempre, {r("HISTO", A::Var, V::HISTO), r("MODAL", A::VarOuCopia, V::MODAL)}},
    {"TABUNIDADE", Quando::Sempre, {r("CODLO", A::NaoAtribui)}},
    {"DESCON", Quando::Sempre,
     {r("EMPRESA", A::Var, V::EMPRESA), r("TRAVA_CONCILIA", A::Nulo), r("TRAVA_CONC_USUARIO", A::Nulo)}},
    {"CONPLA_KIMB", Quando::Sempre, {r("EMPRESA", A::Var, V::EMPRESA)}},
    {"DESFOR", Quando::Sempre,
     {r("CODIF", A::VarOuCopia, V::CODIF), r("CODIF_UG", A::Var, V::CODIF_UG), r("EMPRESA_UG", A::Var, V::EMPRESA_UG)}},
    {"TABEMPRESA", Quando::Sempre, {r("EMPRESA", A::Var, V::EMPRESA), r("EMPRESA_UG", A::Var, V::EMPRESA_UG)}},
    {"DESDIS", Quando::Sempre, {r("FICHA", A::Nulo), r("FICHA_UG", A::Var, V::FICHA_UG), r("RELACIONADO", A::TextoN)}},
    {"RECDIS", Quando::Sempre, {r("FICHA", A::Nulo), r("FICHA_UG", A::Var, V::FICHA_UG), r("RELACIONADO", A::TextoN)}},
    {"cdsDesDisIncorpora", Quando::Sempre,
     {r("CODLO", A::NaoAtribui), r("CFPRO", A::NaoAtribui), r("SATUA", A::NaoAtribui), r("CATEC", A::NaoAtribui),
      r("EMAED", A::NaoAtribui), r("SALDO_RESERVA", A::NaoAtribui)}},
    {"cdsDesDisIncorpora", Quando::ParaBase,
     {r("FICHA", A::Var, V::FICHA), r("EMPRESA", A::Var, V::EMPRESA), r("EMPRESA_UG", A::Var, V::EMPRESA_UG),
      r("FICHA_EXTRA", A::Nulo)}},
    {"cdsRecDisIncorpora", Quando::ParaBase,
     {r("TOTLA", A::NaoAtribui), r("DIFOA", A::NaoAtribui), r("FICHA", A::Var, V::FICHA), r("EMPRESA", A::Var, V::EMPRESA),
      r("EMPRESA_UG", A::Var, V::EMPRESA_UG), r("FICHA_EXTRA", A::Nulo)}},
    {"cdsRecDisIncorporaEX", Quando::ParaBase, {r("EMPRESA", A::Var, V::EMPRESA), r("EMPRESA_UG", A::Var, V::EMPRESA_UG)}},
    {"RECEIT", Quando::Sempre,
     {r("ORDCRE", A::NaoAtribui), r("NLANC", A::Var, V::RECEIT), r("FICHA", A::Var, V::FICHA),
      r("PKEMP", A::VarOuNaoAtribui, V::PKEMP), r("CODIF", A::VarOuCopia, V::CODIF), r("FICHA_UG", A::Var, V::FICHA_UG),
      r("EMPRESA_UG", A::Var, V::EMPRESA_UG), r("NLANC_UG", A::Var, V::NLANC_UG)}},
    {"RESERVA", Quando::Sempre,
     {r("RESERVA", A::Zero), r("FICHA", A::Var, V::FICHA), r("FICHA_UG", A::Var, V::FICHA_UG),
      r("EMPRESA_UG", A::Var, V::EMPRESA_UG), r("RESERVA_UG", A::Var, V::NLANC_UG)}},
    {"DESPES", Quando::Sempre,
     {r("CATEC", A::NaoAtribui), r("VALOR", A::NaoAtribui), r("DTPAG", A::NaoAtribui), r("VAPAG", A::NaoAtribui),
      r("FICHA", A::Var, V::FICHA), r("NEMPG", A::Zero), r("EMAED", A::Zero), r("SUBEMPENHADO", A::Zero),
      r("PKEMP", A::Var, V::PKEMP), r("PKEMPA", A::VarOuNulo, V::PKEMPA), r("HISTO", A::VarOuCopia, V::HISTO),
      r("CODIF", A::VarOuCopia, V::CODIF), r("PODER", A::Var, V::_PODER), r("ORGAO", A::Var, V::_ORGAO),
      r("UNIDADE", A::Var, V::_UNIDADE), r("VINGRUPO", A::Var, V::_VINGRUPO), r("VINCODIGO", A::Var, V::_VINCODIGO),
      r("FONGRUPO", A::Var, V::_FONGRUPO), r("EMPRESA_UG", A::Var, V::EMPRESA_UG), r("FICHA_UG", A::Var, V::FICHA_UG),
      r("PKEMP_UG", A::Var, V::PKEMP_UG)}},
    {"DESPESITEM", Quando::Sempre,
     {r("PKEMP", A::PkempDoItem), r("PKEMP_UG", A::Var, V::PKEMP_UG), r("EMPRESA_UG", A::Var, V::EMPRESA_UG)}},
    {"DESPESAD", Quando::Sempre,
     {r("PKEMP", A::Var, V::PKEMP), r("PKEMP_UG", A::Var, V::PKEMP_UG), r("EMPRESA_UG", A::Var, V::EMPRESA_UG)}},
    {"DESPESADDOC", Quando::Sempre,
     {r("PKEMP", A::Var, V::PKEMP), r("PKEMP_UG", A::Var, V::PKEMP_UG), r("EMPRESA_UG", A::Var, V::EMPRESA_UG)}},
    {"DESPESADDOC_TEMP", Quando::Sempre,
     {r("PKEMP", A::Var, V::PKEMP), r("PKEMP_UG", A::Var, V::PKEMP_UG), r("EMPRESA_UG", A::Var, V::EMPRESA_UG)}},
    {"VIEWLIQ", Quando::Sempre,
     {r("VALOR", A::NaoAtribui), r("EMAED", A::NaoAtribui), r("SATUA", A::NaoAtribui), r("SUBEMPENHADO", A::NaoAtribui),
      r("PKEMP", A::Var, V::PKEMP), r("PKEMP_UG", A::Var, V::PKEMP_UG), r("EMPRESA_UG", A::Var, V::EMPRESA_UG),
      r("ANULA", A::AnulaPorVadem)}},
    {"VIEWLIQ_ITEM", Quando::Sempre,
     {r("PKEMP", A::Var, V::PKEMP), r("PKEMP_UG", A::Var, V::PKEMP_UG), r("EMPRESA_UG", A::Var, V::EMPRESA_UG)}},
    {"DESSUB", Quando::Sempre,
     {r("VALOR", A::NaoAtribui), r("EMAED", A::NaoAtribui), r("SATUA", A::NaoAtribui), r("PKEMP", A::Var, V::PKEMP),
      r("EMPRESA", A::Var, V::EMPRESA), r("PKEMP_UG", A::Var, V::PKEMP_UG), r("VAPAG", A::Nulo), r("DTPAG", A::Nulo),
      r("EMPRESA_UG", A::Var, V::EMPRESA_UG), r("ANULA", A::AnulaPorVadem)}},
    {"ORDPAG", Quando::Sempre,
     {r("ORDPG", A::Var, V::ORDPG), r("ORDPGSEQ", A::Var, V::ORDPGSEQ), r("VALOR", A::Var, V::VAPAG),
      r("COMP", A::Var, V::COMP), r("EMPRESA", A::Var, V::EMPRESA), r("CODIF", A::VarOuCopia, V::CODIF),
      r("ORDPG_UG", A::Var, V::ORDPG_UG), r("ORDPGSEQ_UG", A::Var, V::ORDPGSEQ_UG), r("EMPRESA_UG", A::Var, V::EMPRESA_UG)}},
    {"SUBORD", Quando::Sempre,
     {r("PKEMP", A::Var, V::PKEMP), r("ORDPG", A::Var, V::ORDPG), r("ORDPG_UG", A::Var, V::ORDPG_UG),
      r("PKEMP_UG", A::Var, V::PKEMP_UG), r("EMPRESA_UG", A::Var, V::EMPRESA_UG)}},
    {"DESCSUB", Quando::Sempre,
     {r("FICHA", A::Var, V::FICHA), r("PKEMP", A::Var, V::PKEMP), r("CODRE", A::Var, V::_CODRE),
      r("VINGRUPO", A::Var, V::_VINGRUPO), r("VINCODIGO", A::Var, V::_VINCODIGO), r("FONGRUPO", A::Var, V::_FONGRUPO),
      r("FICHA_UG", A::Var, V::FICHA_UG), r("PKEMP_UG", A::Var, V::PKEMP_UG), r("EMPRESA_UG", A::Var, V::EMPRESA_UG)}},
    {"CHEQORD", Quando::Sempre,
     {r("CHEQORD", A::Var, V::CHEQORD), r("ORDPG", A::Var, V::ORDPG), r("CHEQORD_UG", A::Var, V::CHEQORD_UG),
      r("ORDPG_UG", A::Var, V::ORDPG_UG)}},
    {"TRANSFERENCIA", Quando::Sempre,
     {r("NTRANSF", A::Zero), r("NTRANSF_UG", A::Var, V::NTRANSF_UG), r("EMPRESA_UG", A::Var, V::EMPRESA_UG)}},
    {"CONDIA_TCE", Quando::Sempre,
     {r("SEQUENCIA", A::Zero), r("UG", A::Var, V::EMPRESA), r("CODIF", A::VarOuCopia, V::CODIF),
      r("SEQUENCIA_UG", A::Var, V::SEQUENCIA_UG), r("UG_UG", A::Var, V::EMPRESA_UG)}},
};

// A record-set name of the file (cdsDespesXML) stands for its table.
std::string_view nomeDaFonte(std::string_view origem) {
    // Looks the name up as a definition first, then without regard to case among the definitions'
    // record-set names. A name found by neither is returned unchanged and matched against the rule
    // table as it is.
    if (const troca::DefinicaoTabela* d = troca::definicao(origem)) return d->tabela;
    for (const auto& d : troca::definicoes())
        if (iguaisSemCaixa(d.recordSet, origem)) return d.tabela;
    return origem;
}

// An empty key text becomes NULL, so the rule writes NULL and varZero counts the variable as zero.
Valor textoChave(const std::string& s) { return s.empty() ? Valor() : Valor(s); }

// Doubles each embedded quote, so a"b becomes "a""b" and any table or column name can be written
// as a quoted identifier.
std::string citado(const std::string& nome) {
    std::string r = "\"";
    for (char ch : nome) {
        if (ch == '"') r.push_back('"');
        r.push_back(ch);
    }
    return r + "\"";
}

} // namespace

// Gives read-only access to the same vector that regraDe searches.
const std::vector<RegraFonte>& regrasCopia() { return kRegras; }

// Entries are tried in table order and the first entry holding the field decides, so several
// entries for one source add to each other. For example, cdsDesDisIncorpora's FICHA is in no
// Sempre entry: with destinoBase it takes the ParaBase rule Var FICHA, and without it the result
// is Copia.
RegraCampo regraDe(std::string_view origem, bool destinoBase, std::string_view campo) {
    const std::string_view fonte = nomeDaFonte(origem);
    for (const RegraFonte& f : kRegras) {
        if (!iguaisSemCaixa(f.origem, fonte)) continue;
        if (f.quando == Quando::ParaBase && !destinoBase) continue;
        if (f.quando == Quando::ParaConjunto && destinoBase) continue;
        for (const RegraCampo& c : f.campos)
            if (iguaisSemCaixa(c.campo, campo)) return c;
    }
    return RegraCampo{campo, Acao::Copia, Var::Nenhuma};
}

Valor valorVar(const ContextoIncorporacao& c, Var v) {
    switch (v) {
    // Var::Nenhuma gives NULL, which varZero reads as zero.
    case Var::Nenhuma: return {};
    // Key texts go through textoChave; the other variables are returned as the context holds them.
    case Var::EMPRESA: return textoChave(c.EMPRESA);
    case Var::EMPRESA_UG: return textoChave(c.EMPRESA_UG);
    case Var::FICHA: return textoChave(c.FICHA);
    case Var::FICHA_UG: return textoChave(c.FICHA_UG);
    case Var::PKEMP_UG: return textoChave(c.PKEMP_UG);
    case Var::_PODER: return textoChave(c._PODER);
    case Var::_ORGAO: return textoChave(c._ORGAO);
    case Var::_UNIDADE: return textoChave(c._UNIDADE);
    case Var::_VINGRUPO: return textoChave(c._VINGRUPO);
    case Var::_VINCODIGO: return textoChave(c._VINCODIGO);
    case Var::_FONGRUPO: return textoChave(c._FONGRUPO);
    case Var::_CODRE: return textoChave(c._CODRE);
    case Var::PKEMP: return c.PKEMP;
    case Var::PKEMPA: return c.PKEMPA;
    case Var::COMP: return textoChave(c.COMP);
    case Var::VAPAG: return c.VAPAG;
    case Var::ORDPG: return c.ORDPG;
    case Var::ORDPGSEQ: return c.ORDPGSEQ;
    case Var::ORDPG_UG: return c.ORDPG_UG;
    case Var::ORDPGSEQ_UG: return c.ORDPGSEQ_UG;
    case Var::CHEQORD: return c.CHEQORD;
    case Var::CHEQORD_UG: return c.CHEQORD_UG;
    case Var::NTRANSF_UG: return c.NTRANSF_UG;
    case Var::NLANC_UG: return c.NLANC_UG;
    case Var::RECEIT: return c.RECEIT;
    case Var::CODIF: return c.CODIF;
    case Var::CODIF_UG: return c.CODIF_UG;
    case Var::SEQUENCIA_UG: return c.SEQUENCIA_UG;
    case Var::MODAL: return c.MODAL;
    case Var::HISTO: return c.HISTO;
    }
    // Reached only by a Var value outside the enumerators, and gives NULL.
    return {};
}

bool varZero(const ContextoIncorporacao& c, Var v) {
    // NULL, a text that trims to empty or to "0", or a non-text value of sign 0 counts as zero. So
    // " 0 " is zero, while "00" is not, since only the exact trimmed text "0" matches.
    const Valor x = valorVar(c, v);
    if (x.nulo()) return true;
    if (x.ehTexto()) return aparar(x.texto()).empty() || aparar(x.texto()) == "0";
    return sinal(x) == 0;
}

Correspondencia::Correspondencia(const std::vector<Campo>& origem, std::string_view nomeOrigem,
                                 const std::vector<std::string>& destino, bool destinoBase)
    : destino_(destino) {
    // When several destination columns are named VADEM, the last one is kept.
    for (size_t d = 0; d < destino_.size(); ++d)
        if (iguaisSemCaixa(destino_[d], "VADEM")) vadem_ = static_cast<int>(d);
    std::vector<char> tocado(destino_.size(), 0);
    // Each source field maps to the first destination column with its name, case ignored, and the
    // break stops it from also claiming a later duplicate. The rule is looked up by the source
    // field's name.
    for (size_t o = 0; o < origem.size(); ++o)
        for (size_t d = 0; d < destino_.size(); ++d)
            if (iguaisSemCaixa(origem[o].nome, destino_[d])) {
                itens_.push_back(Item{static_cast<int>(o), static_cast<int>(d), regraDe(nomeOrigem, destinoBase, origem[o].nome)});
                tocado[d] = 1;
                break;
            }
    // A field the rule gives a value of its own (the target code, the source
    // code, "N", NULL...) is written even when the source has no such field:
    // the file's entity and supplier rows carry no EMPRESA_UG, the file's
    // allocations no RELACIONADO, and the new row must still record them.
    // Those fields come after the source's own, in destination order.
    for (size_t d = 0; d < destino_.size(); ++d) {
        // Columns already matched by a source field were handled above.
        if (tocado[d]) continue;
        const RegraCampo regra = regraDe(nomeOrigem, destinoBase, destino_[d]);
        // A Copia rule has nothing to copy from when the source lacks the field, so such columns
        // stay out of the row.
        if (regra.acao == Acao::Copia) continue;
        itens_.push_back(Item{-1, static_cast<int>(d), regra});
    }
}

void Correspondencia::monta(const RecordSet& origem, size_t linha, const ContextoIncorporacao& ctx, const TrazPkemp& traz,
                            std::vector<Valor>& valores, std::vector<char>& atribuido) const {
    // Both outputs are reset to one slot per destination column, so vectors moved out by an
    // earlier call can be passed again.
    valores.assign(destino_.size(), Valor());
    atribuido.assign(destino_.size(), 0);
    // Items run in itens_ order. AnulaPorVadem therefore sees VADEM only when VADEM's item comes
    // before ANULA's; otherwise VADEM's atribuido is still 0 and the source ANULA is copied.
    for (const Item& it : itens_) {
        const size_t d = static_cast<size_t>(it.destino);
        auto poe = [&](Valor v) {
            valores[d] = std::move(v);
            atribuido[d] = 1;
        };
        // "Copied" from a field the source does not have leaves the field unassigned.
        auto daOrigem = [&]() {
            if (it.origem >= 0) poe(origem.valor(linha, it.origem));
        };
        switch (it.regra.acao) {
        case Acao::Copia: daOrigem(); break;
        case Acao::NaoAtribui: break;
        case Acao::Nulo: poe(Valor()); break;
        case Acao::Zero: poe(Valor(int64_t{0})); break;
        case Acao::TextoN: poe(Valor("N")); break;
        case Acao::Var: poe(valorVar(ctx, it.regra.var)); break;
        case Acao::VarOuCopia:
            // A zero or empty variable falls back to the source value, which is itself skipped
            // when the source lacks the field.
            if (varZero(ctx, it.regra.var))
                daOrigem();
            else
                poe(valorVar(ctx, it.regra.var));
            break;
        case Acao::VarOuNulo: poe(varZero(ctx, it.regra.var) ? Valor() : valorVar(ctx, it.regra.var)); break;
        case Acao::VarOuNaoAtribui:
            if (!varZero(ctx, it.regra.var)) poe(valorVar(ctx, it.regra.var));
            break;
        // For example, a VADEM written as 150 makes ANULA 0, while a VADEM of 0, a negative one or
        // an unassigned one keeps the source ANULA.
        case Acao::AnulaPorVadem: {
            const bool vademPositivo =
                vadem_ >= 0 && atribuido[static_cast<size_t>(vadem_)] && sinal(valores[static_cast<size_t>(vadem_)]) > 0;
            if (vademPositivo)
                poe(Valor(int64_t{0}));
            else
                daOrigem();
            break;
        }
        // With no lookup given, as from CopiaEmBloco, the field is assigned NULL rather than left
        // to the column's default.
        case Acao::PkempDoItem: poe(traz ? traz(ctx.PKEMP_UG, ctx.FICHA_UG) : Valor()); break;
        }
    }
}

InsercaoTabela::InsercaoTabela(bd::Transacao& t, std::string tabela, std::vector<std::string> colunas)
    : t_(t), tabela_(std::move(tabela)), colunas_(std::move(colunas)) {}

InsercaoTabela::~InsercaoTabela() = default;

void InsercaoTabela::insere(const std::vector<Valor>& valores, const std::vector<char>& atribuido) {
    // The mask holds '0' or '1' per column and keys the cache of prepared statements, and
    // parameters follow column order. For example, columns A, B, C and D with B and D assigned
    // give mask "0101" and INSERT INTO "T" ("B", "D") VALUES (?, ?).
    mascara_.assign(colunas_.size(), '0');
    params_.clear();
    for (size_t i = 0; i < colunas_.size(); ++i)
        if (atribuido[i]) {
            mascara_[i] = '1';
            params_.push_back(valores[i]);
        }
    auto it = comandos_.find(mascara_);
    if (it == comandos_.end()) {
        std::string cols, marcas;
        for (size_t i = 0; i < colunas_.size(); ++i)
            if (atribuido[i]) {
                cols += (cols.empty() ? "" : ", ") + citado(colunas_[i]);
                marcas += marcas.empty() ? "?" : ", ?";
            }
        // A row with nothing assigned is written with every column at its default.
        const std::string sql = cols.empty() ? "INSERT INTO " + citado(tabela_) + " DEFAULT VALUES"
                                             : "INSERT INTO " + citado(tabela_) + " (" + cols + ") VALUES (" + marcas + ")";
        it = comandos_.emplace(mascara_, std::make_unique<bd::Comando>(t_, sql)).first;
    }
    // A refusal comes out as the exception from executa. The statement stays cached for the next
    // row with the same mask.
    it->second->executa(params_);
}

namespace {

// Converts to the field's type or throws a kimb::Erro naming the value, the field and the set. The
// value's text is converted from Windows-1252 to UTF-8 for the message.
Valor paraCampo(const Valor& v, const Campo& c, const RecordSet& destino) {
    Valor saida;
    if (!converteParaCampo(v, c, saida))
        throw kimb::Erro("O valor \"" + win1252ParaUtf8(v.comoTexto()) + "\" não é válido para o campo " + c.nome + " de " +
                         destino.nome() + ".");
    return saida;
}

} // namespace

void copia_dados(const RecordSet& origem, RecordSet& destino) {
    std::vector<std::pair<int, int>> pares; // source field, destination field
    for (size_t o = 0; o < origem.quantidadeCampos(); ++o) {
        // Fields are paired once by name through the destination's index. Source fields the
        // destination lacks are dropped, and destination fields with no source stay null.
        const int d = destino.indiceCampo(origem.campos()[o].nome);
        if (d >= 0) pares.emplace_back(static_cast<int>(o), d);
    }
    std::vector<Valor> linha;
    for (size_t i = 0; i < origem.linhasArmazenadas(); ++i) {
        // Rows the source's own aceitaLinha rejects are skipped.
        if (!origem.aceitaLinha(i)) continue;
        linha.assign(destino.quantidadeCampos(), Valor());
        for (auto [o, d] : pares)
            linha[static_cast<size_t>(d)] = paraCampo(origem.valor(i, o), destino.campos()[static_cast<size_t>(d)], destino);
        destino.acrescentaOriginal(std::move(linha));
    }
}

// Unlike the table path, a conversion failure here throws instead of leaving the field null. Each
// destination field is found by the destination column's name.
size_t copiaParaConjunto(const Correspondencia& c, const RecordSet& origem, size_t linha, const ContextoIncorporacao& ctx,
                         RecordSet& destino, const TrazPkemp& traz) {
    std::vector<Valor> valores;
    std::vector<char> atribuido;
    c.monta(origem, linha, ctx, traz, valores, atribuido);
    std::vector<Valor> nova(destino.quantidadeCampos());
    for (size_t d = 0; d < c.quantidadeDestino(); ++d) {
        if (!atribuido[d]) continue;
        const int f = destino.campo(c.destino()[d]);
        nova[static_cast<size_t>(f)] = paraCampo(valores[d], destino.campos()[static_cast<size_t>(f)], destino);
    }
    // Returns whatever acrescentaOriginal reports for the appended row.
    return destino.acrescentaOriginal(std::move(nova));
}

} // namespace kimb::incorp
