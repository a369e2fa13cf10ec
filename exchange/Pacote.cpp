/*
 * Holds the exchange packet's tables in memory, built in the order of definicoes() so that a
 * position in tabelas_ and in the definitions name the same table. Name lookups all go through
 * indice(), which procura() and both tabela() overloads share.
 */
#include "Pacote.h"

#include "common/Erro.h"
#include "common/Texto.h"

namespace kimb::troca {

// Each record set is named after its definition's record set and gets its columns here, so the
// packet starts with every table present and empty.
Pacote::Pacote() {
    const auto& defs = definicoes();
    tabelas_.reserve(defs.size());
    for (const DefinicaoTabela& d : defs) {
        RecordSet rs(d.recordSet);
        rs.defineCampos(d.campos);
        tabelas_.push_back(std::move(rs));
    }
}

int Pacote::indice(std::string_view nome) const {
    const auto& defs = definicoes();
    // Linear search: the first definition whose table name or record-set name matches, ignoring
    // case, wins.
    for (size_t i = 0; i < defs.size(); ++i)
        if (iguaisSemCaixa(defs[i].tabela, nome) || iguaisSemCaixa(defs[i].recordSet, nome)) return static_cast<int>(i);
    return -1;
}

RecordSet* Pacote::procura(std::string_view nome) {
    int i = indice(nome);
    return i < 0 ? nullptr : &tabelas_[static_cast<size_t>(i)];
}

RecordSet& Pacote::tabela(std::string_view nome) {
    int i = indice(nome);
    if (i < 0) throw Erro("Tabela " + std::string(nome) + " não existe no pacote de dados.");
    return tabelas_[static_cast<size_t>(i)];
}

const RecordSet& Pacote::tabela(std::string_view nome) const {
    // Reuses the throwing lookup, which changes nothing in the packet.
    return const_cast<Pacote*>(this)->tabela(nome);
}

void Pacote::esvazia() {
    for (RecordSet& rs : tabelas_) rs.esvazia();
}

bool Pacote::vazio() const {
    for (const RecordSet& rs : tabelas_)
        if (!rs.vazio()) return false;
    return true;
}

} // namespace kimb::troca
