/*
 * Reports, for one year and database, which months each pair of target and source entity has
 * incorporated. levantaSituacao sums each module's incorporated rows by pair and month in one
 * read-only snapshot and reads the entity names. It then reads the headers of the kept summary
 * files to find each pair's latest run and the months its concluded runs covered. The four month
 * states are chosen from those sums and coverages. textoSituacao renders the result as a month
 * grid, month lists, the last run and a table of totals per module.
 */
#include "incorporation/situacao/Situacao.h"

#include "common/Texto.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Transacao.h"
#include "incorporation/execucao/Simulacao.h"
#include "incorporation/resumo/Resumo.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

namespace fs = std::filesystem;

namespace kimb::incorp {

// The order must match kConsultas: entry m names the module whose totals land in total[m].
const std::array<const char*, kModulosSituacao> kNomesModulosSituacao = {"Alterações", "Empenhado", "Liquidado",
                                                                         "Pago", "Arrecadado"};

namespace {

// Per module: target entity, source entity, month, total and rows of the
// incorporated rows (those with their source key) dated in the year.
const char* const kConsultas[kModulosSituacao] = {
    "SELECT DESDIS.EMPRESA, DESALD.EMPRESA_UG, EXTRACT(MONTH FROM DESALD.DTLAN), "
    "SUM(CAST(DESALD.VALOR AS NUMERIC(18,4))), COUNT(*) FROM DESALD INNER JOIN DESDIS ON DESDIS.FICHA = DESALD.FICHA "
    "WHERE DESALD.NLANC_UG IS NOT NULL AND DESALD.EMPRESA_UG IS NOT NULL AND EXTRACT(YEAR FROM DESALD.DTLAN) = ? "
    "GROUP BY 1, 2, 3",
    "SELECT DESDIS.EMPRESA, DESPES.EMPRESA_UG, EXTRACT(MONTH FROM DESPES.DATAE), "
    "SUM(CAST(DESPES.VADEM AS NUMERIC(18,4))), COUNT(*) FROM DESPES INNER JOIN DESDIS ON DESDIS.FICHA = DESPES.FICHA "
    "WHERE DESPES.PKEMP_UG IS NOT NULL AND DESPES.EMPRESA_UG IS NOT NULL AND EXTRACT(YEAR FROM DESPES.DATAE) = ? "
    "GROUP BY 1, 2, 3",
    "SELECT DESDIS.EMPRESA, VIEWLIQ.EMPRESA_UG, EXTRACT(MONTH FROM VIEWLIQ.DATAE), "
    "SUM(CAST(VIEWLIQ.VADEM AS NUMERIC(18,4))), COUNT(*) FROM VIEWLIQ INNER JOIN DESPES ON DESPES.PKEMP = VIEWLIQ.PKEMP "
    "INNER JOIN DESDIS ON DESDIS.FICHA = DESPES.FICHA "
    "WHERE VIEWLIQ.PKEMP_UG IS NOT NULL AND VIEWLIQ.EMPRESA_UG IS NOT NULL AND EXTRACT(YEAR FROM VIEWLIQ.DATAE) = ? "
    "GROUP BY 1, 2, 3",
    "SELECT ORDPAG.EMPRESA, ORDPAG.EMPRESA_UG, EXTRACT(MONTH FROM ORDPAG.DATAE), "
    "SUM(CAST(ORDPAG.VALOR AS NUMERIC(18,4))), COUNT(*) FROM ORDPAG "
    "WHERE ORDPAG.ORDPG_UG IS NOT NULL AND ORDPAG.EMPRESA_UG IS NOT NULL AND ORDPAG.EMPRESA IS NOT NULL "
    "AND EXTRACT(YEAR FROM ORDPAG.DATAE) = ? GROUP BY 1, 2, 3",
    "SELECT RECDIS.EMPRESA, RECEIT.EMPRESA_UG, EXTRACT(MONTH FROM RECEIT.DTLAN), "
    "SUM(CAST(RECEIT.VAREC AS NUMERIC(18,4))), COUNT(*) FROM RECEIT INNER JOIN RECDIS ON RECDIS.FICHA = RECEIT.FICHA "
    "WHERE RECEIT.NLANC_UG IS NOT NULL AND RECEIT.EMPRESA_UG IS NOT NULL AND EXTRACT(YEAR FROM RECEIT.DTLAN) = ? "
    "GROUP BY 1, 2, 3",
};

// Indexed by month minus one through abreviaturaMes.
const char* const kMeses[12] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez"};

// A kept summary's header.
struct Guardado {
    // dataOrdem is the date rewritten to sort as text. mesDe and mesAte stay 0 when the period is
    // not a range within one year, so such a run covers no month.
    std::string banco, data, dataOrdem, periodo, situacao, arquivo, nomeOrigem;
    int64_t empresa = -1, empresaUg = -1;
    int ano = 0, mesDe = 0, mesAte = 0;
};

// Right-aligned in `largura` characters (UTF-8 counted by characters).
std::string aDireita(const std::string& t, size_t largura) {
    size_t n = 0;
    for (char ch : t)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    // Example: "Pago" in 17 gives 13 spaces then "Pago". A text as wide as the column or wider
    // still gets one leading space, so columns stay apart.
    return n >= largura ? " " + t : std::string(largura - n, ' ') + t;
}

bool comeca(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
std::string depois(const std::string& s, const std::string& p) { return s.substr(p.size()); }

// -1 marks a field that is not a number; std::stoll throws when no digits start the text.
int64_t numero(const std::string& t) {
    try {
        size_t n = 0;
        const long long v = std::stoll(t, &n);
        return n ? v : -1;
    } catch (...) {
        return -1;
    }
}

// "DD/MM/AAAA" -> month and year; false when it is not that.
bool diaMesAno(const std::string& t, int& mes, int& ano) {
    // Example: "01/03/2024" gives month 3 and year 2024. Only the first ten characters are read.
    if (t.size() < 10 || t[2] != '/' || t[5] != '/') return false;
    mes = static_cast<int>(numero(t.substr(3, 2)));
    ano = static_cast<int>(numero(t.substr(6, 4)));
    return mes >= 1 && mes <= 12 && ano > 0;
}

bool leGuardado(const fs::path& arquivo, Guardado& g) {
    std::ifstream f(arquivo, std::ios::binary);
    std::string l;
    bool primeira = true;
    while (std::getline(f, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (primeira && l == kLinhaSimulacao) return false; // a dry run changed nothing
        primeira = false;
        // Only the header is read. It ends at the first blank line, as textoArquivoResumo writes
        // it.
        if (l.empty()) break; // the header ends at the first blank line
        if (comeca(l, "Base consolidada: ")) g.banco = depois(l, "Base consolidada: ");
        else if (comeca(l, "Arquivo: ")) g.arquivo = depois(l, "Arquivo: ");
        else if (comeca(l, "Data: ")) {
            g.data = depois(l, "Data: ");
            // "DD/MM/AAAA HH:MM:SS" sorted as "AAAAMMDD HH:MM:SS"
            if (g.data.size() >= 10) g.dataOrdem = g.data.substr(6, 4) + g.data.substr(3, 2) + g.data.substr(0, 2) + g.data.substr(10);
        } else if (comeca(l, "Entidade de origem (no arquivo): ")) {
            const std::string r = depois(l, "Entidade de origem (no arquivo): ");
            const size_t h = r.find(" - ");
            // Without " - ", the whole rest of the line is taken as the code.
            g.empresaUg = numero(r.substr(0, h));
            if (h != std::string::npos) g.nomeOrigem = r.substr(h + 3);
        } else if (comeca(l, "Entidade de destino (na base consolidada): ")) {
            g.empresa = numero(depois(l, "Entidade de destino (na base consolidada): "));
        } else if (comeca(l, "Período: ")) {
            g.periodo = depois(l, "Período: ");
            const size_t a = g.periodo.find(" a ");
            int anoAte = 0;
            // Example: "01/01/2024 a 31/03/2024" gives year 2024 and months 1 to 3. If the two
            // years differ, both months are reset to 0.
            if (a == std::string::npos || !diaMesAno(g.periodo, g.mesDe, g.ano) ||
                !diaMesAno(g.periodo.substr(a + 3), g.mesAte, anoAte) || anoAte != g.ano)
                g.mesDe = g.mesAte = 0;
        } else if (comeca(l, "Situação: ")) {
            g.situacao = depois(l, "Situação: ");
        }
    }
    // Files without both entity codes and a date, such as the batch overview, are skipped.
    return g.empresa >= 0 && g.empresaUg >= 0 && !g.dataOrdem.empty();
}

// Whether two database strings name the same database.
bool mesmaBase(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code e1, e2;
    // Different strings may still name the same file, so weakly_canonical resolves both; any error
    // makes them count as different.
    const fs::path pa = fs::weakly_canonical(a, e1), pb = fs::weakly_canonical(b, e2);
    return !e1 && !e2 && pa == pb;
}

} // namespace

const char* abreviaturaMes(int mes) { return mes >= 1 && mes <= 12 ? kMeses[mes - 1] : "?"; }

SituacaoConsolidacao levantaSituacao(bd::Conexao& c, int ano, const std::string& pastaResumos) {
    SituacaoConsolidacao s;
    s.ano = ano;
    s.banco = c.parametros().banco;
    struct Mes {
        std::array<Decimal, kModulosSituacao> total{};
        int64_t linhas = 0;
        bool comValor = false;
    };
    struct Dados {
        std::array<Mes, 12> meses{};
        const Guardado* ultimo = nullptr;
        std::array<bool, 12> cobertos{};
    };
    std::map<std::pair<int64_t, int64_t>, Dados> porEntidade;
    std::map<int64_t, std::string> nomes;

    // All queries and the name lookup read one snapshot, so the module totals agree with each
    // other.
    bd::Transacao t(c, bd::ModoTransacao::LeituraInstantanea);
    for (int m = 0; m < kModulosSituacao; ++m) {
        bd::Comando q(t, kConsultas[m]);
        q.abre({Valor(static_cast<int64_t>(ano))});
        while (q.proxima()) {
            const int64_t mes = q.inteiro(2);
            // Rows without a target or source entity, or with a month outside 1..12, are dropped.
            if (q.valor(0).nulo() || q.valor(1).nulo() || mes < 1 || mes > 12) continue;
            Mes& x = porEntidade[{q.inteiro(0), q.inteiro(1)}].meses[static_cast<size_t>(mes - 1)];
            // A null sum counts as zero.
            const Decimal v = q.valor(3).nulo() ? Decimal{} : q.decimal(3);
            x.total[static_cast<size_t>(m)] += v;
            x.linhas += q.inteiro(4);
            // A month counts as valued only when some module's total is non-zero. Rows whose
            // values cancel out leave comValor false.
            if (v.sinal() != 0) x.comValor = true;
        }
    }
    {
        bd::Comando q(t, "SELECT EMPRESA, NOME FROM TABEMPRESA");
        q.abre();
        while (q.proxima())
            if (!q.valor(0).nulo()) nomes[q.inteiro(0)] = win1252ParaUtf8(aparar(q.valor(1).comoTexto()));
    }
    t.commit();

    // The kept summaries of real runs on this database and year.
    std::vector<Guardado> guardados;
    std::error_code ec;
    // Only the top level of the folder is scanned. A missing folder leaves the state from the
    // database alone.
    if (!pastaResumos.empty() && fs::is_directory(pastaResumos, ec))
        for (const auto& e : fs::directory_iterator(pastaResumos, ec)) {
            if (e.path().extension() != ".txt") continue;
            Guardado g;
            // Only this year's real runs on this database count; leGuardado rejects dry runs.
            if (leGuardado(e.path(), g) && g.ano == ano && mesmaBase(g.banco, s.banco)) guardados.push_back(std::move(g));
        }
    for (const Guardado& g : guardados) {
        // A pair known only from summaries gets an entry too, so it is listed even with no rows in
        // the database.
        Dados& d = porEntidade[{g.empresa, g.empresaUg}];
        // ultimo points into guardados, which must not change after this loop.
        if (!d.ultimo || d.ultimo->dataOrdem < g.dataOrdem) d.ultimo = &g;
        // Only concluded runs cover months, and coverage later turns an empty month into
        // SemMovimento.
        if (comeca(g.situacao, "concluída") && g.mesDe > 0)
            for (int m = g.mesDe; m <= g.mesAte; ++m) d.cobertos[static_cast<size_t>(m - 1)] = true;
    }

    for (const auto& [chave, d] : porEntidade) {
        SituacaoEntidade e;
        e.empresa = chave.first;
        e.empresaUg = chave.second;
        auto n = nomes.find(e.empresa);
        if (n != nomes.end()) e.nome = n->second;
        for (size_t m = 0; m < 12; ++m) {
            const Mes& x = d.meses[m];
            e.totais[m] = x.total;
            // The checks run in order: valued rows first, then rows summing to zero, then coverage
            // by a concluded run. Example: March rows totalling zero give Desincorporado even if a
            // concluded run covered March.
            if (x.comValor)
                e.meses[m] = EstadoMes::Incorporado;
            else if (x.linhas > 0)
                e.meses[m] = EstadoMes::Desincorporado;
            else if (d.cobertos[m])
                e.meses[m] = EstadoMes::SemMovimento;
            else
                e.meses[m] = EstadoMes::NaoIncorporado;
        }
        if (d.ultimo) {
            e.nomeOrigem = d.ultimo->nomeOrigem;
            e.ultimaData = d.ultimo->data;
            e.ultimoPeriodo = d.ultimo->periodo;
            e.ultimaSituacao = d.ultimo->situacao;
            e.ultimoArquivo = d.ultimo->arquivo;
        }
        s.entidades.push_back(std::move(e));
    }
    return s;
}

std::vector<std::string> textoSituacao(const SituacaoConsolidacao& s) {
    std::vector<std::string> r;
    r.push_back(Resumo::preencheTitulo("SITUAÇÃO DA CONSOLIDAÇÃO - EXERCÍCIO " + std::to_string(s.ano)));
    r.push_back(" Base consolidada: " + s.banco);
    if (s.entidades.empty()) {
        r.push_back(" Nenhuma entidade incorporada nesta base no exercício " + std::to_string(s.ano) + ".");
        return r;
    }
    r.push_back(" Legenda: X incorporado, o incorporado sem movimento, - desincorporado, . não incorporado");
    for (const SituacaoEntidade& e : s.entidades) {
        r.push_back(" ");
        std::string cab = " Entidade " + std::to_string(e.empresa) + " - " + e.nome + " (código " +
                          std::to_string(e.empresaUg) + " no arquivo";
        // The name in the file is shown only when it differs from the database's name.
        if (!e.nomeOrigem.empty() && e.nomeOrigem != e.nome) cab += ": " + e.nomeOrigem;
        r.push_back(cab + ")");
        std::string l1 = "   ", l2 = "   ";
        // Each month takes four characters in both lines, so each mark sits under its month's
        // label.
        for (int m = 1; m <= 12; ++m) {
            l1 += std::string(abreviaturaMes(m)) + " ";
            const char* marca = ".";
            switch (e.meses[static_cast<size_t>(m - 1)]) {
            case EstadoMes::Incorporado: marca = "X"; break;
            case EstadoMes::SemMovimento: marca = "o"; break;
            case EstadoMes::Desincorporado: marca = "-"; break;
            case EstadoMes::NaoIncorporado: break;
            }
            l2 += std::string(" ") + marca + "  ";
        }
        r.push_back(l1);
        r.push_back(l2);
        std::string inc, falta;
        for (int m = 1; m <= 12; ++m) {
            std::string& lista = e.incorporado(m) ? inc : falta;
            lista += (lista.empty() ? "" : ", ") + std::string(abreviaturaMes(m));
        }
        r.push_back(" Meses incorporados: " + (inc.empty() ? std::string("nenhum") : inc));
        r.push_back(" Meses não incorporados: " + (falta.empty() ? std::string("nenhum") : falta));
        if (e.ultimaData.empty())
            r.push_back(" Última incorporação: nenhum resumo guardado");
        else
            r.push_back(" Última incorporação: " + e.ultimaData + ", período " + e.ultimoPeriodo + ": " + e.ultimaSituacao);
        std::string t = " Mês ";
        for (const char* n : kNomesModulosSituacao) {
            t += aDireita(n, 17);
        }
        r.push_back(t);
        for (int m = 1; m <= 12; ++m) {
            const auto& tot = e.totais[static_cast<size_t>(m - 1)];
            bool algum = false;
            for (const Decimal& v : tot) algum = algum || v.sinal() != 0;
            // Months without any value are left out of the table unless they are Desincorporado,
            // which still get a row of zeros.
            if (!algum && e.meses[static_cast<size_t>(m - 1)] != EstadoMes::Desincorporado) continue;
            std::string l = std::string(" ") + abreviaturaMes(m) + " ";
            for (const Decimal& v : tot) {
                l += aDireita(formataValorResumo(v), 17);
            }
            r.push_back(l);
        }
    }
    return r;
}

} // namespace kimb::incorp
