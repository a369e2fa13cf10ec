#pragma once
// Relations of source allocations to target allocations kept in a text file,
// one per line "classe;ficha_origem;ficha_destino" (classe despesa, receita or
// receita-extra; an empty destination takes the relation away; a first line
// that is not a relation is a header). The command line and the batch
// incorporation apply them to the allocation matching before a run.
#include "incorporation/carga/Fichas.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kimb::incorp {

class Incorporacao;

// "despesa", "receita", "receita-extra", "despesa-extra".
const char* nomeClasseFicha(ClasseFicha c);
// The class of one of those names (the related classes only); false when none.
bool classeFichaDeNome(const std::string& nome, ClasseFicha& c);

// Applies the relations of `arquivo` to the matching sets of `inc` (an empty
// destination takes the relation away). Returns the lines it cannot apply (a
// malformed line, a source allocation the file lacks, a source named a second
// time), each naming its line; `linhas` gets the line of every relation
// applied, by class and source allocation. Throws kimb::Erro when the file
// cannot be read.
std::vector<std::pair<int, std::string>> aplicaRelacoes(Incorporacao& inc, const std::string& arquivo,
                                                        std::map<std::pair<ClasseFicha, int64_t>, int>& linhas);

} // namespace kimb::incorp
