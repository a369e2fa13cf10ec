#include "incorporation/conferencia/Conferencia.h"

#include "common/Erro.h"
#include "common/Texto.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/RecordSet.h"
#include "data/Transacao.h"
#include "exchange/Pacote.h"
#include "incorporation/execucao/Contexto.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/resumo/Resumo.h"
#include "incorporation/execucao/Valores.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace kimb::incorp {

namespace {

// Allocation numbers from 7000 on are extra-budgetary (as the commitments
// step divides them).
constexpr int64_t kLimiteOrcamentario = 7000;
// Rows listed per step and table at most (the rest is counted).
constexpr size_t kListadosPorTabela = 30;

// The consolidated database's parameters of a target query.
enum class Param { Destino, Origem, Inicio, Fim };

using FiltroLinhas = std::function<Linhas(const troca::Pacote&, const ContextoIncorporacao&)>;

// One table compared: the file rows a step takes, their source keys and
// amounts, and the query that gives, per source key, the amounts of the rows
// the step wrote (key columns first, in the same order, then the amounts).
struct Regra {
    const char* passo;
    const char* descricao; // what the rows are, for the person
    const char* tabelaArquivo;
    FiltroLinhas linhas;
    std::vector<const char*> chaves;                             // file key columns
    std::vector<std::pair<const char*, const char*>> valores;    // file amount column, its name in the database
    const char* consultaBase;
    std::vector<Param> parametros;
    bool centavos = false; // the step writes the amount taken to cents
};

Linhas entidadePeriodo(const troca::Pacote& p, const ContextoIncorporacao& ctx, const char* tabela, const char* entidade,
                       const char* data, const std::function<bool(const RecordSet&, size_t)>& extra = {}) {
    const RecordSet& rs = p.tabela(tabela);
    if (rs.vazio()) return {};
    std::function<bool(size_t)> f;
    if (extra) f = [&rs, &extra](size_t i) { return extra(rs, i); };
    return linhasDaEntidade(rs, ctx, entidade, data ? std::string_view(data) : std::string_view(), f);
}

bool periodo(const RecordSet& rs, size_t i, const char* campo, const ContextoIncorporacao& ctx) {
    return noPeriodo(rs.valor(i, rs.campo(campo)), ctx.DATAINICIAL, ctx.DATAFINAL);
}

// The budget changes of the period under decrees of the period, on
// allocations of the source entity (the file carries every entity's).
Linhas alteracoes(const troca::Pacote& p, const ContextoIncorporacao& ctx) {
    const RecordSet& alt = p.tabela("DESALD");
    const RecordSet& dec = p.tabela("CADDECRETO");
    if (alt.vazio() || dec.vazio()) return {};
    std::unordered_set<int64_t> decretos, deOutras;
    for (size_t i = 0; i < dec.linhasArmazenadas(); ++i)
        if (dec.aceitaLinha(i) && periodo(dec, i, "DTLAN", ctx)) decretos.insert(dec.valor(i, dec.campo("DECRETO")).comoInteiro());
    const RecordSet& fichas = p.tabela("DESDIS");
    for (size_t i = 0; i < fichas.linhasArmazenadas(); ++i)
        if (fichas.aceitaLinha(i) && fichas.valor(i, fichas.campo("EMPRESA")).comoTexto() != ctx.EMPRESA_UG)
            deOutras.insert(fichas.valor(i, fichas.campo("FICHA")).comoInteiro());
    Linhas r;
    const int fd = alt.campo("DECRETO"), ff = alt.campo("FICHA");
    for (size_t i = 0; i < alt.linhasArmazenadas(); ++i) {
        if (!alt.aceitaLinha(i) || !periodo(alt, i, "DTLAN", ctx) || alt.valor(i, fd).nulo()) continue;
        if (!decretos.count(alt.valor(i, fd).comoInteiro()) || deOutras.count(alt.valor(i, ff).comoInteiro())) continue;
        r.push_back(i);
    }
    return r;
}

// The commitments the four phases take: budget ones of the period,
// carried-over ones of any date when the run takes them, extra ones of the
// period, and extra ones payable from earlier years.
Linhas empenhos(const troca::Pacote& p, const ContextoIncorporacao& ctx) {
    return entidadePeriodo(p, ctx, "DESPES", "EMPRESA", nullptr, [&ctx](const RecordSet& rs, size_t i) {
        const Valor ficha = rs.valor(i, rs.campo("FICHA")), balco = rs.valor(i, rs.campo("BALCO"));
        const bool noPer = periodo(rs, i, "DATAE", ctx);
        if (noPer && !ficha.nulo() && ficha.comoInteiro() < kLimiteOrcamentario) return true;
        if (ctx.INCORPORA_RESTOS && comecaCom(balco, "3211")) return true;
        const bool extra = comecaCom(rs.valor(i, rs.campo("CODLO")), "99") && !comecaCom(balco, "32110") && !comecaCom(balco, "3237");
        if (!extra) return false;
        int ano = 0, mes = 0, dia = 0;
        rs.valor(i, rs.campo("DATAE")).comoData().paraAMD(ano, mes, dia);
        return noPer || ano < ctx.MEXER;
    });
}

// Liquidations and sub-commitments: those of the period, and of any date
// when the run takes the carried-over commitments (sub-commitments of earlier
// dates only when paid: the others are not written).
Linhas emDuasFases(const troca::Pacote& p, const ContextoIncorporacao& ctx, const char* tabela, bool soPagasForaDoPeriodo) {
    return entidadePeriodo(p, ctx, tabela, "EMPRESA", nullptr, [&ctx, soPagasForaDoPeriodo](const RecordSet& rs, size_t i) {
        if (periodo(rs, i, "DATAE", ctx)) return true;
        if (!ctx.INCORPORA_RESTOS) return false;
        return !soPagasForaDoPeriodo || !rs.valor(i, rs.campo("DTPAG")).nulo();
    });
}

// Documents of the advances accounted for in the period (by commitment).
Linhas documentosDeAdiantamento(const troca::Pacote& p, const ContextoIncorporacao& ctx) {
    const RecordSet& ad = p.tabela("DESPESAD");
    std::unordered_set<int64_t> compromissos;
    for (size_t i : entidadePeriodo(p, ctx, "DESPESAD", "EMPRESA", "DTPRESTACAO"))
        compromissos.insert(ad.valor(i, ad.campo("PKEMP")).comoInteiro());
    return entidadePeriodo(p, ctx, "DESPESADDOC", "EMPRESA", nullptr, [&](const RecordSet& rs, size_t i) {
        return compromissos.count(rs.valor(i, rs.campo("PKEMP")).comoInteiro()) > 0;
    });
}

// Discounts of the sub-commitments of the period.
Linhas descontos(const troca::Pacote& p, const ContextoIncorporacao& ctx) {
    const RecordSet& sub = p.tabela("DESSUB");
    std::set<std::pair<int64_t, int64_t>> parcelas;
    for (size_t i : entidadePeriodo(p, ctx, "DESSUB", "EMPRESA", "DATAE"))
        parcelas.emplace(sub.valor(i, sub.campo("PKEMP")).comoInteiro(), sub.valor(i, sub.campo("NUMSUB")).comoInteiro());
    return entidadePeriodo(p, ctx, "DESCSUB", "EMPRESA", nullptr, [&](const RecordSet& rs, size_t i) {
        return parcelas.count({rs.valor(i, rs.campo("PKEMP")).comoInteiro(), rs.valor(i, rs.campo("NUMSUB")).comoInteiro()}) > 0;
    });
}

// The table: per movement step, what it takes from the file and where it
// writes it. Orders carry their value only once paid in the period (an
// order written unpaid holds 0 until a later file has it paid), so only
// those are compared.
const std::vector<Regra>& regras() {
    using P = Param;
    static const std::vector<Regra> r = {
        {"DESALD", "Alterações orçamentárias", "DESALD", alteracoes, {"NLANC", "FICHA", "DECRETO"}, {{"VALOR", "VALOR"}},
         "SELECT NLANC_UG, FICHA_UG, DECRETO, VALOR FROM DESALD WHERE EMPRESA_UG = ?", {P::Origem}, true},
        {"RESERVA", "Reservas", "RESERVA",
         [](const troca::Pacote& p, const ContextoIncorporacao& c) { return entidadePeriodo(p, c, "RESERVA", "EMPRESA", "DATA"); },
         {"RESERVA"}, {{"VALOR", "VALOR"}}, "SELECT RESERVA_UG, VALOR FROM RESERVA WHERE EMPRESA_UG = ?", {P::Origem}},
        {"EMPENHO", "Empenhos", "DESPES", empenhos, {"PKEMP", "FICHA"}, {{"VADEM", "VADEM"}},
         "SELECT A.PKEMP_UG, A.FICHA_UG, A.VADEM FROM DESPES A INNER JOIN DESDIS B ON B.FICHA = A.FICHA "
         "WHERE B.EMPRESA = ? AND A.EMPRESA_UG = ?",
         {P::Destino, P::Origem}},
        {"RECEITA_OR", "Receitas", "RECEIT",
         [](const troca::Pacote& p, const ContextoIncorporacao& c) {
             return entidadePeriodo(p, c, "RECEIT", "EMPRESA", "DTLAN",
                                    [](const RecordSet& rs, size_t i) { return rs.valor(i, rs.campo("TRANSFENTIDADE")).nulo(); });
         },
         {"NLANC", "FICHA"}, {{"VAREC", "VAREC"}},
         "SELECT A.NLANC_UG, A.FICHA_UG, A.VAREC FROM RECEIT A INNER JOIN RECDIS B ON B.FICHA = A.FICHA "
         "WHERE A.TRANSFENTIDADE IS NULL AND B.EMPRESA = ? AND A.EMPRESA_UG = ?",
         {P::Destino, P::Origem}},
        {"DESPESAD", "Prestações de contas de adiantamento", "DESPESAD",
         [](const troca::Pacote& p, const ContextoIncorporacao& c) {
             return entidadePeriodo(p, c, "DESPESAD", "EMPRESA", "DTPRESTACAO");
         },
         {"PKEMP", "NUMSUB"}, {{"TOTALPRESTACAO", "TOTALPRESTACAO"}},
         "SELECT PKEMP_UG, NUMSUB, TOTALPRESTACAO FROM DESPESAD WHERE EMPRESA_UG = ?", {P::Origem}},
        {"DESPESAD", "Documentos da prestação de contas", "DESPESADDOC", documentosDeAdiantamento, {"PKEMP", "NUMSUB", "ITEM"},
         {{"TOTAL", "TOTAL"}}, "SELECT PKEMP_UG, NUMSUB, ITEM, TOTAL FROM DESPESADDOC WHERE EMPRESA_UG = ?", {P::Origem}},
        {"LIQUIDACAO", "Liquidações", "VIEWLIQ",
         [](const troca::Pacote& p, const ContextoIncorporacao& c) { return emDuasFases(p, c, "VIEWLIQ", false); },
         {"PKEMP", "NUMSUB"}, {{"VADEM", "VADEM"}, {"VAPAG", "VAPAG"}},
         "SELECT PKEMP_UG, NUMSUB, VADEM, VAPAG FROM VIEWLIQ WHERE EMPRESA_UG = ?", {P::Origem}},
        {"PAGAMENTO", "Parcelas dos empenhos", "DESSUB",
         [](const troca::Pacote& p, const ContextoIncorporacao& c) { return emDuasFases(p, c, "DESSUB", true); },
         {"PKEMP", "NUMSUB", "NUMLIQ", "PARCELA"}, {{"VADEM", "VADEM"}},
         "SELECT PKEMP_UG, NUMSUB, NUMLIQ, PARCELA, VADEM FROM DESSUB WHERE EMPRESA_UG = ?", {P::Origem}},
        {"PAGAMENTO", "Ordens de pagamento pagas no período", "ORDPAG",
         [](const troca::Pacote& p, const ContextoIncorporacao& c) {
             return entidadePeriodo(p, c, "ORDPAG", "EMPRESA", "DATAE",
                                    [&c](const RecordSet& rs, size_t i) { return periodo(rs, i, "DTPAG", c); });
         },
         {"ORDPG", "ORDPGSEQ"}, {{"VALOR", "VALOR"}},
         "SELECT ORDPG_UG, COALESCE(ORDPGSEQ_UG, 0), VALOR FROM ORDPAG WHERE EMPRESA = ? AND EMPRESA_UG = ?",
         {P::Destino, P::Origem}},
        {"PAGAMENTO", "Cheques e documentos das ordens", "CHEQORD",
         [](const troca::Pacote& p, const ContextoIncorporacao& c) { return entidadePeriodo(p, c, "CHEQORD", "EMPRESA", "DTLAN"); },
         {"ORDPG", "CHEQORD"}, {{"VALOR", "VALOR"}},
         "SELECT E.ORDPG_UG, E.CHEQORD_UG, E.VALOR FROM CHEQORD E INNER JOIN ORDPAG A ON A.ORDPG = E.ORDPG "
         "WHERE A.EMPRESA = ? AND A.EMPRESA_UG = ?",
         {P::Destino, P::Origem}},
        {"PAGAMENTO", "Descontos das ordens", "DESCSUB", descontos, {"PKEMP", "NUMSUB", "FICHA"}, {{"VALOR", "VALOR"}},
         "SELECT PKEMP_UG, NUMSUB, FICHA_UG, VALOR FROM DESCSUB WHERE EMPRESA_UG = ?", {P::Origem}},
        {"TRANSFERENCIA", "Transferências entre contas", "TRANSFERENCIA",
         [](const troca::Pacote& p, const ContextoIncorporacao& c) {
             return entidadePeriodo(p, c, "TRANSFERENCIA", "EMPRESA", "DTLAN");
         },
         {"NTRANSF"}, {{"VALOR", "VALOR"}}, "SELECT NTRANSF_UG, VALOR FROM TRANSFERENCIA WHERE EMPRESA_UG = ?", {P::Origem}},
        {"CONDIA_TCE", "Lançamentos do diário", "CONDIA_TCE",
         [](const troca::Pacote& p, const ContextoIncorporacao& c) { return entidadePeriodo(p, c, "CONDIA_TCE", "UG", "DATAE"); },
         {"SEQUENCIA"}, {{"DEBIT", "DEBIT"}, {"CREDI", "CREDI"}},
         "SELECT SEQUENCIA_UG, DEBIT, CREDI FROM CONDIA_TCE WHERE UG = ? AND UG_UG = ?", {P::Destino, P::Origem}},
    };
    return r;
}

// A key value as text that compares equal across the file's and the
// database's types: numbers by value (5, 5.0 and "5" alike), texts trimmed.
std::string chaveDe(const Valor& v) {
    // A missing number is recorded as 0 by the steps (an order without sequence).
    if (v.nulo()) return "0";
    if (v.ehInteiro()) return std::to_string(v.comoInteiro());
    if (v.ehDouble() || v.ehDecimal()) {
        Decimal d = v.comoDecimal();
        while (d.escala > 0 && d.valor % 10 == 0) {
            d.valor /= 10;
            --d.escala;
        }
        return d.texto();
    }
    std::string t = aparar(v.comoTexto());
    if (const auto d = Decimal::deTexto(t); d && !t.empty()) return chaveDe(Valor(*d));
    return t;
}

// The amounts of one source key: the file's and the database's. Kept per
// key in a hash table (one text per key) sized for the file's rows, so that
// the check takes little memory and time beside the run; the keys listed in
// the summary are put in order of their values at the end.
struct Montante {
    Decimal arquivo[2] = {Decimal{0, 2}, Decimal{0, 2}};
    Decimal base[2] = {Decimal{0, 2}, Decimal{0, 2}};
    size_t linha = 0;    // the first file row with the key (its description)
    bool naBase = false; // the database holds rows with the key
};

// The key's values as texts, each followed by a NUL, appended to `saida`.
template <typename F>
void juntaChave(size_t n, F&& valor, std::string& saida) {
    saida.clear();
    for (size_t k = 0; k < n; ++k) {
        saida += chaveDe(valor(k));
        saida += '\0';
    }
}

std::string descreveChave(const std::vector<const char*>& nomes, const std::vector<std::string>& chave) {
    std::string s;
    for (size_t i = 0; i < nomes.size(); ++i) s += (i ? ", " : "") + std::string(nomes[i]) + " " + win1252ParaUtf8(chave[i]);
    return s;
}

void confereRegra(bd::Transacao& t, const troca::Pacote& pacote, const ContextoIncorporacao& ctx, const Regra& regra,
                  Conferencia& c) {
    const RecordSet& rs = pacote.tabela(regra.tabelaArquivo);
    const Linhas linhas = regra.linhas(pacote, ctx);
    const size_t nv = regra.valores.size();
    if (nv > 2) throw Erro("conferência: mais de dois valores por tabela em " + std::string(regra.tabelaArquivo));
    std::vector<TotalConferido> totais(nv);
    for (size_t v = 0; v < nv; ++v) {
        totais[v].passo = regra.passo;
        totais[v].rotulo = std::string(regra.descricao) + " (" + regra.tabelaArquivo + "." + regra.valores[v].second + ")";
    }
    // The file's amounts by source key (a key repeated in the file adds up).
    std::unordered_map<std::string, Montante> arquivo;
    arquivo.reserve(linhas.size());
    std::vector<int> fc, fv;
    for (const char* k : regra.chaves) fc.push_back(rs.campo(k));
    for (const auto& [k, _] : regra.valores) fv.push_back(rs.campo(k));
    std::string chave;
    for (size_t i : linhas) {
        juntaChave(fc.size(), [&](size_t k) { return rs.valor(i, fc[k]); }, chave);
        const auto [it, nova] = arquivo.try_emplace(chave);
        Montante& m = it->second;
        if (nova) m.linha = i;
        for (size_t v = 0; v < nv; ++v) {
            Decimal x = dinheiro(rs.valor(i, fv[v]));
            x = regra.centavos ? arredondaValor(x) : reescala(x, 4);
            m.arquivo[v] += x;
        }
        for (auto& tc : totais) ++tc.linhas;
    }
    if (arquivo.empty()) return;

    // The database's amounts by the same keys.
    {
        std::vector<Valor> params;
        for (Param p : regra.parametros) switch (p) {
            case Param::Destino: params.emplace_back(Valor(ctx.EMPRESA).comoInteiro()); break;
            case Param::Origem: params.emplace_back(Valor(ctx.EMPRESA_UG).comoInteiro()); break;
            case Param::Inicio: params.emplace_back(ctx.DATAINICIAL); break;
            case Param::Fim: params.emplace_back(ctx.DATAFINAL); break;
            }
        bd::Comando q(t, regra.consultaBase);
        q.abre(params);
        const size_t nk = regra.chaves.size();
        while (q.proxima()) {
            juntaChave(nk, [&](size_t k) { return q.valor(k); }, chave);
            const auto it = arquivo.find(chave);
            if (it == arquivo.end()) continue;
            Montante& m = it->second;
            m.naBase = true;
            for (size_t v = 0; v < nv; ++v) m.base[v] += reescala(q.decimal(nk + v), 4);
        }
    }

    // Totals over every key; the keys to list kept apart.
    std::vector<const Montante*> comDiferenca, semBase;
    for (const auto& [k, m] : arquivo) {
        if (!m.naBase) {
            for (size_t v = 0; v < nv; ++v) {
                totais[v].semCorrespondente += m.arquivo[v];
                ++totais[v].linhasSemCorrespondente;
                totais[v].arquivo += m.arquivo[v];
            }
            semBase.push_back(&m);
            continue;
        }
        bool difere = false;
        for (size_t v = 0; v < nv; ++v) {
            totais[v].arquivo += m.arquivo[v];
            totais[v].base += m.base[v];
            difere = difere || m.arquivo[v] != m.base[v];
        }
        if (difere) comDiferenca.push_back(&m);
    }
    // Listed in the order of their keys' values (as texts, one by one).
    const auto partes = [&](const Montante& m) {
        std::vector<std::string> r;
        for (int f : fc) r.push_back(chaveDe(rs.valor(m.linha, f)));
        return r;
    };
    const auto emOrdem = [&](const std::vector<const Montante*>& ms) {
        std::vector<std::pair<std::vector<std::string>, const Montante*>> r;
        r.reserve(ms.size());
        for (const Montante* m : ms) r.emplace_back(partes(*m), m);
        std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return r;
    };
    size_t naoListadas = 0, naoListadasSem = 0;
    size_t listadasSem = 0;
    for (const auto& [p, m] : emOrdem(semBase)) {
        if (listadasSem++ >= kListadosPorTabela) {
            ++naoListadasSem;
            continue;
        }
        std::string s = std::string(regra.descricao) + " - " + descreveChave(regra.chaves, p) + ":";
        for (size_t v = 0; v < nv; ++v) s += " " + std::string(regra.valores[v].second) + " " + formataValorResumo(m->arquivo[v]);
        c.semCorrespondente.push_back({regra.passo, s});
    }
    size_t listadas = 0;
    for (const auto& [p, m] : emOrdem(comDiferenca)) {
        if (listadas++ >= kListadosPorTabela) {
            ++naoListadas;
            continue;
        }
        std::string s;
        for (size_t v = 0; v < nv; ++v)
            if (m->arquivo[v] != m->base[v])
                s += std::string(s.empty() ? "" : ";") + " " + regra.valores[v].second + " no arquivo " +
                     formataValorResumo(m->arquivo[v]) + ", na base " + formataValorResumo(m->base[v]);
        c.diferencas.push_back({regra.passo, std::string(regra.descricao) + " - " + descreveChave(regra.chaves, p) + ":" + s});
    }
    if (naoListadas)
        c.diferencas.push_back({regra.passo, std::string(regra.descricao) + ": e mais " + std::to_string(naoListadas) +
                                                 " linhas com diferença"});
    if (naoListadasSem)
        c.semCorrespondente.push_back({regra.passo, std::string(regra.descricao) + ": e mais " +
                                                        std::to_string(naoListadasSem) + " linhas"});
    for (auto& tc : totais) c.totais.push_back(std::move(tc));
}

} // namespace

const std::vector<std::string>& passosConferidos() {
    static const std::vector<std::string> r = [] {
        std::vector<std::string> v;
        for (const Regra& g : regras())
            if (std::find(v.begin(), v.end(), g.passo) == v.end()) v.push_back(g.passo);
        return v;
    }();
    return r;
}

Conferencia confere(bd::Conexao& con, const troca::Pacote& pacote, const ContextoIncorporacao& ctx,
                    const std::vector<std::string>& passos) {
    bd::Transacao t(con, bd::ModoTransacao::LeituraInstantanea);
    Conferencia c = confere(t, pacote, ctx, passos);
    t.commit();
    return c;
}

Conferencia confere(bd::Transacao& t, const troca::Pacote& pacote, const ContextoIncorporacao& ctx,
                    const std::vector<std::string>& passos) {
    Conferencia c;
    for (const Regra& r : regras())
        if (std::find(passos.begin(), passos.end(), r.passo) != passos.end()) confereRegra(t, pacote, ctx, r, c);
    return c;
}

void Conferencia::gravaNoResumo(Resumo& resumo) const {
    if (totais.empty()) return;
    resumo.acrescentaLinha(Resumo::preencheTitulo("CONFERÊNCIA DO ARQUIVO COM A BASE CONSOLIDADA"));
    for (const TotalConferido& t : totais) {
        std::string l = " " + t.rotulo + ": arquivo " + formataValorResumo(t.arquivo) + " (" + std::to_string(t.linhas) +
                        " linhas); base " + formataValorResumo(t.base);
        if (t.linhasSemCorrespondente)
            l += "; não incorporado " + formataValorResumo(t.semCorrespondente) + " (" +
                 std::to_string(t.linhasSemCorrespondente) + " linhas)";
        resumo.acrescentaLinha(l);
    }
    if (diferencas.empty()) {
        resumo.acrescentaLinha(" Nenhuma diferença entre o arquivo e a base consolidada.");
    } else {
        resumo.acrescentaLinha(" DIFERENÇAS ENTRE O ARQUIVO E A BASE CONSOLIDADA (" + std::to_string(diferencas.size()) + "):");
        for (const auto& d : diferencas) resumo.acrescentaLinha("    " + d.passo + ": " + d.texto);
    }
    if (!semCorrespondente.empty()) {
        resumo.acrescentaLinha(" Linhas do arquivo não incorporadas (rejeitadas pelas etapas, ver acima):");
        for (const auto& d : semCorrespondente) resumo.acrescentaLinha("    " + d.passo + ": " + d.texto);
    }
    resumo.acrescentaLinha(" ");
}

} // namespace kimb::incorp
