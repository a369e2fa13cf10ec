#pragma once
// Sample data: one fiscal year of a municipality in two accounting databases.
//
// PASTA/entidade/  — the database of an exporting entity (the City Council,
//                    which also keeps the municipal water and sewage autarchy
//                    and the city hall in its entity list), with Kimb.ini.
// PASTA/prefeitura/ — the consolidated database (the city hall, entity type 1)
//                    with its own allocations, suppliers, accounts and
//                    movements, and the Council's allocations registered there.
//
// The same seed gives the same rows. By default the entity database passes
// the pre-export consistency check; `inconsistente` leaves months without
// routine postings and registers suppliers twice under one tax number.
#include <cstdint>
#include <string>

namespace kimb {
class Interacao;
}

namespace kimb::exemplo {

enum class Tamanho { Mini, Medio, Grande };

// "mini", "medio", "grande"; throws kimb::Erro for anything else.
Tamanho tamanhoDeTexto(const std::string& texto);

struct OpcoesExemplo {
    std::string pasta;            // created when missing; the two databases must not exist yet
    Tamanho tamanho = Tamanho::Mini;
    uint64_t semente = 1;
    int ano = 2024;
    bool inconsistente = false;
    // The exporting entity's code and name in the entity database (by default
    // the Council, code 1). Another code or name gives the entity a tax number
    // of its own; row keys and account numbers stay those of the seed, so that
    // samples of other entities collide with each other as real ones do.
    int entidade = 1;
    std::string nomeEntidade;     // UTF-8; empty = the Council's, or "ENTIDADE <código> DE ..." for another code
    std::string script;           // schema script; empty = the default one
    Interacao* interacao = nullptr; // status and progress; may be null
};

struct BasesExemplo {
    std::string entidade;   // .../entidade/ARQ<ano>/KIMB<ano>.FDB
    std::string prefeitura; // .../prefeitura/ARQ<ano>/KIMB<ano>.FDB
    int codigoEntidade = 0;   // the exporting entity in the entity database
    std::string nomeEntidade; // its name (UTF-8); registered in the consolidated database as kCamaraNaPrefeitura
};

// Entity codes in the entity database by default; with OpcoesExemplo::entidade
// the exporting entity takes that code and the other two the first codes left.
constexpr int kCamara = 1;     // owner of the entity database (TIPO 2)
constexpr int kAutarquia = 2;  // water and sewage autarchy (TIPO 3)
constexpr int kPrefeituraNaEntidade = 3; // the consolidating entity (TIPO 1)
// Entity codes in the consolidated database.
constexpr int kPrefeitura = 1;
constexpr int kCamaraNaPrefeitura = 2;

BasesExemplo geraExemplo(const OpcoesExemplo& opcoes);

} // namespace kimb::exemplo
