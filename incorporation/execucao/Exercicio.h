#pragma once
// The fiscal year a loaded exchange file holds, and what a run's period makes
// of it: a file of another year, or a period outside the consolidated
// database's year, is refused before anything is written; a period that
// reaches past the file's last month with movements is only warned about.
#include "data/Valor.h"

#include <optional>
#include <string>

namespace kimb::troca {
class Pacote;
}

namespace kimb::incorp {

// The year and last month of the file's movements: the latest date among the
// commitments' issue dates, revenue entries, budget changes, credit orders and
// daily postings (commitments of earlier years, carried over, are part of any
// file: the latest date is the year's). Empty when the file has no movement.
struct ExercicioArquivo {
    int ano = 0;
    int ultimoMes = 0;
};
std::optional<ExercicioArquivo> exercicioDoArquivo(const troca::Pacote& pacote);

// The refusal of a run of `inicio`..`fim` with a file into a database of year
// `anoBase` (UTF-8, naming both years or the dates), or empty when it may go on.
std::optional<std::string> recusaExercicio(const std::optional<ExercicioArquivo>& arquivo, int anoBase, const Data& inicio,
                                           const Data& fim);

// The warning for a period that ends after the file's last month with
// movements, or empty.
std::optional<std::string> avisoPeriodoAlemDoArquivo(const std::optional<ExercicioArquivo>& arquivo, const Data& fim);

} // namespace kimb::incorp
