/*
 * Works out which fiscal year and last month a loaded exchange file covers, and checks a run's
 * period against it. The file's year and month come from the latest movement date found across
 * several tables of the package. recusaExercicio and avisoPeriodoAlemDoArquivo both take that
 * result, or its absence, from exercicioDoArquivo. The first returns a refusal text. The second
 * returns a warning text.
 */
#include "Exercicio.h"

#include "data/RecordSet.h"
#include "exchange/Pacote.h"

#include <cstdio>
#include <utility>

namespace kimb::incorp {

namespace {

// The file's movement dates that say which months it carries.
const std::pair<const char*, const char*> kDatasDeMovimento[] = {
    {"DESPES", "DATAE"}, {"RECEIT", "DTLAN"}, {"DESALD", "DTLAN"}, {"ORDCRE", "DTLAN"}, {"CONDIA_TCE", "DATAE"},
};

// Formats a date as day/month/year with zero padding, e.g. year 2024, month 3, day 5 gives
// "05/03/2024".
std::string dia(const Data& d) {
    int a = 0, m = 0, di = 0;
    d.paraAMD(a, m, di);
    char t[16];
    std::snprintf(t, sizeof t, "%02d/%02d/%04d", di, m, a);
    return t;
}

} // namespace

std::optional<ExercicioArquivo> exercicioDoArquivo(const troca::Pacote& pacote) {
    std::optional<Data> ultima;
    for (const auto& [tabela, coluna] : kDatasDeMovimento) {
        const RecordSet* rs = nullptr;
        // If looking a table up in the package throws, that table is skipped and the remaining
        // tables still count.
        try {
            rs = &pacote.tabela(tabela);
        } catch (const std::exception&) {
            continue;
        }
        const int c = rs->indiceCampo(coluna);
        // A table without the date column adds nothing.
        if (c < 0) continue;
        for (size_t i = 0; i < rs->linhasArmazenadas(); ++i) {
            const EstadoLinha e = rs->estado(i);
            // Deleted and discarded rows do not count toward the latest date.
            if (e == EstadoLinha::Excluida || e == EstadoLinha::Descartada) continue;
            const Valor v = rs->valor(i, c);
            if (v.nulo()) continue;
            const Data d = v.comoData();
            // Only a strictly later date replaces the current one, so ties change nothing.
            if (!ultima || d > *ultima) ultima = d;
        }
    }
    // No dated row in any table gives no year, and both checks below then treat the file as having
    // no year.
    if (!ultima) return std::nullopt;
    ExercicioArquivo r;
    int d = 0;
    // The day is discarded, e.g. a latest date of 2023-11-30 gives ano 2023 and ultimoMes 11.
    ultima->paraAMD(r.ano, r.ultimoMes, d);
    return r;
}

std::optional<std::string> recusaExercicio(const std::optional<ExercicioArquivo>& arquivo, int anoBase, const Data& inicio,
                                           const Data& fim) {
    const std::string base = std::to_string(anoBase);
    // An anoBase of 0 or less turns off both checks. The file's year is checked first, so a file
    // of another year gets the message naming years, not dates.
    if (arquivo && anoBase > 0 && arquivo->ano != anoBase)
        return "O arquivo contém o exercício de " + std::to_string(arquivo->ano) + " e a base consolidada é do exercício de " +
               base + ": a incorporação não pode ser feita.";
    // m and d are scratch values overwritten by both calls; only the two years are compared.
    int ai = 0, af = 0, m = 0, d = 0;
    inicio.paraAMD(ai, m, d);
    fim.paraAMD(af, m, d);
    // Both ends must fall in the base year, e.g. base 2024 with 2024-12-01 to 2025-01-31 is
    // refused because af is 2025.
    if (anoBase > 0 && (ai != anoBase || af != anoBase))
        return "O período de " + dia(inicio) + " a " + dia(fim) + " está fora do exercício de " + base +
               " da base consolidada: a incorporação não pode ser feita.";
    return std::nullopt;
}

std::optional<std::string> avisoPeriodoAlemDoArquivo(const std::optional<ExercicioArquivo>& arquivo, const Data& fim) {
    // A file with no movement has no last month, so there is nothing to warn about.
    if (!arquivo) return std::nullopt;
    int a = 0, m = 0, d = 0;
    fim.paraAMD(a, m, d);
    // With movements up to 06/2024, an end of 2024-07-31 gives m 7 > 6 and a warning. An end of
    // 2024-06-30, or any end in an earlier year, gives none.
    if (a < arquivo->ano || (a == arquivo->ano && m <= arquivo->ultimoMes)) return std::nullopt;
    char mes[16];
    std::snprintf(mes, sizeof mes, "%02d/%04d", arquivo->ultimoMes, arquivo->ano);
    return "O arquivo tem movimento até " + std::string(mes) + " e o período vai até " + dia(fim) +
           ": os meses seguintes não têm o que incorporar neste arquivo.";
}

} // namespace kimb::incorp
