#pragma once
// Test and benchmark support: fresh databases made from schema/kimb.sql (or
// another script), the test server's address.
#include <string>

namespace kimb::teste {

// Folder for this run's scratch files (QUORVEL_TMP, or /tmp/quorvel-teste).
std::string pastaTemporaria();
// Root of the source tree (schema/, scripts/).
std::string pastaFontes();

// A fresh database `nome`.fdb in the scratch folder made from schema/kimb.sql,
// with VERSAO, the entity 1 of type `tipo` and the client record of year
// `ano`. The first call per (script, tipo, ano) builds a template; later calls
// copy it. Returns the file's path (any previous file of that name is replaced).
std::string criaBaseTeste(const std::string& nome, int tipo = 1, int ano = 2024);
// The same from another schema script (a path, or a name under tests/dados/).
std::string criaBaseScript(const std::string& nome, const std::string& script, int tipo = 1, int ano = 2024);

// A program of the build (path under the build folder, then its arguments)
// run through the shell, with `ambiente` ("VAR=valor ...") in front; stdout
// and stderr together.
struct Saida {
    int rc = 0;          // exit status, or -1 when ended by a signal
    int sinal = 0;       // the signal that ended it
    std::string texto;
};
Saida roda(const std::string& programa, const std::string& args, const std::string& ambiente = {});

// "127.0.0.1/<port>:" of the test server ($QUORVEL_FBTESTE/porta); put it in
// front of a path to reach that file through the server. Empty when no test
// server runs.
std::string servidorTeste();

} // namespace kimb::teste
