/*
 * Implements the lookups the movement steps use to turn source keys into consolidated ones: target
 * allocations, suppliers by identity, histories by text, and incorporated commitments. Each lookup
 * is filled by its carrega through the step's Etapa::carrega, inside the step's transaction, and
 * must be loaded before it is asked anything. Lookups answer 0 or null when nothing matches.
 * Fornecedores builds its file-code map by running IdentidadeFornecedores over the file's supplier
 * register. contaLinha and reincorpora update the step's counters and running total in the
 * context.
 */
#include "Traducoes.h"

#include "common/Texto.h"
#include "data/Indice.h"
#include "exchange/Pacote.h"
#include "incorporation/Incorpora.h"
#include "incorporation/execucao/Contexto.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/execucao/Valores.h"

namespace kimb::incorp {

namespace {

// The database compares texts with trailing blanks ignored.
std::string semBrancosFinais(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

} // namespace

// A field whose value fails conversion to the field's type stays null, as do fields that are not
// named.
size_t acrescentaLinha(RecordSet& rs, const std::vector<std::pair<std::string_view, Valor>>& valores) {
    std::vector<Valor> linha(rs.quantidadeCampos());
    for (const auto& [nome, v] : valores) {
        const size_t f = static_cast<size_t>(rs.campo(nome));
        Valor lido;
        if (converteParaCampo(v, rs.campos()[f], lido)) linha[f] = std::move(lido);
    }
    return rs.acrescentaOriginal(std::move(linha));
}

void FichasAlvo::carrega(Etapa& e, std::string_view tabela) {
    // Both parameters come from the step's context, so only allocations of this target and source
    // entity are loaded.
    e.carrega(rs_, "SELECT FICHA, FICHA_UG FROM " + std::string(tabela) + " WHERE EMPRESA = ? AND EMPRESA_UG = ?",
              {Valor(e.ctx().EMPRESA), Valor(e.ctx().EMPRESA_UG)});
}

Valor FichasAlvo::ficha(const Valor& fichaUg) {
    // A null key matches nothing. localiza positions the set, so valor("FICHA") reads the matching
    // row.
    if (fichaUg.nulo() || !rs_.localiza({"FICHA_UG"}, {fichaUg})) return {};
    return rs_.valor("FICHA");
}

struct IdentidadeFornecedores::Chaves {
    std::string k[4]; // tax number and name, tax number, name, court-of-accounts number; "" = none
};

IdentidadeFornecedores::Chaves IdentidadeFornecedores::chaves(const Valor& insmf, const Valor& nome, const Valor& audesp,
                                                              const Valor& tipo) {
    // AUDESP_TIPO 1 or 2 gives the prefix "1|"; any other value, including null, gives "2|".
    // Suppliers of the two groups therefore never share a key.
    const bool grupo1 = !tipo.nulo() && (tipo.comoInteiro() == 1 || tipo.comoInteiro() == 2);
    const std::string g = grupo1 ? "1|" : "2|";
    const std::string i = insmf.nulo() ? std::string() : aparar(insmf.comoTexto());
    const std::string n = nome.nulo() ? std::string() : maiusculasWin1252(aparar(nome.comoTexto()));
    const std::string a = audesp.nulo() ? std::string() : aparar(audesp.comoTexto());
    Chaves c;
    // Example: tipo 1, INSMF " 123 ", NOME "ana" and no AUDESP number give k[0]="1|123|ANA",
    // k[1]="1|123", k[2]="1|ANA", and an empty k[3].
    if (!i.empty() && !n.empty()) c.k[0] = g + i + "|" + n;
    if (!i.empty()) c.k[1] = g + i;
    if (!n.empty()) c.k[2] = g + n;
    if (!a.empty()) c.k[3] = g + a;
    return c;
}

void IdentidadeFornecedores::carrega(Etapa& e) {
    // Cleared first, so loading again does not add duplicate candidates.
    for (auto& m : porChave_) m.clear();
    RecordSet rs("identidadeFornecedores");
    // Ordered by CODIF, so each candidate list is in ascending code order and front() holds the
    // lowest code.
    e.carrega(rs, "SELECT CODIF, CODIF_UG, EMPRESA_UG, INSMF, NOME, AUDESP_NUMERO, AUDESP_TIPO FROM DESFOR ORDER BY CODIF");
    const int fCod = rs.campo("CODIF"), fUg = rs.campo("CODIF_UG"), fEmp = rs.campo("EMPRESA_UG"), fIns = rs.campo("INSMF"),
              fNome = rs.campo("NOME"), fAud = rs.campo("AUDESP_NUMERO"), fTipo = rs.campo("AUDESP_TIPO");
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
        const Chaves c = chaves(rs.valor(i, fIns), rs.valor(i, fNome), rs.valor(i, fAud), rs.valor(i, fTipo));
        const Candidato k{rs.valor(i, fCod).comoInteiro(), rs.valor(i, fUg), rs.valor(i, fEmp)};
        // Empty keys are not indexed, so a blank value never matches anyone.
        for (size_t n = 0; n < 4; ++n)
            if (!c.k[n].empty()) porChave_[n][c.k[n]].push_back(k);
    }
}

int64_t IdentidadeFornecedores::procura(const RecordSet& arq, size_t i, const std::string& origem) const {
    // AUDESP_NUMERO may be absent from the file's table (negative index), in which case that key
    // is empty. The other fields are looked up with campo.
    const int fAud = arq.indiceCampo("AUDESP_NUMERO");
    const Valor codigo = arq.valor(i, arq.campo("CODIF"));
    const Chaves c = chaves(arq.valor(i, arq.campo("INSMF")), arq.valor(i, arq.campo("NOME")),
                            fAud < 0 ? Valor() : arq.valor(i, fAud), arq.valor(i, arq.campo("AUDESP_TIPO")));
    // A candidate records the file's code when its CODIF_UG equals the row's CODIF. A null on
    // either side never matches.
    auto registra = [&](const Candidato& k) { return !codigo.nulo() && !k.codifUg.nulo() && k.codifUg.comoInteiro() == codigo.comoInteiro(); };
    // Keys are tried from most to least specific. The first key with any candidates decides the
    // result, even when none of those candidates records the code.
    for (size_t n = 0; n < 4; ++n) {
        if (c.k[n].empty()) continue;
        const auto it = porChave_[n].find(c.k[n]);
        if (it == porChave_[n].end()) continue;
        for (const Candidato& k : it->second)
            if (registra(k) && k.empresaUg.comoTexto() == origem) return k.codif;
        for (const Candidato& k : it->second)
            if (registra(k)) return k.codif;
        // No candidate records the code, so the lowest consolidated code under this key is used.
        return it->second.front().codif;
    }
    return 0;
}

void Fornecedores::carrega(Etapa& e) {
    // The source entity is taken from the step's context and used for every lookup below.
    codigos_.clear();
    origem_ = e.ctx().EMPRESA_UG;
    IdentidadeFornecedores base;
    base.carrega(e);
    const RecordSet& arq = e.inc().pacote().tabela("DESFOR");
    const int fCod = arq.campo("CODIF");
    for (size_t i = 0; i < arq.linhasArmazenadas(); ++i) {
        const EstadoLinha st = arq.estado(i);
        // Deleted and discarded rows of the file's register are not translated.
        if (st == EstadoLinha::Excluida || st == EstadoLinha::Descartada) continue;
        const Valor codigo = arq.valor(i, fCod);
        if (codigo.nulo()) continue;
        const int64_t alvo = base.procura(arq, i, origem_);
        // If a file code appears twice, try_emplace keeps the first row's translation.
        if (alvo != 0) codigos_.try_emplace(codigo.comoInteiro(), alvo);
    }
    // A code the file's register does not describe: the supplier that records
    // it for this source entity, else for any.
    e.carrega(provenientes_, "SELECT CODIF, CODIF_UG, EMPRESA_UG FROM DESFOR WHERE CODIF_UG IS NOT NULL ORDER BY CODIF");
}

int64_t Fornecedores::codif(const Valor& codifArquivo) {
    // Blank means null or text that is empty once trimmed; such a code always translates to 0.
    if (codifArquivo.nulo() || aparar(codifArquivo.comoTexto()).empty()) return 0;
    const auto it = codigos_.find(codifArquivo.comoInteiro());
    if (it != codigos_.end()) return it->second;
    // Tries a row for this source entity first, then any row, in the CODIF order the set was
    // loaded in.
    if (provenientes_.localiza({"EMPRESA_UG", "CODIF_UG"}, {Valor(origem_), codifArquivo}) ||
        provenientes_.localiza({"CODIF_UG"}, {codifArquivo}))
        return provenientes_.valor("CODIF").comoInteiro();
    return 0;
}

void Historicos::carrega(Etapa& e, const RecordSet& historicosArquivo) {
    arquivo_.clear();
    base_.clear();
    const int fHisto = historicosArquivo.campo("HISTO"), fProdu = historicosArquivo.campo("PRODU");
    for (size_t i = 0; i < historicosArquivo.linhasArmazenadas(); ++i) {
        // Rows that aceitaLinha rejects do not enter the file's map.
        if (!historicosArquivo.aceitaLinha(i)) continue;
        const Valor h = historicosArquivo.valor(i, fHisto);
        if (h.nulo()) continue;
        // The text is upper-cased with maiusculasWin1252 and stripped of trailing blanks, to
        // compare with the database's UPPER(PRODU). If a code appears twice, emplace keeps the
        // first.
        arquivo_.emplace(h.comoInteiro(), semBrancosFinais(maiusculasWin1252(historicosArquivo.valor(i, fProdu).comoTexto())));
    }
    RecordSet rs("historicos");
    e.carrega(rs, "SELECT HISTO, UPPER(PRODU) AS PRODU FROM DESHIS WHERE PRODU IS NOT NULL");
    const int bHisto = rs.campo("HISTO"), bProdu = rs.campo("PRODU");
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i)
        base_.emplace(semBrancosFinais(rs.valor(i, bProdu).comoTexto()), rs.valor(i, bHisto).comoInteiro());
}

// Two steps: file code to text, then text to consolidated code. Example: file code 5 has "PAGTO ",
// stored as "PAGTO", which resolves to a database history with that text. A miss at either step
// gives 0.
int64_t Historicos::histo(const Valor& histoArquivo) const {
    if (histoArquivo.nulo()) return 0;
    const auto a = arquivo_.find(histoArquivo.comoInteiro());
    if (a == arquivo_.end()) return 0;
    const auto b = base_.find(a->second);
    return b == base_.end() ? 0 : b->second;
}

void CompromissosDaOrigem::carrega(Etapa& e) {
    // Commitments of this source entity whose allocation belongs to the target entity, keyed by
    // their source PKEMP_UG.
    e.carrega(rs_,
              "SELECT A.PKEMP, A.PKEMP_UG FROM DESPES A INNER JOIN DESDIS B ON B.FICHA = A.FICHA "
              "WHERE B.EMPRESA = ? AND A.EMPRESA_UG = ?",
              {Valor(e.ctx().EMPRESA), Valor(e.ctx().EMPRESA_UG)});
}

int64_t CompromissosDaOrigem::pkemp(const Valor& pkempArquivo) {
    if (pkempArquivo.nulo() || !rs_.localiza({"PKEMP_UG"}, {pkempArquivo})) return 0;
    return rs_.valor("PKEMP").comoInteiro();
}

// Example: a refused row adds 1 to qtdRej and leaves the total unchanged. A written row adds 1 to
// qtdInc and its value to ctx.Valor.
bool contaLinha(ContextoIncorporacao& ctx, bool gravada, const Valor& valor) {
    if (!gravada) {
        ++ctx.qtdRej;
        return false;
    }
    ++ctx.qtdInc;
    // acumula keeps the total at four decimal places.
    acumula(ctx.Valor, valor);
    return true;
}

void reincorpora(Etapa& e, RecordSet& alvo, const char* campoValor, const Valor& valorArquivo, const std::string& sql,
                 const std::vector<Valor>& params) {
    // Any nonzero value, positive or negative, means the row is still incorporated. It is rejected
    // without running the statement.
    if (sinal(alvo.valor(campoValor)) != 0) {
        ++e.ctx().qtdRej;
        return;
    }
    // The value is copied into alvo only when the statement reports the row written, so the
    // in-memory row stays consistent with the database.
    if (contaLinha(e.ctx(), e.executaLinha(sql, params), valorArquivo)) alvo.defineValor(campoValor, valorArquivo);
}

std::string semFichaAlvo(std::string_view oQue, const Valor& chave, const Valor& fichaUg) {
    return std::string(oQue) + " " + chave.comoTexto() + ": a ficha " + fichaUg.comoTexto() +
           " da entidade incorporada não tem ficha correspondente na base da Prefeitura.";
}

} // namespace kimb::incorp
