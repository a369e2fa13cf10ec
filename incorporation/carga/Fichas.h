#pragma once
// The allocation matching: the four classes of allocation ("fichas") whose
// source numbers are related to target numbers before a run, each in its
// matching set of the data module (cdsDesDisIncorpora, cdsRecDisIncorpora,
// cdsDesDisIncorporaEX, cdsRecDisIncorporaEX).
//
// A matching-set row stands for one pair: FICHA is the target allocation
// (null while none is known), FICHA_UG the source allocation, RELACIONADO
// "S" after a relation made by hand, "N" on rows that came from the file and
// empty on rows that came from the database. The routines that build, relate
// and save them are the engine's (Incorporacao::montaFichas, relaciona,
// removeRelacao, Gravar).
#include <array>
#include <string_view>

namespace kimb::incorp {

enum class ClasseFicha { DespesaOR, ReceitaOR, DespesaEX, ReceitaEX };

// In the order they are built.
inline constexpr std::array<ClasseFicha, 4> kClassesFicha = {ClasseFicha::DespesaOR, ClasseFicha::ReceitaOR,
                                                              ClasseFicha::DespesaEX, ClasseFicha::ReceitaEX};
// The classes that are related by hand, saved and read by the run.
inline constexpr std::array<ClasseFicha, 3> kClassesRelacionadas = {ClasseFicha::DespesaOR, ClasseFicha::ReceitaOR,
                                                                     ClasseFicha::ReceitaEX};

inline bool ehDespesa(ClasseFicha c) { return c == ClasseFicha::DespesaOR || c == ClasseFicha::DespesaEX; }
inline bool ehExtra(ClasseFicha c) { return c == ClasseFicha::DespesaEX || c == ClasseFicha::ReceitaEX; }

// The matching set's name in the data module (the row copy's rule is chosen by it).
std::string_view nomeConjunto(ClasseFicha c);
// The tab caption: "Fichas da Despesa (OR)" ...
std::string_view tituloClasse(ClasseFicha c);
// The allocation table: DESDIS or RECDIS.
std::string_view tabelaClasse(ClasseFicha c);

// What a matching-set row shows: red (no target), related by hand, related
// automatically.
enum class EstadoFicha { SemDestino, Manual, Automatica };

} // namespace kimb::incorp
