#pragma once
// Typed comparison of field values, as index order, key search, locate and
// filter need it, and the hash tables that make a locate on any list of fields
// cheap.
//
// Values are compared by the type of the field they belong to: a key or a
// filter value is first read as that type (text "12" into an integer field is
// the number 12, "31/01/2015" into a date field is that day), then compared.
// Text compares byte by byte (case matters); the trailing blanks of a CHAR
// field are ignored. Null sorts before every value.
#include "Valor.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kimb {

class RecordSet;

// Reads `v` as the type of field `c` into `saida`. Null stays null; blank text
// into a number, date or time field gives null. A number whose type does not
// hold it exactly keeps its own kind (12.5 for an integer field stays 12.5 and
// so equals no row). Returns false when the value cannot be read as that type
// (text "abc" for an integer field).
bool converteParaCampo(const Valor& v, const Campo& c, Valor& saida);

// Reads a date as shown to the person: "DD/MM/YYYY" (also "DD.MM.YYYY",
// "DD-MM-YYYY" and "YYYY-MM-DD"), optionally followed by "HH:MM" or
// "HH:MM:SS". `temHora` tells whether a time was written.
bool leDataTexto(std::string_view s, DataHora& dh, bool& temHora);

// Typed order of two values of field `c`: negative, zero or positive.
int comparaNoCampo(const Valor& a, const Valor& b, const Campo& c);

// Hash consistent with comparaNoCampo: values that compare equal hash equal.
uint64_t hashNoCampo(const Valor& v, const Campo& c);

// Field positions of a list written as the old index field names
// ("EMPRESA_UG;PKEMP_UG", blanks around names ignored, case ignored).
// Throws kimb::Erro naming the unknown field.
std::vector<int> camposDaLista(const RecordSet& rs, std::string_view lista);

// Hash table from the values of a list of fields to the stored rows that hold
// them. Kept up to date by the record set as rows are appended or edited;
// deleted rows stay in it and are skipped by whoever reads it.
class TabelaBusca {
public:
    explicit TabelaBusca(std::vector<int> campos) : campos_(std::move(campos)) {}

    const std::vector<int>& campos() const { return campos_; }
    bool usaCampo(int campo) const;

    void constroi(const RecordSet& rs);
    void insere(const RecordSet& rs, size_t linha);
    void remove(const RecordSet& rs, size_t linha); // uses the row's current values

    uint64_t hashLinha(const RecordSet& rs, size_t linha) const;
    // `chave` already converted to the fields' types, in the order of campos().
    uint64_t hashChave(const RecordSet& rs, const std::vector<Valor>& chave) const;

    using Mapa = std::unordered_multimap<uint64_t, size_t>;
    std::pair<Mapa::const_iterator, Mapa::const_iterator> candidatos(uint64_t h) const { return mapa_.equal_range(h); }

private:
    std::vector<int> campos_;
    Mapa mapa_;
};

} // namespace kimb
