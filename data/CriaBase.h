#pragma once
// A fresh accounting database made from the schema script, with the few rows
// the program needs to open it: the schema script number, the owning entity
// and the client record.
#include <string>

namespace kimb::bd {

struct OpcoesCriaBase {
    int tipo = 1;              // TABEMPRESA.TIPO of entity 1 (1 = consolidating entity)
    int ano = 2024;            // CADCLI.MEXER
    int nroScript = 8261;      // VERSAO.NROSCRIPT
    std::string script;        // schema script; empty = caminhoSchemaPadrao()
    std::string nome;          // CADCLI.CLNT1 / TABEMPRESA.NOME (UTF-8); empty = a name by type
    std::string usuario = "XTQRPDU0";
    std::string senha = "tlaw";
    bool escritaForcada = true; // false only for scratch databases
};

// Where schema/kimb.sql is: $QUORVEL_SCHEMA, else schema/kimb.sql in the
// program's folder or one of the four folders above it, else the working
// folder's schema/kimb.sql (which may not exist).
std::string caminhoSchemaPadrao();

// Creates `caminho` (which must not exist) and fills it. On failure the half
// made file is removed and the error thrown.
void criaBase(const std::string& caminho, const OpcoesCriaBase& opcoes);
inline void criaBase(const std::string& caminho, int tipo, int ano, int nroScript, const std::string& script = {}) {
    OpcoesCriaBase o;
    o.tipo = tipo;
    o.ano = ano;
    o.nroScript = nroScript;
    o.script = script;
    criaBase(caminho, o);
}

} // namespace kimb::bd
