#pragma once
// System errors (errno) in the person's language.
#include <string>

namespace kimb {

// "permissão negada", "arquivo ou pasta não encontrado", ... for an errno
// value; the system's own text with its number for the rare ones.
std::string mensagemSistema(int codigo);

} // namespace kimb
