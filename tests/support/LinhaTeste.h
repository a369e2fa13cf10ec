#pragma once
// Rows for in-memory sets (exchange-file tables, matching sets) written by
// field name in tests: fields not named stay null; values are read as the
// fields' types; texts are given in UTF-8 and kept as WIN1252.
#include "common/Erro.h"
#include "common/Texto.h"
#include "data/Indice.h"
#include "data/RecordSet.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kimb::teste {

struct CampoValor {
    const char* campo;
    Valor valor;
    CampoValor(const char* c, Valor v) : campo(c), valor(v.ehTexto() ? Valor(utf8ParaWin1252(v.texto())) : std::move(v)) {}
};

// Appends a row as loaded (state Original) and returns its position.
inline size_t poeLinha(RecordSet& rs, std::initializer_list<CampoValor> valores) {
    std::vector<Valor> linha(rs.quantidadeCampos());
    for (const CampoValor& cv : valores) {
        const int c = rs.campo(cv.campo);
        if (!converteParaCampo(cv.valor, rs.campos()[static_cast<size_t>(c)], linha[static_cast<size_t>(c)]))
            throw Erro(std::string("valor inválido para ") + cv.campo);
    }
    return rs.acrescentaOriginal(std::move(linha));
}

} // namespace kimb::teste
