/*
 * Translates an errno value into a Portuguese text for the person. Common codes get a fixed
 * phrase, and related codes share one: EACCES and EPERM, EMFILE and ENFILE, ENODEV and ENXIO,
 * EHOSTUNREACH and ENETUNREACH.
 */
#include "common/ErroSistema.h"

#include <cerrno>
#include <cstring>

namespace kimb {

std::string mensagemSistema(int codigo) {
    switch (codigo) {
    case ENOENT: return "arquivo ou pasta não encontrado";
    case EACCES:
    case EPERM: return "permissão negada";
    case EROFS: return "a pasta está num sistema de arquivos somente para leitura";
    case ENOSPC: return "não há espaço livre no disco";
    case EDQUOT: return "a cota de disco foi excedida";
    case EISDIR: return "o nome pertence a uma pasta";
    case ENOTDIR: return "um dos nomes do caminho não é uma pasta";
    case EEXIST: return "o arquivo já existe";
    case ENAMETOOLONG: return "o nome é longo demais";
    case ELOOP: return "há ligações simbólicas em círculo no caminho";
    case EIO: return "erro de entrada e saída no dispositivo";
    case EBUSY: return "o recurso está ocupado";
    case ETXTBSY: return "o arquivo está em uso";
    case EMFILE:
    case ENFILE: return "arquivos abertos demais";
    case ENOMEM: return "memória insuficiente";
    case EFBIG: return "o arquivo é grande demais";
    case EXDEV: return "origem e destino estão em discos diferentes";
    case ENOTEMPTY: return "a pasta não está vazia";
    case EINVAL: return "argumento inválido";
    case ESTALE: return "a pasta de rede não está mais disponível";
    case ENODEV:
    case ENXIO: return "o dispositivo não está disponível";
    case ETIMEDOUT: return "o tempo de espera se esgotou";
    case ECONNREFUSED: return "a conexão foi recusada";
    case EHOSTUNREACH:
    case ENETUNREACH: return "a rede não está acessível";
    default: break;
    }
    // Any other code gets its number followed by the C library's strerror text in parentheses.
    return "erro do sistema " + std::to_string(codigo) + " (" + std::strerror(codigo) + ")";
}

} // namespace kimb
