#pragma once
// Relations of source allocations to target allocations kept in a text file,
// one per line "classe;ficha_origem;ficha_destino" (classe despesa, receita or
// receita-extra; an empty destination takes the relation away; a first line
// that is not a relation is a header). The command line and the batch
// incorporation apply them to the allocation matching before a run.
#include "incorporation/carga/Fichas.h"

#include <string>

namespace kimb::incorp {

class Incorporacao;

// "despesa", "receita", "receita-extra", "despesa-extra".
const char* nomeClasseFicha(ClasseFicha c);
// The class of one of those names (the related classes only); false when none.
bool classeFichaDeNome(const std::string& nome, ClasseFicha& c);

// Applies the relations of `arquivo` to the matching sets of `inc`. Throws
// kimb::Erro naming the line of a relation it cannot apply.
void aplicaRelacoes(Incorporacao& inc, const std::string& arquivo);

} // namespace kimb::incorp
