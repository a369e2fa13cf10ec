#pragma once
// Filter expressions over the rows of a record set, in the syntax the program's
// routines write them:
//
//   EMPRESA = '12' AND (DATAE >= '01/01/2015' AND DATAE <= '31/01/2015') AND FICHA < 7000
//   CODLO = '99*' AND (BALCO<>'32110*') and (BALCO<>'3237*')
//   TRANSFENTIDADE IS NULL
//
// Comparisons (= <> != < > <= >=) put a field on the left and a quoted text or
// a number on the right; AND, OR and NOT (in any case) and parentheses join
// them; IS NULL / IS NOT NULL test for null; X IN (a, b) and X NOT IN (a, b)
// stand for X = a OR X = b and X <> a AND X <> b. Field names ignore case.
//
// The value is read as the field's type and compared as that type: an integer
// field with '12' compares numbers, a date field with 'DD/MM/YYYY' compares
// dates, text compares byte by byte with case (CHAR ignores trailing blanks).
// A timestamp compared with a date written without a time compares its day
// only, so that DATAE <= '31/01/2015' keeps a row of 31/01/2015 14:00: the
// period filters select every row dated on the days of the period. A value
// written with a time ('31/01/2015 14:00') compares the whole timestamp.
// A text value ending in * with = or <> tests the beginning of the text:
// BALCO = '3211*' keeps codes that begin with 3211, BALCO <> '3211*' those
// that do not. A null field makes every comparison false (only IS NULL holds);
// a blank value for a number or date field likewise matches no row.
//
// Values that come from a file, a row or the person are not written into the
// text: a "?" in place of the value takes the next of the values given with
// the text, read as the field's type like a written value (but never as a
// prefix: a bound text ending in * is that text). A bound null matches no row.
//
//   EMPRESA = ? AND DATAE >= ? AND NOME = ?      with {12, Data, "D'ÁVILA"}
//
// Filter text and data are both the database's WIN1252 bytes. A malformed
// expression, an unknown field, a value that the field's type cannot hold, or
// values that do not match the "?" one for one throw kimb::Erro.
#include "Valor.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kimb {

class RecordSet;

class Filtro {
public:
    Filtro();
    ~Filtro();
    Filtro(Filtro&&) noexcept;
    Filtro& operator=(Filtro&&) noexcept;

    // Parses `texto` against the fields of `rs`, with `valores` for its "?".
    // A blank text gives an empty filter, which keeps every row.
    static Filtro compila(std::string_view texto, const RecordSet& rs, const std::vector<Valor>& valores = {});

    bool vazio() const { return !raiz_; }
    bool aceita(const RecordSet& rs, size_t linha) const;
    // Fields the expression reads.
    const std::vector<int>& campos() const { return campos_; }

    struct No;

private:
    std::unique_ptr<No> raiz_;
    std::vector<int> campos_;
};


} // namespace kimb
