#pragma once
// Test and benchmark support: fresh databases made from schema/kimb.sql.
#include <string>

namespace kimb::teste {

// Folder for this run's scratch files (QUORVEL_TMP, or /tmp/quorvel-teste).
std::string pastaTemporaria();
// Root of the source tree (schema/, scripts/).
std::string pastaFontes();

} // namespace kimb::teste
