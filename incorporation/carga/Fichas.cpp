// The allocation matching: building the four matching sets, the manual
// relation and its removal, and "Gravar".
#include "Fichas.h"

#include "common/Erro.h"
#include "common/Interacao.h"
#include "common/Texto.h"
#include "dm/BaseDados.h"
#include "data/Indice.h"
#include "exchange/Pacote.h"
#include "incorporation/execucao/CopiaLinha.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/Incorpora.h"

namespace kimb::incorp {

std::string_view nomeConjunto(ClasseFicha c) {
    switch (c) {
    case ClasseFicha::DespesaOR: return "cdsDesDisIncorpora";
    case ClasseFicha::ReceitaOR: return "cdsRecDisIncorpora";
    case ClasseFicha::DespesaEX: return "cdsDesDisIncorporaEX";
    case ClasseFicha::ReceitaEX: return "cdsRecDisIncorporaEX";
    }
    return {};
}

std::string_view tituloClasse(ClasseFicha c) {
    switch (c) {
    case ClasseFicha::DespesaOR: return "Fichas da Despesa (OR)";
    case ClasseFicha::ReceitaOR: return "Fichas da Receita (OR)";
    case ClasseFicha::DespesaEX: return "Fichas da Despesa (EX)";
    case ClasseFicha::ReceitaEX: return "Fichas da Receita (EX)";
    }
    return {};
}

std::string_view tabelaClasse(ClasseFicha c) { return ehDespesa(c) ? "DESDIS" : "RECDIS"; }

namespace {

// Fields that make two allocations of a class the same allocation.
const std::vector<std::string>& camposChave(ClasseFicha c) {
    static const std::vector<std::string> despesa = {"PODER",     "ORGAO",    "UNIDADE",  "FUNCAO",     "SUBFUNCAO", "PROGRAMA",
                                                     "PROJATIV",  "ACAO",     "CATEGORIA", "GRUPO",     "MODALIDADE", "ELEMENTO",
                                                     "DESDOBRO",  "VINGRUPO", "VINCODIGO", "FONGRUPO",  "FONCODIGO",  "DOTAC"};
    static const std::vector<std::string> receita = {"CODRE", "TOTOR", "FONGRUPO", "FONCODIGO", "VINGRUPO", "VINCODIGO"};
    static const std::vector<std::string> despesaExtra = {"PODER", "ORGAO", "UNIDADE", "BALCO_TCE"};
    if (c == ClasseFicha::DespesaEX) return despesaExtra;
    return ehDespesa(c) ? despesa : receita;
}

bool vivo(const RecordSet& rs, size_t i) {
    const EstadoLinha e = rs.estado(i);
    return e != EstadoLinha::Excluida && e != EstadoLinha::Descartada;
}

bool vazioAparado(const Valor& v) { return aparar(v.comoTexto()).empty(); }

// EXTRA = 'S' for the extra classes, EXTRA <> 'S' for the budget ones (a
// null EXTRA is neither, as in a filter).
bool daClasse(const Valor& extra, ClasseFicha c) {
    if (extra.nulo()) return false;
    return (aparar(extra.comoTexto()) == "S") == ehExtra(c);
}

std::string texto(const RecordSet& rs, size_t i, const char* campo) { return rs.valor(i, rs.campo(campo)).comoTexto(); }

} // namespace

RecordSet& Incorporacao::fichas(ClasseFicha c) {
    switch (c) {
    case ClasseFicha::DespesaOR: return dm_.cdsDesDisIncorpora;
    case ClasseFicha::ReceitaOR: return dm_.cdsRecDisIncorpora;
    case ClasseFicha::DespesaEX: return dm_.cdsDesDisIncorporaEX;
    case ClasseFicha::ReceitaEX: return dm_.cdsRecDisIncorporaEX;
    }
    throw Erro("Classe de ficha desconhecida.");
}

TConjunto& Incorporacao::conjuntoLocaliza(ClasseFicha c) {
    return ehDespesa(c) ? dm_.cdsLocalizaDesDis : dm_.cdsLocalizaRecDis;
}

EstadoFicha Incorporacao::estadoFicha(ClasseFicha c, size_t linha) {
    const RecordSet& m = fichas(c);
    if (linha >= m.linhasArmazenadas()) return EstadoFicha::Automatica;
    if (vazioAparado(m.valor(linha, m.campo("FICHA")))) return EstadoFicha::SemDestino;
    const std::string rel = aparar(m.valor(linha, m.campo("RELACIONADO")).comoTexto());
    return !rel.empty() && rel != "N" ? EstadoFicha::Manual : EstadoFicha::Automatica;
}

void Incorporacao::montaFichas() {
    // A new matching starts without the notice of the previous one.
    avisoFicha = false;
    TConjunto& desdis = dm_.cdsDesDis;
    TConjunto& recdis = dm_.cdsRecDis;
    desdis.Open();
    recdis.Open();
    for (ClasseFicha c : kClassesFicha) {
        RecordSet& m = fichas(c);
        m.limpaFiltroEIndice();
        m.esvazia();
        TConjunto& base = ehDespesa(c) ? desdis : recdis;
        RecordSet& arquivo = pacote().tabela(tabelaClasse(c));

        // The target entity's allocations of the class, with the provenance
        // that earlier runs and saves stored in them.
        const int bEmp = base.campo("EMPRESA"), bExtra = base.campo("EXTRA");
        Valor empresa;
        converteParaCampo(Valor(ctx.EMPRESA), base.campos()[static_cast<size_t>(bEmp)], empresa);
        base.defineFiltroFuncao([&](const RecordSet& rs, size_t i) {
            const Valor e = rs.valor(i, bEmp);
            return !e.nulo() && e == empresa && daClasse(rs.valor(i, bExtra), c);
        });
        base.filtrado(true);
        copia_dados(base, m);
        base.limpaFiltroEIndice();

        // The source entity's allocations of the class, in file order.
        const int aExtra = arquivo.campo("EXTRA");
        const Linhas origem = linhasDaEntidade(arquivo, ctx, "EMPRESA", {},
                                               [&](size_t i) { return daClasse(arquivo.valor(i, aExtra), c); });
        const int aEmp = arquivo.campo("EMPRESA"), aFicha = arquivo.campo("FICHA");
        const int mFichaUg = m.campo("FICHA_UG");
        const int aNome = arquivo.indiceCampo(ehDespesa(c) ? "NOME" : "NOMRE");
        const int mNome = m.indiceCampo(ehDespesa(c) ? "NOME" : "NOMRE");
        const std::vector<std::string>& chave = camposChave(c);
        std::vector<int> aChave;
        for (const auto& f : chave) aChave.push_back(arquivo.campo(f));
        const Correspondencia copia(arquivo.campos(), arquivo.nome(), [&] {
            std::vector<std::string> d;
            for (const Campo& f : m.campos()) d.push_back(f.nome);
            return d;
        }(), false);
        std::vector<Valor> valores(chave.size());
        const long total = static_cast<long>(origem.size());
        io_.progresso(0, total, 1);
        long feitas = 0;
        for (size_t i : origem) {
            // Related in an earlier run or save.
            if (m.localiza({"EMPRESA_UG", "FICHA_UG"}, {arquivo.valor(i, aEmp), arquivo.valor(i, aFicha)})) continue;
            // The first allocation of the same classification, in set order;
            // rows that earlier source allocations reached count too.
            for (size_t k = 0; k < chave.size(); ++k) valores[k] = arquivo.valor(i, aChave[k]);
            if (m.localiza(chave, valores)) {
                const size_t j = m.linhaAtual();
                m.define(j, mFichaUg, arquivo.valor(i, aFicha));
                // The expense sets show the file's description; so does the
                // extra-revenue set, whose own rows (from the database) have none.
                if ((ehDespesa(c) || c == ClasseFicha::ReceitaEX) && aNome >= 0 && mNome >= 0)
                    m.define(j, mNome, arquivo.valor(i, aNome));
            } else if (c != ClasseFicha::DespesaEX) {
                // No target yet: the row waits, red, for a relation by hand.
                ctx.FICHA_UG = arquivo.valor(i, aFicha).comoTexto();
                copiaParaConjunto(copia, arquivo, i, ctx, m);
            }
            if (++feitas % 256 == 0 || feitas == total) io_.progresso(feitas, total, 1);
        }
        // The target's allocations that no source allocation relates to go;
        // a source allocation without a target raises the notice.
        const int mFicha = m.campo("FICHA");
        for (size_t i = 0; i < m.linhasArmazenadas(); ++i) {
            if (!vivo(m, i)) continue;
            if (vazioAparado(m.valor(i, mFichaUg)))
                m.exclui(i);
            else if (vazioAparado(m.valor(i, mFicha)))
                avisoFicha = true;
        }
        m.confirmaAlteracoes();
        if (!m.vazio()) m.primeiro();
        io_.progresso(0, 0, 1);
    }
    io_.status("...");
}

std::vector<std::pair<ClasseFicha, size_t>> Incorporacao::fichasSemDestino() {
    std::vector<std::pair<ClasseFicha, size_t>> r;
    for (ClasseFicha c : kClassesRelacionadas) {
        const RecordSet& m = fichas(c);
        const int f = m.campo("FICHA");
        for (size_t i = 0; i < m.linhasArmazenadas(); ++i)
            if (vivo(m, i) && vazioAparado(m.valor(i, f))) r.emplace_back(c, i);
    }
    return r;
}

bool Incorporacao::abreLocaliza(ClasseFicha c, size_t linha) {
    const RecordSet& m = fichas(c);
    if (!vazioAparado(m.valor(linha, m.campo("FICHA")))) return false;
    TConjunto& l = conjuntoLocaliza(c);
    l.Close();
    if (c == ClasseFicha::DespesaOR) {
        // Allocations of the target entity with the same unit, nature and
        // programme (the database keeps each as one code).
        l.SQL = "select a.*, '' as nome from desdis a where a.extra <> 'S' and a.codlo = ? and a.catec= ? and a.cfpro = ? "
                "and a.empresa = ?";
        l.Params = {Valor(texto(m, linha, "PODER") + texto(m, linha, "ORGAO") + texto(m, linha, "UNIDADE")),
                    Valor(texto(m, linha, "CATEGORIA") + "." + texto(m, linha, "GRUPO") + "." + texto(m, linha, "MODALIDADE") +
                          "." + texto(m, linha, "ELEMENTO") + "." + texto(m, linha, "DESDOBRO")),
                    Valor(texto(m, linha, "FUNCAO") + "." + texto(m, linha, "SUBFUNCAO") + "." + texto(m, linha, "PROGRAMA") +
                          "." + texto(m, linha, "PROJATIV") + "." + texto(m, linha, "ACAO")),
                    Valor(ctx.EMPRESA)};
    } else {
        // Revenue allocations of the target entity with the same sources and
        // application codes, of the class the row belongs to (the ones
        // "Gravar" and the run look the chosen number up among).
        l.SQL = std::string("select distinct a.*, b.nomre from Recdis a inner join rectab b on b.codre = a.codre where ") +
                (ehExtra(c) ? "a.extra = 'S' " : "a.extra <> 'S' ") +
                " and coalesce(a.FONGRUPO, '') = ?  and coalesce(a.FONCODIGO, '') = ?  and coalesce(a.VINGRUPO, '') = ? "
                " and coalesce(a.VINCODIGO, '') = ?  and a.EMPRESA = ? ";
        l.Params = {Valor(texto(m, linha, "FONGRUPO")), Valor(texto(m, linha, "FONCODIGO")),
                    Valor(texto(m, linha, "VINGRUPO")), Valor(texto(m, linha, "VINCODIGO")), Valor(ctx.EMPRESA)};
    }
    l.Open();
    if (!l.vazio()) l.primeiro();
    return true;
}

bool Incorporacao::confirmaRelacao(ClasseFicha c, size_t linha, size_t linhaLocaliza) {
    TConjunto& l = conjuntoLocaliza(c);
    if (linhaLocaliza >= l.linhasArmazenadas()) return false;
    const Valor ficha = l.valor(linhaLocaliza, l.campo("FICHA"));
    std::string pergunta = "Deseja Realmente relacionar a ficha: " + ficha.comoTexto() + "?";
    if (c == ClasseFicha::DespesaOR)
        pergunta += ", Se esta ficha já estiver relacionada a outra ficha, exclua o outro relacionamento primeiro";
    if (!io_.pergunta("Atenção", pergunta)) return false;
    relaciona(c, linha, ficha.comoInteiro());
    return true;
}

void Incorporacao::relaciona(ClasseFicha c, size_t linha, int64_t ficha) {
    RecordSet& m = fichas(c);
    m.define(linha, m.campo("FICHA"), Valor(ficha));
    m.define(linha, m.campo("RELACIONADO"), Valor("S"));
    avisoFicha = false;
}

void Incorporacao::removeRelacao(ClasseFicha c, size_t linha) {
    RecordSet& m = fichas(c);
    m.define(linha, m.campo("FICHA"), Valor());
}

void Incorporacao::Gravar() {
    if (const auto problemas = problemasRelacoes(); !problemas.empty()) {
        io_.mensagem(TipoMensagem::Erro, "Fichas", textoProblemasRelacoes(problemas));
        return;
    }
    Etapa e(*this, "GRAVAR");
    for (ClasseFicha c : kClassesRelacionadas)
        if (!fichas(c).vazio()) gravaFichas(e, c);
    e.commit();
}

void Incorporacao::gravaFichas(Etapa& e, ClasseFicha c) {
    ctx.FICHA.clear();
    ctx.FICHA_UG.clear();
    const std::string tabela(tabelaClasse(c));
    std::string sql = "SELECT FICHA, EMPRESA, FICHA_UG, EMPRESA_UG FROM " + tabela + " WHERE EMPRESA = ?";
    if (c == ClasseFicha::ReceitaOR) sql += " AND EXTRA <> 'S'";
    if (c == ClasseFicha::ReceitaEX) sql += " AND EXTRA = 'S'";
    RecordSet alvo("cdsAux");
    e.carrega(alvo, sql, {Valor(ctx.EMPRESA)});
    const std::string atualiza = "UPDATE " + tabela + " SET FICHA_UG = ?, EMPRESA_UG = ? WHERE FICHA = ?";
    RecordSet& m = fichas(c);
    const int mFicha = m.campo("FICHA"), mFichaUg = m.campo("FICHA_UG");
    for (size_t i = 0; i < m.linhasArmazenadas(); ++i) {
        if (!vivo(m, i)) continue;
        const Valor ficha = m.valor(i, mFicha);
        if (!ficha.nulo() && alvo.localiza({"EMPRESA", "FICHA"}, {Valor(ctx.EMPRESA), ficha})) {
            // An allocation that already holds this provenance is left alone
            // (a run repeated for the same file writes nothing here).
            const Valor fichaUg = m.valor(i, mFichaUg);
            if (alvo.valor("FICHA_UG") == fichaUg && alvo.valor("EMPRESA_UG").comoTexto() == ctx.EMPRESA_UG) continue;
            if (e.executaLinha(atualiza, {fichaUg, Valor(ctx.EMPRESA_UG), ficha})) {
                alvo.defineValor("FICHA_UG", fichaUg);
                alvo.defineValor("EMPRESA_UG", Valor(ctx.EMPRESA_UG));
            }
            continue;
        }
        ctx.FICHA_UG = m.valor(i, mFichaUg).comoTexto();
        ctx.FICHA = ficha.comoTexto();
        // A number the target entity lacks becomes its allocation; the row
        // joins the target set, so a later row with that number updates it.
        if (!aparar(ctx.FICHA).empty()) e.copia(m, i, nomeConjunto(c), tabela, &alvo);
    }
}

void Incorporacao::fechaFichas() {
    for (ClasseFicha c : kClassesFicha) {
        RecordSet& m = fichas(c);
        m.limpaFiltroEIndice();
        m.esvazia();
    }
    dm_.cdsDesDis.Close();
    dm_.cdsRecDis.Close();
    avisoFicha = false;
}

} // namespace kimb::incorp
