#pragma once
// The exchange packet in memory: one record set per table of the definitions,
// named after its record set (cdsDespesXML), reachable by table name or by
// record-set name.
#include "data/RecordSet.h"
#include "exchange/Definicoes.h"

#include <string>
#include <string_view>
#include <vector>

namespace kimb::troca {

// Name of the file the export writes and the incorporation reads.
inline constexpr const char* kNomeArquivoPacote = "INCORP_DETALHADA.XML";

class Pacote {
public:
    Pacote(); // the 62 tables, empty

    size_t quantidadeTabelas() const { return tabelas_.size(); }
    // Position follows definicoes().
    RecordSet& tabela(size_t i) { return tabelas_[i]; }
    const RecordSet& tabela(size_t i) const { return tabelas_[i]; }
    const DefinicaoTabela& definicaoDe(size_t i) const { return definicoes()[i]; }

    // By table name (DESPES) or record-set name (cdsDespesXML), without regard
    // to case; throws kimb::Erro when neither matches.
    RecordSet& tabela(std::string_view nome);
    const RecordSet& tabela(std::string_view nome) const;
    // Same lookup; nullptr / -1 when unknown.
    RecordSet* procura(std::string_view nome);
    int indice(std::string_view nome) const;

    // Drops every row of every table (the columns stay).
    void esvazia();
    // True when no table holds a row.
    bool vazio() const;
    void troca(Pacote& outro) noexcept { tabelas_.swap(outro.tabelas_); }

private:
    std::vector<RecordSet> tabelas_;
};

// Writes the packet as the XML data packet of the exchange file. The file is
// written beside the target under a temporary name and renamed over it at the
// end, so a failed save leaves the previous file (or none) in place.
// Texts longer than their column are cut to its width. Times of day are
// written as HH:MM:SSmmm (seconds × 1000 + milliseconds in five digits, as in
// the timestamps).
void salvaPacote(const Pacote& pacote, const std::string& caminho);

// Loads an exchange file into `pacote`, replacing what it held. On any error
// (kimb::Erro naming the file, and the table, row and column where they
// apply) `pacote` keeps what it held before.
void carregaPacote(Pacote& pacote, const std::string& caminho);

} // namespace kimb::troca
