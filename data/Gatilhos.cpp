#include "Gatilhos.h"

#include "Comando.h"
#include "Conexao.h"
#include "Transacao.h"
#include "TravaExecucao.h"
#include "common/Erro.h"
#include "common/Falhas.h"
#include "common/Interacao.h"
#include "common/Texto.h"
#include "config/Caminhos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace kimb::bd {

namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------ the journal

// The process that switched a trigger off: machine, boot, PID and the PID's
// start time, so that a PID taken again by another process is not mistaken
// for the one that wrote the entry.
struct Processo {
    std::string maquina, boot;
    long pid = 0;
    unsigned long long inicio = 0;
    bool operator==(const Processo&) const = default;
};

std::string primeiraLinha(const char* arquivo) {
    std::ifstream f(arquivo);
    std::string l;
    std::getline(f, l);
    return l;
}

// Start time (clock ticks since boot) of a process; 0 when it does not exist.
unsigned long long inicioDoProcesso(long pid) {
    std::string stat = primeiraLinha(("/proc/" + std::to_string(pid) + "/stat").c_str());
    size_t fecha = stat.rfind(')');
    if (fecha == std::string::npos) return 0;
    std::istringstream in(stat.substr(fecha + 2)); // fields from the 3rd on
    std::string campo;
    for (int i = 3; i <= 22 && (in >> campo); ++i)
        if (i == 22) return std::stoull(campo);
    return 0;
}

const Processo& esteProcesso() {
    static const Processo p = [] {
        Processo r;
        char nome[256] = {};
        if (gethostname(nome, sizeof nome - 1) == 0) r.maquina = nome;
        r.boot = primeiraLinha("/proc/sys/kernel/random/boot_id");
        r.pid = static_cast<long>(getpid());
        r.inicio = inicioDoProcesso(r.pid);
        for (std::string* s : {&r.maquina, &r.boot})
            for (char& ch : *s)
                if (ch == '\t' || ch == '\n' || ch == ' ') ch = '_';
        if (r.maquina.empty()) r.maquina = "-";
        if (r.boot.empty()) r.boot = "-";
        return r;
    }();
    return p;
}

// The writer is still running on this machine (this very process included).
bool vivo(const Processo& p) {
    const Processo& eu = esteProcesso();
    if (p.maquina != eu.maquina || p.boot != eu.boot) return false;
    return p.pid > 0 && inicioDoProcesso(p.pid) == p.inicio;
}

struct Entrada {
    Processo processo;
    std::string gatilho;
};

// The database string as the journal knows it: a server's "host[/port]:path"
// as given (the path is the server's), a local path made absolute.
std::string chaveBanco(const std::string& banco) {
    const bool servidor = !banco.empty() && banco[0] != '/' && banco.find(':') != std::string::npos;
    if (servidor) return banco;
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(banco, ec), ec);
    return ec ? banco : p.string();
}

std::string pastaDiarios() {
    std::string base = pastaUsuario();
    if (base.empty()) base = pastaPrograma();
    return caminhoNativo(base) + "Quorvel/";
}

std::string nomeArquivo(const std::string& chave) {
    uint64_t h = 1469598103934665603ULL; // FNV-1a
    for (unsigned char ch : chave) {
        h ^= ch;
        h *= 1099511628211ULL;
    }
    char b[40];
    std::snprintf(b, sizeof b, "gatilhos-%016llx.txt", static_cast<unsigned long long>(h));
    return b;
}

[[noreturn]] void falhaDiario(const std::string& arquivo, const std::string& oque) {
    throw Erro("Não foi possível " + oque + " o diário de recuperação dos gatilhos " + arquivo + ".");
}

// The journal of one database, read and rewritten under an exclusive lock of
// its folder (other processes of the same person may use the folder too).
class Diario {
public:
    Diario(const std::string& banco, bool criaPasta) : chave_(chaveBanco(banco)) {
        const std::string pasta = pastaDiarios();
        arquivo_ = pasta + nomeArquivo(chave_);
        std::error_code ec;
        if (criaPasta) fs::create_directories(pasta, ec);
        fdPasta_ = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdPasta_ < 0) falhaDiario(arquivo_, "abrir a pasta de");
        if (::flock(fdPasta_, LOCK_EX) != 0) {
            ::close(fdPasta_);
            falhaDiario(arquivo_, "travar");
        }
        le();
    }
    ~Diario() {
        ::flock(fdPasta_, LOCK_UN);
        ::close(fdPasta_);
    }
    Diario(const Diario&) = delete;
    Diario& operator=(const Diario&) = delete;

    std::vector<Entrada> entradas;

    // Writes the entries (a new file flushed to disk, then put in place), or
    // removes the file when there are none.
    void grava() {
        if (entradas.empty()) {
            std::error_code ec;
            if (fs::remove(arquivo_, ec) || !ec) ::fsync(fdPasta_);
            return;
        }
        std::string texto = "# Quorvel: gatilhos desligados e ainda não religados nesta base de dados.\n";
        texto += "BANCO\t" + chave_ + "\n";
        for (const Entrada& e : entradas)
            texto += "G\t" + e.processo.maquina + "\t" + e.processo.boot + "\t" + std::to_string(e.processo.pid) + "\t" +
                     std::to_string(e.processo.inicio) + "\t" + e.gatilho + "\n";
        const std::string tmp = arquivo_ + ".tmp";
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) falhaDiario(arquivo_, "gravar");
        bool ok = ::write(fd, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size()) && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        if (!ok || ::rename(tmp.c_str(), arquivo_.c_str()) != 0 || ::fsync(fdPasta_) != 0) {
            ::unlink(tmp.c_str());
            falhaDiario(arquivo_, "gravar");
        }
    }

    const std::string& arquivo() const { return arquivo_; }

private:
    void le() {
        std::ifstream f(arquivo_);
        std::string linha;
        while (std::getline(f, linha)) {
            if (linha.rfind("G\t", 0) != 0) continue;
            std::istringstream in(linha.substr(2));
            Entrada e;
            std::string pid, inicio;
            if (std::getline(in, e.processo.maquina, '\t') && std::getline(in, e.processo.boot, '\t') &&
                std::getline(in, pid, '\t') && std::getline(in, inicio, '\t') && std::getline(in, e.gatilho) &&
                !e.gatilho.empty()) {
                e.processo.pid = std::atol(pid.c_str());
                e.processo.inicio = std::strtoull(inicio.c_str(), nullptr, 10);
                entradas.push_back(std::move(e));
            }
        }
    }

    std::string chave_, arquivo_;
    int fdPasta_ = -1;
};

void anota(Conexao& c, const std::string& gatilho) {
    Diario d(c.parametros().banco, true);
    d.entradas.push_back({esteProcesso(), gatilho});
    d.grava();
}

// Takes this process's entry of `gatilho` out of the journal. A journal that
// cannot be rewritten keeps the entry; the next recovery finds the trigger
// on and drops it.
void desanota(Conexao& c, const std::string& gatilho) {
    try {
        Diario d(c.parametros().banco, false);
        for (auto it = d.entradas.begin(); it != d.entradas.end(); ++it)
            if (it->gatilho == gatilho && it->processo == esteProcesso()) {
                d.entradas.erase(it);
                d.grava();
                return;
            }
    } catch (const std::exception&) {
    }
}

// ------------------------------------------------------------ the record in the database
//
// The state of a trigger belongs to the database, not to one workstation:
// with each trigger switched off, the attachment that switched it (the
// engine's connection id) is written to the module's own table, so that any
// program on any workstation can tell a trigger whose switcher is gone from
// one a live run holds off. The table is created the first time it is needed
// (the suite's tables are left as they are); where the user may not create
// it, the local journal alone stands.

const char* const kTabela = "QUORVEL_GATILHOS";

bool tabelaExiste(Conexao& c) {
    return !c.valor("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?", {Valor(std::string(kTabela))}).nulo();
}

bool garanteTabela(Conexao& c) {
    if (tabelaExiste(c)) return true;
    try {
        c.executa("CREATE TABLE QUORVEL_GATILHOS ("
                  "GATILHO VARCHAR(63) NOT NULL, "
                  "CONEXAO BIGINT NOT NULL, "
                  "USUARIO VARCHAR(63), "
                  "ESTACAO VARCHAR(120), "
                  "PROCESSO VARCHAR(120), "
                  "DESDE TIMESTAMP, "
                  "CONSTRAINT PK_QUORVEL_GATILHOS PRIMARY KEY (GATILHO, CONEXAO))");
    } catch (const ErroBanco&) {
        return tabelaExiste(c); // no privilege, or another program has just made it
    }
    try {
        c.executa("GRANT SELECT, INSERT, UPDATE, DELETE ON QUORVEL_GATILHOS TO PUBLIC");
    } catch (const ErroBanco&) {
        // Every program of the suite connects as the same user, the table's owner.
    }
    return true;
}

void registraNaBase(Conexao& c, const std::string& gatilho) {
    if (!garanteTabela(c)) return;
    c.executa("UPDATE OR INSERT INTO QUORVEL_GATILHOS (GATILHO, CONEXAO, USUARIO, ESTACAO, PROCESSO, DESDE) "
              "VALUES (?, CURRENT_CONNECTION, CURRENT_USER, ?, ?, CAST('NOW' AS TIMESTAMP)) MATCHING (GATILHO, CONEXAO)",
              {Valor(gatilho), Valor(utf8ParaWin1252(estacaoLocal()).substr(0, 120)),
               Valor(utf8ParaWin1252(processoLocal()).substr(0, 120))});
}

void retiraDaBase(Conexao& c, const std::string& gatilho) {
    try {
        if (tabelaExiste(c))
            c.executa("DELETE FROM QUORVEL_GATILHOS WHERE GATILHO = ? AND CONEXAO = CURRENT_CONNECTION", {Valor(gatilho)});
    } catch (const std::exception&) {
        // Left behind, the entry names an attachment that ends with this
        // program: the next recovery finds the trigger on and drops it.
    }
}

// An entry of the table, with whether its attachment is still alive.
struct RegistroBase {
    std::string gatilho;
    int64_t conexao = 0;
    std::string quem; // "USER na estação H, programa (pid N), desde DD/MM/AAAA HH:MM:SS"
    bool vivo = true;
};

std::vector<RegistroBase> leRegistros(Conexao& c) {
    std::vector<RegistroBase> r;
    Transacao t(c); // a fresh snapshot of the monitoring tables
    {
        // The monitoring tables show a user that is not the database's
        // administrator only the attachments of the same user name: an entry
        // of another name cannot be told dead, and is taken for alive.
        Comando q(t, "SELECT G.GATILHO, G.CONEXAO, G.USUARIO, G.ESTACAO, G.PROCESSO, "
                     "SUBSTRING(CAST(G.DESDE AS VARCHAR(24)) FROM 1 FOR 19), "
                     "CASE WHEN A.MON$ATTACHMENT_ID IS NOT NULL THEN 1 "
                     "WHEN CURRENT_USER <> 'SYSDBA' AND G.USUARIO IS DISTINCT FROM CURRENT_USER THEN 1 ELSE 0 END "
                     "FROM QUORVEL_GATILHOS G LEFT JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = G.CONEXAO "
                     "ORDER BY G.GATILHO, G.DESDE");
        q.abre();
        while (q.proxima()) {
            RegistroBase e;
            e.gatilho = aparar(q.texto(0));
            e.conexao = q.inteiro(1);
            const std::string d = q.texto(5);
            const std::string quando =
                d.size() >= 19 ? d.substr(8, 2) + "/" + d.substr(5, 2) + "/" + d.substr(0, 4) + " " + d.substr(11, 8) : d;
            e.quem = win1252ParaUtf8(aparar(q.texto(2))) + " na estação " + win1252ParaUtf8(aparar(q.texto(3))) + ", " +
                     win1252ParaUtf8(aparar(q.texto(4))) + ", em " + quando;
            e.vivo = q.inteiro(6) != 0;
            r.push_back(std::move(e));
        }
    }
    t.commit();
    return r;
}

} // namespace

// ------------------------------------------------------------ switching

void alteraGatilho(Conexao& c, const std::string& nome, bool ativo) {
    c.executa("ALTER TRIGGER " + identificador(nome) + (ativo ? " ACTIVE" : " INACTIVE"));
}

bool gatilhoAtivo(Conexao& c, const std::string& nome) {
    Valor v = c.valor("SELECT COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?",
                      {identificador(nome)});
    if (v.nulo()) throw kimb::Erro("Gatilho " + nome + " não encontrado na base de dados.");
    return v.comoInteiro() == 0;
}

std::string arquivoDiarioGatilhos(const std::string& banco) {
    std::error_code ec;
    fs::create_directories(pastaDiarios(), ec);
    return pastaDiarios() + nomeArquivo(chaveBanco(banco));
}

GatilhosDesligados::GatilhosDesligados(Conexao& c, std::vector<std::string> nomes, Interacao& io)
    : GatilhosDesligados(c, std::move(nomes), [&io](const std::string& texto) {
          io.mensagem(TipoMensagem::Erro, "Erro", texto);
      }) {}

GatilhosDesligados::GatilhosDesligados(Conexao& c, std::vector<std::string> nomes, AvisoGatilhos aviso)
    : c_(c), aviso_(std::move(aviso)) {
    if (!aviso_) throw Erro("Os gatilhos só são desligados com alguém para ouvir uma falha ao religá-los.");
    try {
        desliga(nomes);
    } catch (...) {
        restaura();
        throw;
    }
}

namespace {
std::function<void(const std::string&)>& observador() {
    static std::function<void(const std::string&)> f;
    return f;
}
} // namespace

void observaGatilhosDesligados(std::function<void(const std::string& nome)> f) { observador() = std::move(f); }

void GatilhosDesligados::desliga(const std::vector<std::string>& nomes) {
    for (const auto& n : nomes) {
        const std::string nome = identificador(n);
        if (!gatilhoAtivo(c_, nome)) continue;
        anota(c_, nome); // on disk before the switch
        try {
            registraNaBase(c_, nome); // and in the database, with this attachment
        } catch (...) {
            desanota(c_, nome);
            throw;
        }
        falhas::pontoDeMorte("gatilho-no-diario");
        try {
            alteraGatilho(c_, nome, false);
        } catch (...) {
            desanota(c_, nome);
            retiraDaBase(c_, nome);
            throw;
        }
        desligados_.push_back(nome);
        if (observador()) observador()(nome);
    }
    falhas::pontoDeMorte("gatilhos-desligados");
}

GatilhosDesligados::~GatilhosDesligados() {
    try {
        restaura();
    } catch (...) {
        // restaura() reports its failures itself; only the report could throw here.
    }
}

bool GatilhosDesligados::restaura() {
    std::string falhas;
    while (!desligados_.empty()) {
        std::string n = desligados_.back();
        desligados_.pop_back();
        try {
            alteraGatilho(c_, n, true);
            desanota(c_, n);
            retiraDaBase(c_, n);
        } catch (const std::exception& e) {
            falhas += n + ": " + e.what() + "\n";
        }
    }
    if (falhas.empty()) return true;
    const std::string texto = "Não foi possível religar os gatilhos abaixo; eles continuam desligados na base de dados:\n\n" +
                              falhas +
                              "\nEles serão religados na próxima vez que o programa se conectar a esta base de dados.";
    aviso_(texto);
    return false;
}

// ------------------------------------------------------------ recovery

std::vector<std::string> recuperaGatilhos(Conexao& c, Interacao& io, const std::vector<std::string>& proprios) {
    std::vector<std::string> religados;
    const std::string banco = c.parametros().banco;
    bool temDiario;
    {
        std::error_code ec;
        temDiario = fs::exists(pastaDiarios() + nomeArquivo(chaveBanco(banco)), ec);
    }
    const bool temTabela = tabelaExiste(c);
    std::vector<RegistroBase> registros;
    if (temTabela) registros = leRegistros(c);
    if (!temDiario && registros.empty() && proprios.empty()) return religados;

    // A trigger that an attachment still alive switched off is its business.
    std::set<std::string> comDonoVivo;
    for (const RegistroBase& r : registros)
        if (r.vivo) comDonoVivo.insert(r.gatilho);
    // And while a run goes on elsewhere, nothing is touched: what it holds
    // off may be recorded only on its own workstation.
    const bool outraExecucao = !execucoesAtivas(c).empty();

    // The candidates, in the order they are told: the local journal's, the
    // database's whose switcher is gone, then the run's own.
    std::vector<std::string> ordem;
    std::map<std::string, std::string> quem;
    auto candidato = [&](const std::string& g, const std::string& dono) {
        if (std::find(ordem.begin(), ordem.end(), g) == ordem.end()) ordem.push_back(g);
        if (!dono.empty() && quem[g].empty()) quem[g] = dono;
    };

    std::string falhas;
    std::optional<Diario> d;
    if (temDiario) d.emplace(banco, false);
    if (d)
        for (const Entrada& e : d->entradas)
            if (!vivo(e.processo))
                candidato(e.gatilho, "processo " + std::to_string(e.processo.pid) + " da estação " + e.processo.maquina);
    for (const RegistroBase& r : registros)
        if (!r.vivo) candidato(r.gatilho, r.quem);
    for (const std::string& g : proprios) candidato(identificador(g), "");

    std::set<std::string> resolvidos; // back on, or found on, or gone
    for (const std::string& g : ordem) {
        if (comDonoVivo.count(g) || outraExecucao) continue;
        bool ativo;
        try {
            ativo = gatilhoAtivo(c, g);
        } catch (const ErroBanco& erro) {
            falhas += g + ": " + erro.what() + "\n";
            continue;
        } catch (const Erro&) {
            resolvidos.insert(g); // the trigger no longer exists: nothing to put back
            continue;
        }
        if (ativo) {
            resolvidos.insert(g);
            continue;
        }
        try {
            alteraGatilho(c, g, true);
            religados.push_back(g);
            resolvidos.insert(g);
        } catch (const std::exception& erro) {
            falhas += g + ": " + erro.what() + "\n";
        }
    }
    // The entries of what was settled go; the others stay for the next time.
    if (d) {
        std::vector<Entrada> ficam;
        for (Entrada& e : d->entradas)
            if (vivo(e.processo) || !resolvidos.count(e.gatilho)) ficam.push_back(std::move(e));
        d->entradas = std::move(ficam);
        d->grava();
        d.reset();
    }
    for (const RegistroBase& r : registros)
        if (!r.vivo && resolvidos.count(r.gatilho)) {
            try {
                c.executa("DELETE FROM QUORVEL_GATILHOS WHERE GATILHO = ? AND CONEXAO = ?", {Valor(r.gatilho), Valor(r.conexao)});
            } catch (const std::exception&) {
                // Found again next time, with the trigger on: dropped then.
            }
        }

    if (!religados.empty()) {
        std::string lista, donos;
        for (const auto& g : religados) {
            lista += "\n" + g;
            donos += "\n" + g + ": " + (quem[g].empty() ? "desligado por uma execução que já terminou (sem registro de quem)" : quem[g]);
        }
        io.mensagem(TipoMensagem::Aviso, "Atenção",
                    "Uma execução anterior foi interrompida com gatilhos desligados nesta base de dados. "
                    "Foram religados:" + lista + "\n\nQuem os desligou:" + donos);
    }
    if (!falhas.empty())
        io.mensagem(TipoMensagem::Erro, "Erro",
                    "Não foi possível religar os gatilhos abaixo, desligados por uma execução interrompida; eles "
                    "continuam desligados na base de dados:\n\n" + falhas +
                        "\nO programa tentará de novo na próxima conexão a esta base de dados.");
    return religados;
}

// ------------------------------------------------------------ generators

void defineGerador(Conexao& c, const std::string& nome, int64_t valor) {
    // SET GENERATOR takes no parameter; the value is an integer of the program.
    c.executa("SET GENERATOR " + identificador(nome) + " TO " + std::to_string(valor));
}

int64_t proximoGerador(Conexao& c, const std::string& nome, int64_t incremento) {
    return c.valor("SELECT GEN_ID(" + identificador(nome) + ", CAST(? AS BIGINT)) FROM RDB$DATABASE", {incremento})
        .comoInteiro();
}

int64_t valorGerador(Conexao& c, const std::string& nome) { return proximoGerador(c, nome, 0); }

} // namespace kimb::bd
