#include "BaseTeste.h"

#include <cstdlib>
#include <filesystem>

namespace kimb::teste {

std::string pastaTemporaria() {
    const char* t = std::getenv("QUORVEL_TMP");
    std::string p = t && *t ? t : "/tmp/quorvel-teste";
    std::filesystem::create_directories(p);
    return p;
}

std::string pastaFontes() { return QUORVEL_SOURCE_DIR; }

} // namespace kimb::teste
