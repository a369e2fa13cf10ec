#pragma once
// What the movement steps share: the translations of source keys into the
// consolidated database's own, which they need for every row of the file, and
// the treatment of a row found already incorporated.
//
// Each translation is loaded once, inside the step's transaction, and then
// answers from memory what the query for one row would answer: the first row
// in the database's order. Rows the step itself writes are added where a
// later row of the same step must see them.
#include "data/RecordSet.h"
#include "data/Valor.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kimb::incorp {

class Etapa;
struct ContextoIncorporacao;

// Appends a row to an in-memory set from (field, value) pairs, each value read
// as its field's type; fields not named stay null. Returns its position.
size_t acrescentaLinha(RecordSet& rs, const std::vector<std::pair<std::string_view, Valor>>& valores);

// The target allocation of a source allocation: the target entity's
// allocation that holds the source entity and the source number in its
// provenance (EMPRESA_UG, FICHA_UG), as the allocation steps wrote it.
class FichasAlvo {
public:
    // `tabela`: "DESDIS" (expense) or "RECDIS" (revenue).
    void carrega(Etapa& e, std::string_view tabela);
    // The target allocation number; null when the source allocation has none.
    Valor ficha(const Valor& fichaUg);

private:
    RecordSet rs_{"fichasAlvo"};
};

// Suppliers are shared by all entities: a file's supplier code is the
// supplier that keeps it in CODIF_UG, else the supplier with that very code.
class Fornecedores {
public:
    void carrega(Etapa& e);
    // 0 for a blank or unknown code (the row then keeps the file's code).
    int64_t codif(const Valor& codifArquivo);

private:
    RecordSet rs_{"fornecedores"};
};

// Standard histories are matched by their text, not by their number: the
// file's history of that code, upper-cased as the database upper-cases, equal
// to a history of the consolidated database (trailing blanks aside).
class Historicos {
public:
    void carrega(Etapa& e, const RecordSet& historicosArquivo);
    // 0 for a blank code, a code the file does not describe, or a text the
    // consolidated database lacks (the row then keeps the file's code).
    int64_t histo(const Valor& histoArquivo) const;

private:
    std::unordered_map<int64_t, std::string> arquivo_; // file code -> text
    std::unordered_map<std::string, int64_t> base_;   // text -> consolidated code
};

// The incorporated commitment of a source commitment key of the source entity.
class CompromissosDaOrigem {
public:
    void carrega(Etapa& e);
    // 0 for a blank key or a commitment not incorporated.
    int64_t pkemp(const Valor& pkempArquivo);

private:
    RecordSet rs_{"compromissos"};
};

// Counts a file row: written (incorporated, its value added to the step's
// total) or refused (rejected). Returns `gravada`.
bool contaLinha(ContextoIncorporacao& ctx, bool gravada, const Valor& valor);

// A file row found by its provenance in the target set `alvo` (positioned on
// it): with a value in `campoValor` it is left alone and counted as rejected;
// with 0 (emptied by a disincorporation) it gets the file's value through the
// statement `sql` and counts as incorporated, its value added to the total.
void reincorpora(Etapa& e, RecordSet& alvo, const char* campoValor, const Valor& valorArquivo, const std::string& sql,
                 const std::vector<Valor>& params);

// The refusal of a row whose source allocation has no counterpart in the
// target entity: "Reserva 12: a ficha 34 da entidade incorporada não tem
// ficha correspondente na base da Prefeitura."
std::string semFichaAlvo(std::string_view oQue, const Valor& chave, const Valor& fichaUg);

} // namespace kimb::incorp
