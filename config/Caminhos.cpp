/*
 * Turns the program's Windows-style paths into paths on this system and builds the database and
 * folder paths named by type codes. caminhoNativo replaces backslashes and maps a drive letter to
 * a root, taken from defineRaizUnidade, QUORVEL_UNIDADE_<letter>, QUORVEL_UNIDADES or "/". It then
 * matches each missing part against its folder, ignoring ASCII case. The program folder and the
 * drive roots are shared state guarded by one mutex, and they can be set before any lookup.
 * CaminhoDB reads kimb.ini from the folder camIniUsuario picks and chooses server or local forms
 * by whether Servidor is set.
 */
#include "config/Caminhos.h"

#include "common/Erro.h"
#include "common/Texto.h"
#include "config/Ini.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace kimb {
namespace {

// Guards the two variables below; it is held only while they are read or written, never across
// file or environment access.
std::mutex travaEstado;
std::string pastaProgramaDefinida;
std::map<char, std::string> raizesUnidade;

bool terminaCom(const std::string& s, char c) { return !s.empty() && s.back() == c; }

std::string comBarra(std::string s) {
    if (!terminaCom(s, '/')) s += '/';
    return s;
}

std::string raizDaUnidade(char letra) {
    // Upper-cased so that 'c' and 'C' share one root.
    letra = static_cast<char>(std::toupper(static_cast<unsigned char>(letra)));
    {
        std::lock_guard<std::mutex> g(travaEstado);
        auto it = raizesUnidade.find(letra);
        if (it != raizesUnidade.end()) return comBarra(it->second);
    }
    std::string r = GetEnvVarValue(std::string("QUORVEL_UNIDADE_") + letra);
    if (r.empty()) r = GetEnvVarValue("QUORVEL_UNIDADES");
    // An entry in the map wins over the environment, and with none found the drive maps to "/";
    // the result always ends in '/'.
    return r.empty() ? std::string("/") : comBarra(r);
}

bool existe(const std::string& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// Each part of `p` that does not exist as written is looked up in its folder
// without regard to case.
std::string resolveSemCaixa(const std::string& p) {
    // An existing path is returned untouched, so the case search runs only when the exact spelling
    // is missing.
    if (p.empty() || existe(p)) return p;
    const bool absoluto = p.front() == '/';
    const bool barraFinal = p.size() > 1 && p.back() == '/';
    std::string acc = absoluto ? "/" : "";
    size_t i = absoluto ? 1 : 0;
    bool perdido = false; // once a part is missing the rest is kept as written
    // `<=` lets the text after the last slash be processed; an empty part from a trailing or
    // doubled slash is skipped.
    while (i <= p.size()) {
        size_t f = p.find('/', i);
        if (f == std::string::npos) f = p.size();
        std::string parte = p.substr(i, f - i);
        i = f + 1;
        if (parte.empty()) continue;
        std::string cand = acc + parte;
        if (!perdido && !existe(cand) && parte != "." && parte != "..") {
            std::error_code ec;
            // A relative path is searched from the current folder, and a read error ends the
            // search as not found.
            fs::directory_iterator it(acc.empty() ? std::string(".") : acc, ec), fimIt;
            bool achou = false;
            for (; !ec && it != fimIt; it.increment(ec)) {
                std::string nome = it->path().filename().string();
                // The first entry that matches ignoring ASCII case wins, so with several such
                // names the result depends on directory order.
                if (iguaisSemCaixa(nome, parte)) {
                    cand = acc + nome;
                    achou = true;
                    break;
                }
            }
            if (!achou) perdido = true;
        }
        acc = cand + "/";
    }
    // Every part was added with a '/', which is removed unless the input ended with one. For
    // example, "/kimb/arq2024/x.fdb" on a disk holding /KIMB/ARQ2024/X.FDB becomes
    // "/KIMB/ARQ2024/X.FDB".
    if (!barraFinal && acc.size() > 1) acc.pop_back();
    return acc;
}

int anoInteiro(const std::string& ano) {
    std::string t = aparar(ano);
    int v = 0;
    const char* ini = t.data();
    // from_chars accepts no '+', so it is skipped by hand; " +2024 " gives 2024.
    if (!t.empty() && t.front() == '+') ++ini;
    auto [fim, ec] = std::from_chars(ini, t.data() + t.size(), v);
    // Empty, non-numeric, out-of-range or trailing text throws, with the untrimmed text in the
    // message.
    if (t.empty() || ec != std::errc() || fim != t.data() + t.size())
        throw Erro("'" + ano + "' não é um valor inteiro válido");
    return v;
}

// The number after a prefix code ("DA3" -> 3); 1 when nothing follows.
int deslocamento(const std::string& codigo, size_t tamPrefixo) {
    // A non-number after the prefix throws through anoInteiro.
    std::string resto = codigo.substr(tamPrefixo);
    if (resto.empty()) return 1;
    return anoInteiro(resto);
}

// anoMenos("2024", 2) gives "2022", and a year that is not an integer throws.
std::string anoMenos(const std::string& ano, int n) { return std::to_string(anoInteiro(ano) - n); }

bool comeca(const std::string& s, const char* prefixo) { return s.rfind(prefixo, 0) == 0; }

// Creates the folder's last level when the folder does not exist.
void criaPasta(const std::string& pasta) {
    std::string nativa = caminhoNativo(pasta);
    std::error_code ec;
    // Only the last level is created; a missing parent makes create_directory fail and the call
    // throw.
    if (fs::is_directory(nativa, ec)) return;
    std::string semBarra = nativa;
    while (semBarra.size() > 1 && semBarra.back() == '/') semBarra.pop_back();
    if (!fs::create_directory(semBarra, ec) || ec) {
        // A failure is tolerated when the folder exists afterwards, for example when it appeared
        // between the checks.
        if (!fs::is_directory(semBarra, ec)) throw Erro("Não é possível criar o diretório: " + pasta);
    }
}

std::string barraSeFalta(const std::string& s) { return terminaCom(s, '\\') ? s : s + "\\"; }

} // namespace

std::string GetEnvVarValue(const std::string& VarName) {
    const char* v = std::getenv(VarName.c_str());
    // An unset variable and an empty one both give an empty string.
    return v ? std::string(v) : std::string();
}

std::string pastaPrograma() {
    {
        std::lock_guard<std::mutex> g(travaEstado);
        // The order of precedence is the folder set by definePastaPrograma, then
        // QUORVEL_PASTA_PROGRAMA, then the executable's folder, then the current folder; every
        // result ends in '/'.
        if (!pastaProgramaDefinida.empty()) return comBarra(pastaProgramaDefinida);
    }
    std::string env = GetEnvVarValue("QUORVEL_PASTA_PROGRAMA");
    if (!env.empty()) return comBarra(env);
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // If the current folder cannot be read either, the empty path becomes "/".
    if (ec || exe.empty()) return comBarra(fs::current_path(ec).string());
    return comBarra(exe.parent_path().string());
}

void definePastaPrograma(const std::string& pasta) {
    std::lock_guard<std::mutex> g(travaEstado);
    // An empty `pasta` restores the automatic lookup, since pastaPrograma ignores an empty
    // setting.
    pastaProgramaDefinida = pasta;
}

void defineRaizUnidade(char letra, const std::string& raiz) {
    letra = static_cast<char>(std::toupper(static_cast<unsigned char>(letra)));
    std::lock_guard<std::mutex> g(travaEstado);
    // An empty root removes the entry, so the environment variables apply again.
    if (raiz.empty())
        raizesUnidade.erase(letra);
    else
        raizesUnidade[letra] = raiz;
}

std::string caminhoNativo(const std::string& caminho) {
    std::string p = caminho;
    for (char& c : p)
        if (c == '\\') c = '/';
    // A letter followed by ':' is a drive, and the slashes after it are dropped so the root's own
    // '/' is not doubled. With no roots set, "c:\Dados\kimb.ini" becomes "/Dados/kimb.ini".
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        std::string resto = p.substr(2);
        size_t i = 0;
        while (i < resto.size() && resto[i] == '/') ++i;
        p = raizDaUnidade(p[0]) + resto.substr(i);
    }
    return resolveSemCaixa(p);
}

std::string caminhoConexao(const std::string& local) {
    // "host:path" or "host/port:path" names a server; "C:..." is a drive.
    size_t dois = local.find(':');
    // `dois > 1` keeps a one-letter prefix a drive, and a prefix with a backslash is treated as
    // local too. "srv:/dados/x.fdb" and "srv/3050:/dados/x.fdb" pass unchanged, while "srv/abc:/x"
    // is converted as a local path.
    if (dois != std::string::npos && dois > 1) {
        std::string prefixo = local.substr(0, dois);
        if (prefixo.find('\\') == std::string::npos) {
            size_t barra = prefixo.find('/');
            if (barra == std::string::npos) return local;
            std::string porta = prefixo.substr(barra + 1);
            if (barra > 0 && !porta.empty() && porta.find_first_not_of("0123456789") == std::string::npos)
                return local;
        }
    }
    return caminhoNativo(local);
}

bool existeCaminho(const std::string& caminho) { return existe(caminhoNativo(caminho)); }

std::string raizKimb8(const std::string& pasta) {
    std::string m = maiusculasAscii(pasta);
    size_t i = m.find("KIMB_8");
    // The match ignores ASCII case, but the result ends in "KIMB_8" as written here, with no
    // separator: "D:\Sis\Kimb_8\Base\" gives "D:\Sis\KIMB_8". Text without the name is returned as
    // is.
    if (i == std::string::npos) return pasta;
    return pasta.substr(0, i) + "KIMB_8";
}

std::string pastaUsuario() {
    std::string appdata = GetEnvVarValue("APPDATA");
    if (!aparar(appdata).empty()) {
        // The separator follows the style APPDATA already uses. Without APPDATA, the XDG or HOME
        // config folder is used, and an empty result means no user folder.
        std::string sep = appdata.find('/') != std::string::npos ? "/" : "\\";
        return appdata + sep + "Brelmont" + sep + "KIMB_8" + sep;
    }
    std::string base = GetEnvVarValue("XDG_CONFIG_HOME");
    if (aparar(base).empty()) {
        std::string home = GetEnvVarValue("HOME");
        if (!aparar(home).empty()) base = home + "/.config";
    }
    return aparar(base).empty() ? std::string() : base + "/Brelmont/KIMB_8/";
}

std::string camIniUsuario(const std::string& arqIni, bool substituir) {
    const std::string programa = pastaPrograma();
    try {
        const std::string usuario = pastaUsuario();
        // The per-user copy is used only when the program folder's Kimb.ini has TERMINAL_SERVICES
        // "S" and a user folder is known.
        const bool porUsuario = aparar(leIni(programa + "Kimb.ini", "KIMB", "TERMINAL_SERVICES", "N")) == "S";
        if (!porUsuario || usuario.empty()) return programa;

        if (!existeCaminho(usuario + arqIni) || substituir) {
            std::error_code ec;
            std::string pastaDoUsuario = caminhoNativo(usuario);
            fs::create_directories(pastaDoUsuario, ec);
            if (ec || !fs::is_directory(pastaDoUsuario, ec)) return programa;
            std::string destino = caminhoNativo(usuario + arqIni);
            // The program's file is copied only when the user has none, so an existing user copy
            // is never overwritten here.
            if (!existe(destino)) {
                std::string origem = caminhoNativo(programa + arqIni);
                if (!fs::is_regular_file(origem, ec)) return programa;
                if (!fs::copy_file(origem, destino, fs::copy_options::skip_existing, ec) || ec) return programa;
            }
        }
        // Every failure, thrown or returned, falls back to the program folder, which always ends
        // in '/'.
        return existeCaminho(usuario + arqIni) ? usuario : programa;
    } catch (...) {
        return programa;
    }
}

std::string CaminhoDB(const std::string& Tipo) {
    const std::string ini = camIniUsuario("KIMB.INI", false) + "kimb.ini";
    const ArquivoIni arq(ini);
    // Codes are matched ignoring ASCII case, but setting values are compared as written, so
    // SO_Servidor must be exactly "LINUX".
    const std::string tipo = maiusculasAscii(Tipo);
    const std::string ano = arq.le("KIMB", "Ano");
    const std::string Ser = arq.le("KIMB", "Servidor");
    const std::string Cam = arq.le("KIMB", "Caminho_Base_Dados");
    const std::string Dir = arq.le("KIMB", "Diretorio_Servidor");
    const std::string CamKIMB8 = raizKimb8(Cam);

    // Server mode: database paths take the form "server:path" with the separator named by
    // SO_Servidor, while folders under Diretorio_Servidor keep backslashes.
    if (!Ser.empty()) {
        std::string dirKorven = arq.le("KIMB", "Diretorio_Servidor_KORVEN");
        if (aparar(dirKorven).empty()) dirKorven = Dir;
        const std::string DirKIMB8 = raizKimb8(Dir);
        const std::string DirKIMB8_KORVEN = raizKimb8(dirKorven);
        std::string SerTB = arq.le("KIMB", "Caminho_Base_Dados_KORVEN");
        if (SerTB.empty()) SerTB = CamKIMB8;
        std::string SerKORVEN = arq.le("KIMB", "ServidorKORVEN");
        if (SerKORVEN.empty()) SerKORVEN = Ser;
        const std::string Barra = arq.le("KIMB", "SO_Servidor", "WINDOWS") == "LINUX" ? "/" : "\\";

        // With Ser "srv", Cam "/dados/", Ano "2024" and SO_Servidor "LINUX", "B" gives
        // "srv:/dados/ARQ2024/" and "BA2" gives "srv:/dados/ARQ2022/".
        auto banco = [&](const std::string& a) { return Ser + ":" + Cam + "ARQ" + a + Barra; };
        if (tipo == "D") return Dir + "ARQ" + ano + "\\";
        if (tipo == "B") return banco(ano);
        // Prefix codes are tested after the exact ones: "DA" alone means one year back and "DA3"
        // means three.
        if (comeca(tipo, "DA")) return Dir + "ARQ" + anoMenos(ano, deslocamento(tipo, 2)) + "\\";
        if (comeca(tipo, "BA")) return banco(anoMenos(ano, deslocamento(tipo, 2)));
        if (comeca(tipo, "B2A")) return banco(anoMenos(ano, 2));
        if (comeca(tipo, "B3A")) return banco(anoMenos(ano, 3));
        if (comeca(tipo, "B4A")) return banco(anoMenos(ano, 4));
        if (tipo == "TD") return barraSeFalta(DirKIMB8_KORVEN) + "KORVEN\\";
        if (tipo == "TB") {
            std::string t = SerKORVEN + ":" + SerTB;
            // A Caminho_Base_Dados_KORVEN that already ends in a backslash gets no further
            // separator.
            if (!terminaCom(t, '\\')) t += Barra;
            return t + "KORVEN" + Barra;
        }
        if (tipo == "BK") return Cam + "ARQ" + ano + Barra;
        if (tipo == "BKA") return Cam + "ARQ" + anoMenos(ano, 1) + Barra;
        if (tipo == "BKT") return Cam + "ARQ" + ano + Barra + "TEMP" + Barra;
        if (tipo == "BKAD") {
            std::string p = Dir + "ARQ" + ano + "\\BCK\\";
            criaPasta(p);
            return p;
        }
        if (tipo == "BKAB") {
            // The backup folder is created through the local folder path, while the returned path
            // is the server's view of it.
            criaPasta(Dir + "ARQ" + ano + "\\BCK\\");
            return Cam + "ARQ" + ano + Barra + "BCK" + Barra;
        }
        if (tipo == "AP") return Dir;
        if (tipo == "TPD") {
            std::string p = Dir + "ARQ" + ano + "\\TEMP\\";
            criaPasta(p);
            return p;
        }
        if (tipo == "TPB") {
            criaPasta(Dir + "ARQ" + ano + "\\TEMP\\");
            return Cam + "ARQ" + ano + Barra + "TEMP" + Barra;
        }
        auto criada = [](std::string p) {
            criaPasta(p);
            return p;
        };
        if (tipo == "DE") return criada(Dir + "ARQ" + ano + "\\EXPORTA\\");
        if (tipo == "DI") return criada(Dir + "ARQ" + ano + "\\IMPORTA\\");
        if (tipo == "RTM") return criada(Dir + "RTM\\");
        if (tipo == "EXE") return barraSeFalta(DirKIMB8);
        // An unrecognised code gives an empty path in server mode.
        return {};
    }

    // Local mode: the database files are opened by path on this machine.
    auto criada = [](std::string p) {
        criaPasta(p);
        return p;
    };
    // Local mode: every path lies under Caminho_Base_Dados with backslashes, and Ano is parsed
    // only for the codes that go back years.
    if (tipo == "B" || tipo == "D" || tipo == "BK") return Cam + "ARQ" + ano + "\\";
    if (comeca(tipo, "BA") || comeca(tipo, "DA")) return Cam + "ARQ" + anoMenos(ano, deslocamento(tipo, 2)) + "\\";
    if (comeca(tipo, "B2A")) return Cam + "ARQ" + anoMenos(ano, 2) + "\\";
    if (comeca(tipo, "B3A")) return Cam + "ARQ" + anoMenos(ano, 3) + "\\";
    if (comeca(tipo, "B4A")) return Cam + "ARQ" + anoMenos(ano, 4) + "\\";
    if (tipo == "AP") return Cam;
    if (tipo == "BKAD" || tipo == "BKAB") return criada(Cam + "ARQ" + ano + "\\BCK\\");
    if (tipo == "TPB" || tipo == "TPD") return criada(Cam + "ARQ" + ano + "\\TEMP\\");
    if (tipo == "DE") return criada(Cam + "ARQ" + ano + "\\EXPORTA\\");
    if (tipo == "DI") return criada(Cam + "ARQ" + ano + "\\IMPORTA\\");
    if (tipo == "RTM") return criada(Cam + "RTM\\");
    if (tipo == "EXE") return barraSeFalta(CamKIMB8);
    // Every other code, TD and TB included, gives the subfolder of the KIMB_8 root that TD names
    // in server mode.
    return barraSeFalta(CamKIMB8) + "KORVEN\\";
}

} // namespace kimb
