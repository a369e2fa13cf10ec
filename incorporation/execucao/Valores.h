#pragma once
// Amounts of the incorporation: every total and every value written is an
// exact decimal. Values read from the file or the database as DOUBLE are
// taken by their shortest decimal text (0.1 is 0.1).
#include "data/Valor.h"

namespace kimb::incorp {

// `v` with `escala` decimals, halves away from zero.
Decimal reescala(const Decimal& v, int escala);
// The value as an exact decimal: integers as they are, doubles by their
// shortest decimal text, decimal texts ("1234,5" or "1234.5") as written;
// null, blank or non-numeric text is 0.
Decimal dinheiro(const Valor& v);
// a + b, exact, in the larger of the two scales.
Decimal soma(const Decimal& a, const Decimal& b);
// a - b, exact.
Decimal subtrai(const Decimal& a, const Decimal& b);
// Adds `v` to a step total kept with four decimals (as the totals of the
// summary always were): the value is first taken to four decimals.
void acumula(Decimal& total, const Valor& v);
// Sign of a value read as an amount: -1, 0 or 1.
int sinal(const Valor& v);

} // namespace kimb::incorp
