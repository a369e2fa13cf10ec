/*
 * Builds the program's version text from a build-time macro, optionally prefixed by a description.
 */
#include "versao.h"

#include "Texto.h"

#ifndef QUORVEL_VERSAO_ARQUIVO
// Used when the build does not define the version.
#define QUORVEL_VERSAO_ARQUIVO "1.0.0.0"
#endif

namespace kimb {

std::string versaoArquivo() { return QUORVEL_VERSAO_ARQUIVO; }

std::string GetBuildInfo(const std::string& desc, const std::string& versao) {
    if (aparar(desc).empty()) return versao;
    return desc + " (" + versao + ")";
}

std::string GetBuildInfo(const std::string& desc) { return GetBuildInfo(desc, versaoArquivo()); }

} // namespace kimb
