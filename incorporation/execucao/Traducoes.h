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

// The consolidated suppliers searched by who they are: a file's supplier is
// the consolidated supplier of its group (court-of-accounts types 1 and 2, or
// the others) with its tax number and name, else its tax number, else its
// name, else its court-of-accounts number (texts trimmed, names in capitals).
// Among equals, the one that records this file code for this source entity
// (CODIF_UG, EMPRESA_UG), else for any, else the lowest code: equal suppliers
// of one file each find again their own. A blank value identifies nobody.
class IdentidadeFornecedores {
public:
    // The consolidated suppliers, in the step's transaction.
    void carrega(Etapa& e);
    // The consolidated code of the file's supplier in row `i` of `arq` (the
    // file's DESFOR) for source entity `origem`; 0 when none.
    int64_t procura(const RecordSet& arq, size_t i, const std::string& origem) const;

private:
    struct Chaves;
    struct Candidato {
        int64_t codif;
        Valor codifUg, empresaUg;
    };
    static Chaves chaves(const Valor& insmf, const Valor& nome, const Valor& audesp, const Valor& tipo);
    // group + key -> the suppliers, by code
    std::unordered_map<std::string, std::vector<Candidato>> porChave_[4];
};

// Suppliers are shared by all entities, and each file numbers its own: a
// file's supplier code is translated through the file's supplier register
// (the supplier of that code in the file) to the consolidated supplier that
// is that supplier (IdentidadeFornecedores), so that the code of one source
// entity never reaches another's supplier.
class Fornecedores {
public:
    void carrega(Etapa& e);
    // A code the file's register lacks is the supplier that records it in
    // CODIF_UG (for this source entity first). 0 for a blank code or one
    // found nowhere (the row then keeps the file's code).
    int64_t codif(const Valor& codifArquivo);

private:
    std::unordered_map<int64_t, int64_t> codigos_; // file code -> consolidated code
    RecordSet provenientes_{"fornecedores"};       // suppliers that record a file code (CODIF_UG)
    std::string origem_;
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

// The incorporated commitment of a source commitment key of the source entity
// on the target entity's allocations.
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
