/*
 * Builds scratch databases for tests and runs the build's programs. A database is made from a
 * schema script once per script, tipo and ano as a template, then copied under the test's own
 * name, so repeated runs skip the costly creation. Programs run through the shell with stdout and
 * stderr captured together along with their exit status or signal. servidorTeste gives the prefix
 * that routes a file path through the test server, or an empty string when none runs.
 */
#include "BaseTeste.h"

#include "data/CriaBase.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace kimb::teste {

namespace fs = std::filesystem;

// The folder is created on every call, so callers can write into the returned path at once; an
// empty QUORVEL_TMP is treated as unset.
std::string pastaTemporaria() {
    const char* t = std::getenv("QUORVEL_TMP");
    std::string p = t && *t ? t : "/tmp/quorvel-teste";
    fs::create_directories(p);
    return p;
}

std::string pastaFontes() { return QUORVEL_SOURCE_DIR; }

std::string criaBaseScript(const std::string& nome, const std::string& scriptDado, int tipo, int ano) {
    std::string script = scriptDado;
    // A script not found as given is looked up under tests/dados, e.g. "mini.sql" becomes
    // <sources>/tests/dados/mini.sql.
    if (!fs::exists(script)) script = pastaFontes() + "/tests/dados/" + scriptDado;
    // The template is rebuilt whenever the script changes.
    auto quando = fs::last_write_time(script).time_since_epoch().count();
    // Hashing the canonical path, write time and size means an edited script yields a new template
    // name; older templates are left on disk.
    size_t chave = std::hash<std::string>{}(fs::canonical(script).string() + "|" + std::to_string(quando) + "|" +
                                            std::to_string(fs::file_size(script)));
    fs::path modelos = fs::path(pastaTemporaria()) / "modelos";
    fs::create_directories(modelos);
    // E.g. kimb.sql, tipo 1, ano 2024 gives modelos/kimb-1-2024-<key>.fdb, one template per
    // combination.
    fs::path modelo = modelos / (fs::path(script).stem().string() + "-" + std::to_string(tipo) + "-" +
                                 std::to_string(ano) + "-" + std::to_string(chave) + ".fdb");
    if (!fs::exists(modelo)) {
        // Built under a private name and renamed, so that test programs running
        // side by side never copy a half-made template.
        fs::path tmp = modelo.string() + "." + std::to_string(getpid()) + ".tmp";
        // Clears a leftover temporary file from an earlier run that had the same pid.
        fs::remove(tmp);
        bd::OpcoesCriaBase o;
        o.tipo = tipo;
        o.ano = ano;
        o.script = script;
        o.escritaForcada = false;
        bd::criaBase(tmp.string(), o);
        fs::rename(tmp, modelo);
    }
    fs::path destino = fs::path(pastaTemporaria()) / (nome + ".fdb");
    // copy_file fails when the target exists, so the previous database of this name is deleted
    // first.
    fs::remove(destino);
    fs::copy_file(modelo, destino);
    return destino.string();
}

std::string criaBaseTeste(const std::string& nome, int tipo, int ano) {
    return criaBaseScript(nome, pastaFontes() + "/schema/kimb.sql", tipo, ano);
}

Saida roda(const std::string& programa, const std::string& args, const std::string& ambiente) {
    std::string cmd = ambiente + (ambiente.empty() ? "" : " ") + std::string(QUORVEL_BINARY_DIR) + "/" + programa + " " +
                      args + " 2>&1";
    Saida s;
    FILE* p = popen(cmd.c_str(), "r");
    // A failed popen also reports rc -1, with sinal 0 and the message as the text.
    if (!p) return {-1, 0, "popen falhou"};
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) s.texto.append(buf, n);
    int st = pclose(p);
    if (WIFEXITED(st)) {
        s.rc = WEXITSTATUS(st);
        // the shell reports a child killed by a signal as 128 + the signal
        if (s.rc > 128) s.sinal = s.rc - 128;
    } else {
        s.rc = -1;
        s.sinal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    }
    return s;
}

std::string servidorTeste() {
    const char* d = std::getenv("QUORVEL_FBTESTE");
    // An unset variable or a missing or empty porta file yields "", which callers prepend to mean
    // a local path.
    if (!d || !*d) return {};
    std::ifstream f(std::string(d) + "/porta");
    std::string porta;
    if (!(f >> porta)) return {};
    return "127.0.0.1/" + porta + ":";
}

} // namespace kimb::teste
