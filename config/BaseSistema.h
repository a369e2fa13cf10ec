#pragma once
// Why the year's database could not be found: the settings file, its keys or
// the database file itself, told to the person in one line.
#include <string>

namespace kimb {

// The detail shown under "Base de Dados do sistema não encontrada ...":
// which settings file is missing or cannot be read, which key of its section
// [KIMB] is missing, or why the database file (`arquivo`, "KIMB" + year +
// ".FDB") could not be opened. `motivoConexao` is the connection's own error,
// used when the settings are in order.
std::string motivoBaseNaoEncontrada(const std::string& arquivo, const std::string& motivoConexao);

} // namespace kimb
