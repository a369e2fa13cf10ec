#pragma once
// The exchange packet in memory: one record set per table of the definitions,
// named after its record set (cdsDespesXML), reachable by table name or by
// record-set name.
#include "data/RecordSet.h"
#include "exchange/Definicoes.h"

#include <memory>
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

// The same in two moves, for a caller that must make the file appear together
// with a change of its own (the export closes the period only when the file
// is there): the constructor writes the whole packet under a temporary name
// beside the target and flushes it to disk; publica() renames it over the
// target and flushes the folder. Destroyed before publica(), the temporary
// file is removed.
//
// The temporary name (".quorvel-<pid>-<n>.parcial") cannot be taken for an
// exchange file. The file is held locked while it is written, so that
// temporary files left by runs that were cut (a killed process, a power
// failure) are told from ones being written: each save removes the former.
class GravacaoPacote {
public:
    GravacaoPacote(const Pacote& pacote, const std::string& caminho);
    ~GravacaoPacote();
    GravacaoPacote(const GravacaoPacote&) = delete;
    GravacaoPacote& operator=(const GravacaoPacote&) = delete;
    void publica();
    const std::string& temporario() const;

private:
    struct Arquivo;
    std::unique_ptr<Arquivo> arquivo_;
};

// Whether a file name is one of the temporary names a save uses.
bool ehTemporarioDePacote(std::string_view nomeArquivo);

// What a load set aside or did not find, for the person to see. Names are
// "TABELA" or "TABELA.COLUNA"; each "ignorada" list holds at most 200 names
// (`listasCortadas` tells that more were left out).
struct ResumoCarga {
    std::vector<std::string> tabelasIgnoradas; // in the file, unknown to the definitions: not read
    std::vector<std::string> colunasIgnoradas; // likewise for columns
    std::vector<std::string> tabelasAusentes;  // of the definitions, not described by the file: read empty
    std::vector<std::string> colunasAusentes;  // of tables the file describes, without their column: read null
    bool listasCortadas = false;
};

// Loads an exchange file into `pacote`, replacing what it held. On any error
// (kimb::Erro naming the file, and the table, row and column where they
// apply) `pacote` keeps what it held before.
//
// The packet must carry its description (METADATA) before its rows
// (ROWDATA), both once, with one master record; a column the file declares
// with a type that contradicts its definition, a table with rows that the
// description leaves out, a table or an attribute given twice, a number that
// is not finite, and a byte or character the declared encoding (WIN1252 when
// none is declared, or UTF-8) cannot carry are refused. Tables and columns the
// definitions do not know are ignored and listed in the result, as are the
// ones the file does not describe.
ResumoCarga carregaPacote(Pacote& pacote, const std::string& caminho);

} // namespace kimb::troca
