#pragma once
#include <string>

namespace kimb {

// The program's four-part file version, from the build ("8.0.1.0").
std::string versaoArquivo();

// Version text: with `desc` blank (after trimming) the version alone
// ("8.21.16.15"), otherwise `desc` + " (" + version + ")".
std::string GetBuildInfo(const std::string& desc);
std::string GetBuildInfo(const std::string& desc, const std::string& versao);

} // namespace kimb
