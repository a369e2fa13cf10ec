#pragma once
// The 62 tables of the exchange packet, column by column, in the order the
// file carries them. Export and incorporation both build their record sets
// from these definitions.
#include "data/Valor.h"

#include <string>
#include <string_view>
#include <vector>

namespace kimb::troca {

struct DefinicaoTabela {
    std::string tabela;    // table name in the packet (TABEMPRESA)
    std::string recordSet; // name of the in-memory record set (cdsTabEmpresaXML)
    std::vector<kimb::Campo> campos;
};

// The 62 definitions, in file order.
const std::vector<DefinicaoTabela>& definicoes();
// A definition by table name, compared without regard to case; nullptr when unknown.
const DefinicaoTabela* definicao(std::string_view tabela);

} // namespace kimb::troca
