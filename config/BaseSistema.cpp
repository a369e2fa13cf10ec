/*
 * Finds the first reason the year's database could not be opened. It checks, in order, the program
 * folder's Kimb.ini and its year key, then the path-settings kimb.ini chosen by camIniUsuario and
 * its Caminho_Base_Dados key, then the path from CaminhoDB. Each step returns a one-line message
 * as soon as something fails. Only when every setting passes does the connection's own message
 * appear, prefixed with the database and, in server mode, the server.
 */
#include "config/BaseSistema.h"

#include "common/ErroSistema.h"
#include "common/Texto.h"
#include "config/Caminhos.h"
#include "config/Ini.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kimb {

namespace {

// Empty when the settings file can be read; else what is wrong with it.
std::string problemaDoIni(const std::string& caminho) {
    const std::string nativo = caminhoNativo(caminho);
    struct stat st {};
    if (::stat(nativo.c_str(), &st) != 0) {
        if (errno == ENOENT) return "Arquivo de configuração \"" + nativo + "\" não encontrado.";
        return "Não foi possível ler o arquivo de configuração \"" + nativo + "\": " + mensagemSistema(errno) + ".";
    }
    if (S_ISDIR(st.st_mode))
        return "Não foi possível ler o arquivo de configuração \"" + nativo + "\": " + mensagemSistema(EISDIR) + ".";
    int fd = ::open(nativo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "Não foi possível ler o arquivo de configuração \"" + nativo + "\": " + mensagemSistema(errno) + ".";
    char c;
    // Reading one byte proves read permission beyond what stat shows; an empty file reads 0 bytes
    // and still passes.
    ssize_t n = ::read(fd, &c, 1);
    // errno is saved before close, which may overwrite it.
    int e = errno;
    ::close(fd);
    if (n < 0) return "Não foi possível ler o arquivo de configuração \"" + nativo + "\": " + mensagemSistema(e) + ".";
    return {};
}

std::string chaveFaltando(const std::string& chave, const std::string& ini) {
    return "A chave \"" + chave + "\" da seção [KIMB] não foi encontrada (ou está vazia) em \"" + caminhoNativo(ini) + "\".";
}

} // namespace

std::string motivoBaseNaoEncontrada(const std::string& arquivo, const std::string& motivoConexao) {
    // The year comes from the program folder's file...
    const std::string iniPrograma = pastaPrograma() + "Kimb.ini";
    if (std::string p = problemaDoIni(iniPrograma); !p.empty()) return p;
    const ArquivoIni programa(iniPrograma);
    const std::string ano = aparar(programa.le("KIMB", "ano"));
    if (ano.empty()) return chaveFaltando("ano", iniPrograma);
    // ... the folders from the one the path codes read (the user's copy on a
    // terminal server).
    const std::string iniCaminhos = camIniUsuario("KIMB.INI", false) + "kimb.ini";
    if (std::string p = problemaDoIni(iniCaminhos); !p.empty()) return p;
    const ArquivoIni caminhos(iniCaminhos);
    const std::string servidor = aparar(caminhos.le("KIMB", "Servidor"));
    // Only the path key is required; a blank Servidor is valid and selects local mode below.
    if (aparar(caminhos.le("KIMB", "Caminho_Base_Dados")).empty()) return chaveFaltando("Caminho_Base_Dados", iniCaminhos);
    std::string local;
    try {
        // Any exception while building the path becomes the message.
        local = CaminhoDB("B") + arquivo;
    } catch (const std::exception& e) {
        return e.what();
    }
    // In local mode the file is on this machine, so its existence, type and read-write access are
    // checked before the connection is blamed. In server mode the path belongs to the server and
    // is shown as written.
    if (servidor.empty()) {
        const std::string nativo = caminhoNativo(local);
        struct stat st {};
        if (::stat(nativo.c_str(), &st) != 0)
            return "Base de dados \"" + nativo + "\": " + mensagemSistema(errno) + ".";
        if (S_ISDIR(st.st_mode)) return "Base de dados \"" + nativo + "\": " + mensagemSistema(EISDIR) + ".";
        if (::access(nativo.c_str(), R_OK | W_OK) != 0)
            return "Base de dados \"" + nativo + "\": " + mensagemSistema(errno) + ".";
        return "Base de dados \"" + nativo + "\": " + motivoConexao;
    }
    return "Base de dados \"" + local + "\" no servidor \"" + servidor + "\": " + motivoConexao;
}

} // namespace kimb
