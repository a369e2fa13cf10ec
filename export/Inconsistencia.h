#pragma once
// Consistency check that must pass before an entity's data is exported, and
// the automatic correction of duplicated suppliers.
#include <string>
#include <vector>

namespace kimb {
class TDM;
}

namespace kimb::exporta {

// Separator of the report panel: 121 asterisks.
extern const std::string SEPARADOR_INCONSISTENCIA;

// Runs both checks (routine postings of months 1 to `mes` for every entity
// other than the consolidating one; suppliers sharing a tax number) and
// returns the panel's lines (UTF-8) in order. Empty when nothing was found.
// Database failures throw kimb::Erro.
std::vector<std::string> verifica_inconsistencia(TDM& dm, int mes);

// Deletes, for every duplicated tax number, the suppliers after the first
// (lowest CODIF) that no row of CADCONV, CONDIA_TCE, CONTRATOS, DESPES,
// EXTRA, ORDPAG, RECEIT or TABEMPRESA refers to. Returns how many were
// deleted. A supplier the database refuses to delete ends the correction with
// kimb::Erro; the deletions made before it stay.
int corrige_inconsistencia(TDM& dm);

} // namespace kimb::exporta
