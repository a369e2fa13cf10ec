// Incorporation run on the large sample fiscal year: the source entity's
// whole year exported once, then incorporated into a copy of the sample's
// consolidated database through the engine, as the window drives it (file
// loaded, entity chosen, allocation matching, the run), and the run's time
// against the floor it stands on, measured in the same bench run: the rows the
// run added (read back from the incorporated copy, table by table) inserted
// into another copy of the starting database with one prepared INSERT per
// table in one transaction, with the triggers the run switched off while
// writing switched off as well (the rest as the run leaves them: on).
//
// Steps whose routine is not built yet are left out of the run (the rest run
// as the program runs them); the lines say how many steps ran.
//
// The run goes in a child process (this program again, with --filho), so that
// its peak resident memory is its own: the kernel's ru_maxrss of the child
// (wait4), which also covers the file loading and the matching.
//
// Rows written: the sum over every table of the row count after the run minus
// the count before it (rows that the run updated are not counted).
//
// The same run and baseline go again through a Firebird server on 127.0.0.1
// when one is given ($QUORVEL_FBTESTE, as scripts/bench starts it), on copies
// of their own that only the server opens.
//
// The databases keep Forced Writes on, as the sample (and a real database)
// has them: much of both sides' time is synchronous page writes, at the mercy
// of the disk's other work. The CPU seconds of both sides (the child's or this
// process's, plus the server's through the server) are printed beside the
// times, with their ratio, which the machine's load moves less.
//
// QUORVEL_BENCH_VOLTAS=n: n rounds of the embedded measure, the best time of
// each side kept. QUORVEL_BENCH_TAMANHO=mini|medio: a smaller sample.
// QUORVEL_BENCH_DETALHES: page writes per step and the baseline's time per
// table on stderr. --so-crua: the baseline alone again (profiling).
#include "bench/AmostraGrande.h"
#include "bench/JanelaIncorporacao.h"
#include "common/Erro.h"
#include "common/Interacao.h"
#include "common/Texto.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Gatilhos.h"
#include "data/Transacao.h"
#include "dm/BaseDados.h"
#include "exchange/Pacote.h"
#include "export/GeraArquivo.h"
#include "incorporation/Incorpora.h"
#include "tests/support/BaseTeste.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace kimb;
namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

double segundos(Relogio::time_point a, Relogio::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// CPU seconds (user and system) of this process, plus those of the Firebird
// server whose PID is in $QUORVEL_BENCH_SERVIDOR_PID when set (the work of a
// run through the server is mostly the server's).
double cpu() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    double s = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
               static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    if (const char* pid = std::getenv("QUORVEL_BENCH_SERVIDOR_PID"); pid && *pid) {
        std::ifstream f(std::string("/proc/") + pid + "/stat");
        std::string linha;
        std::getline(f, linha);
        // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
        std::istringstream in(linha.substr(linha.rfind(')') + 2));
        std::string campo;
        double ticks = 0;
        for (int i = 1; i <= 13 && in >> campo; ++i)
            if (i >= 12) ticks += std::stod(campo);
        s += ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return s;
}

// ------------------------------------------------------------------ the child

// Each step's routine wrapped so that its time is kept (the run takes plain
// function pointers: one wrapper per position).
constexpr size_t kMaxPassos = 64;
std::array<void (*)(incorp::Incorporacao&), kMaxPassos> rotinas{};
std::array<double, kMaxPassos> tempos{};

// Page writes and fetches of the connection so far (QUORVEL_BENCH_DETALHES).
std::array<std::pair<int64_t, int64_t>, kMaxPassos> paginas{};
const char* const kSqlPaginas =
    "SELECT I.MON$PAGE_WRITES, I.MON$PAGE_FETCHES FROM MON$ATTACHMENTS A JOIN MON$IO_STATS I ON I.MON$STAT_ID = "
    "A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION";
std::pair<int64_t, int64_t> paginasDe(bd::Conexao& c) {
    bd::Transacao t(c);
    bd::Comando q(t, kSqlPaginas);
    q.abre();
    std::pair<int64_t, int64_t> r{0, 0};
    if (q.proxima()) r = {q.inteiro(0), q.inteiro(1)};
    q.fechaCursor();
    t.commit();
    return r;
}

template <size_t I>
void cronometrada(incorp::Incorporacao& inc) {
    const bool detalhes = std::getenv("QUORVEL_BENCH_DETALHES") != nullptr;
    const auto p = detalhes ? paginasDe(inc.conexao()) : std::pair<int64_t, int64_t>{};
    const auto a = Relogio::now();
    rotinas[I](inc);
    tempos[I] += segundos(a, Relogio::now());
    if (detalhes) {
        const auto q = paginasDe(inc.conexao());
        paginas[I] = {q.first - p.first, q.second - p.second};
    }
}

template <size_t... I>
constexpr std::array<void (*)(incorp::Incorporacao&), kMaxPassos> cronometradas(std::index_sequence<I...>) {
    return {&cronometrada<I>...};
}

// The run of the year of file `xml` into database `banco` (path or
// host/port:path); its figures on `saida` as "key value" lines.
int filho(const std::string& banco, const std::string& xml, const std::string& saida) {
    std::ofstream out(saida);
    std::vector<std::string> desligados;
    bd::observaGatilhosDesligados([&](const std::string& n) { desligados.push_back(n); });

    InteracaoSilenciosa ui(false); // "Deseja visualizar o Resumo...?" No
    TDM dm(ui, false);
    dm.conectaEm(banco);
    incorp::Incorporacao inc(dm, ui);
    inc.pastaResumos = teste::pastaTemporaria() + "/bench_incorpora/resumos/";

    // The window's path: the file, the source entity, the matching.
    const auto a = Relogio::now();
    const size_t novas = bench::preparaComoAJanela(dm, ui, inc, xml, exemplo::kCamara);
    const double carga = segundos(a, Relogio::now());

    std::vector<incorp::PassoIncorporacao> passos;
    const auto envoltas = cronometradas(std::make_index_sequence<kMaxPassos>{});
    for (const auto& p : incorp::passosIncorporacao()) {
        if (!p.rotina) continue;
        if (passos.size() == kMaxPassos) throw Erro("etapas demais para o benchmark");
        rotinas[passos.size()] = p.rotina;
        passos.push_back({p.nome, p.rotulo, envoltas[passos.size()]});
    }
    incorp::EntradaIncorporacao e;
    e.dataInicial = "01/01/" + std::to_string(bench::kAnoAmostra);
    e.dataFinal = "31/12/" + std::to_string(bench::kAnoAmostra);
    e.arquivo = xml;
    const auto b = Relogio::now();
    const double cpuAntes = cpu();
    const incorp::ResultadoIncorporacao r = inc.incorporaEtapas(e, passos);
    const double execucao = segundos(b, Relogio::now());
    const double cpuExecucao = cpu() - cpuAntes;

    // The closing check once more, alone, on the database the run left: its
    // share of the run.
    double conferencia = 0;
    if (r.fim == incorp::FimIncorporacao::Concluida) {
        const auto c = Relogio::now();
        inc.confere(r.passosConcluidos);
        conferencia = segundos(c, Relogio::now());
    }
    out << "carga " << carga << "\n"
        << "conferencia " << conferencia << "\n"
        << "execucao " << execucao << "\n"
        << "cpu " << cpuExecucao << "\n"
        << "fichas_novas " << novas << "\n"
        << "etapas " << r.passosConcluidos.size() << " " << incorp::passosIncorporacao().size() << "\n"
        << "recusas " << inc.recusas().size() << "\n"
        << "diferencas " << r.diferencas.size() << "\n";
    for (size_t i = 0; i < passos.size(); ++i) out << "etapa " << passos[i].nome << " " << tempos[i] << "\n";
    if (std::getenv("QUORVEL_BENCH_DETALHES"))
        for (size_t i = 0; i < passos.size(); ++i)
            if (paginas[i].first > 0)
                std::fprintf(stderr, "  %s: %.3f s, %lld páginas gravadas, %lld lidas da cache\n", passos[i].nome, tempos[i],
                             static_cast<long long>(paginas[i].first), static_cast<long long>(paginas[i].second));
    for (const auto& g : std::set<std::string>(desligados.begin(), desligados.end())) out << "gatilho " << g << "\n";
    if (r.fim != incorp::FimIncorporacao::Concluida) {
        out << "falha " << r.passoFalho << ": " << r.erro << "\n";
        return 1;
    }
    return 0;
}

// ----------------------------------------------------------------- the parent

struct Execucao {
    double carga = 0, execucao = 0, cpu = 0, picoMb = 0, conferencia = 0;
    std::vector<std::pair<std::string, double>> etapas;
    std::vector<std::string> gatilhos;
    std::string etapasTexto, falha;
    size_t recusas = 0, fichasNovas = 0, diferencas = 0;
};

// This program again, with --filho, its peak memory from wait4.
Execucao rodaFilho(const std::string& banco, const std::string& xml) {
    const std::string saida = teste::pastaTemporaria() + "/bench_incorpora/filho.txt";
    fs::remove(saida);
    const pid_t pid = fork();
    if (pid < 0) throw Erro("fork falhou");
    if (pid == 0) {
        execl("/proc/self/exe", "bench_incorpora", "--filho", banco.c_str(), xml.c_str(), saida.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    struct rusage ru {};
    if (wait4(pid, &st, 0, &ru) != pid) throw Erro("wait4 falhou");
    Execucao x;
    x.picoMb = static_cast<double>(ru.ru_maxrss) / 1024.0; // KiB on Linux
    std::ifstream f(saida);
    std::string chave;
    while (f >> chave) {
        if (chave == "carga") f >> x.carga;
        else if (chave == "conferencia") f >> x.conferencia;
        else if (chave == "execucao") f >> x.execucao;
        else if (chave == "cpu") f >> x.cpu;
        else if (chave == "fichas_novas") f >> x.fichasNovas;
        else if (chave == "recusas") f >> x.recusas;
        else if (chave == "diferencas") f >> x.diferencas;
        else if (chave == "etapas") {
            size_t feitas = 0, todas = 0;
            f >> feitas >> todas;
            x.etapasTexto = std::to_string(feitas) + "/" + std::to_string(todas);
        } else if (chave == "etapa") {
            std::string n;
            double s = 0;
            f >> n >> s;
            x.etapas.emplace_back(n, s);
        } else if (chave == "gatilho") {
            std::string n;
            f >> n;
            x.gatilhos.push_back(n);
        } else if (chave == "falha") {
            std::getline(f, x.falha);
        }
    }
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
        throw Erro("a incorporação não terminou bem (" + (x.falha.empty() ? "status " + std::to_string(st) : x.falha) + ")");
    return x;
}

bd::ParametrosConexao parametros(const std::string& banco) {
    bd::ParametrosConexao p;
    p.banco = banco;
    return p;
}

// User tables, in an order that puts every table after the ones its foreign
// keys point to.
std::vector<std::string> tabelasEmOrdem(bd::Conexao& c) {
    std::vector<std::string> todas;
    std::map<std::string, std::set<std::string>> pais;
    bd::Transacao t(c);
    {
        bd::Comando q(t, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                         "AND RDB$VIEW_BLR IS NULL ORDER BY 1");
        q.abre();
        while (q.proxima()) todas.push_back(q.texto(0));
    }
    {
        bd::Comando q(t, "SELECT TRIM(F.RDB$RELATION_NAME), TRIM(P.RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS F "
                         "JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = F.RDB$CONSTRAINT_NAME "
                         "JOIN RDB$RELATION_CONSTRAINTS P ON P.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ "
                         "WHERE F.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'");
        q.abre();
        while (q.proxima())
            if (q.texto(0) != q.texto(1)) pais[q.texto(0)].insert(q.texto(1));
    }
    t.commit();
    std::vector<std::string> ordem;
    std::set<std::string> postas;
    while (ordem.size() < todas.size()) {
        bool andou = false;
        for (const auto& n : todas) {
            if (postas.count(n)) continue;
            bool pronta = true;
            for (const auto& p : pais[n]) pronta = pronta && postas.count(p);
            if (!pronta) continue;
            ordem.push_back(n);
            postas.insert(n);
            andou = true;
        }
        if (!andou) // a cycle: the rest as they come
            for (const auto& n : todas)
                if (postas.insert(n).second) ordem.push_back(n);
    }
    return ordem;
}

std::map<std::string, int64_t> contagens(bd::Conexao& c, const std::vector<std::string>& tabelas) {
    std::map<std::string, int64_t> r;
    for (const auto& t : tabelas) r[t] = c.valor("SELECT COUNT(*) FROM " + bd::identificador(t)).comoInteiro();
    return r;
}

// A row's identity: its key values (or all its values) as one text.
std::string chaveDe(const std::vector<Valor>& linha, const std::vector<size_t>& campos) {
    std::string k;
    for (size_t i : campos) {
        k += linha[i].nulo() ? std::string("\x01") : linha[i].comoTexto();
        k += '\x02';
    }
    return k;
}

// The rows of a table that a run added.
struct Acrescidas {
    std::string tabela;
    std::vector<std::string> colunas;
    std::vector<std::vector<Valor>> linhas;
};

// Rows of every table that grew: those of `depois` whose primary key (every
// column for a table without one) `antes` lacks.
std::vector<Acrescidas> linhasAcrescidas(bd::Conexao& antes, bd::Conexao& depois, const std::vector<std::string>& ordem,
                                         const std::map<std::string, int64_t>& nAntes,
                                         const std::map<std::string, int64_t>& nDepois) {
    std::vector<Acrescidas> r;
    for (const auto& tab : ordem) {
        if (nDepois.at(tab) <= nAntes.at(tab)) continue;
        Acrescidas a;
        a.tabela = tab;
        a.colunas = depois.metadados(tab).colunas;
        const std::vector<std::string> chave = depois.metadados(tab).chave;
        std::vector<size_t> campos;
        for (const auto& k : chave)
            for (size_t i = 0; i < a.colunas.size(); ++i)
                if (a.colunas[i] == k) campos.push_back(i);
        if (campos.size() != chave.size() || campos.empty()) {
            campos.clear();
            for (size_t i = 0; i < a.colunas.size(); ++i) campos.push_back(i);
        }
        std::string sel = "SELECT ";
        for (size_t i = 0; i < a.colunas.size(); ++i) sel += (i ? ", " : "") + bd::identificador(a.colunas[i]);
        sel += " FROM " + bd::identificador(tab);
        std::unordered_map<std::string, int> ja; // a multiset for tables without a key
        {
            bd::Transacao t(antes);
            bd::Comando q(t, sel);
            q.abre();
            while (q.proxima()) ++ja[chaveDe(q.linha(), campos)];
            t.commit();
        }
        bd::Transacao t(depois);
        bd::Comando q(t, sel);
        q.abre();
        while (q.proxima()) {
            std::vector<Valor> l = q.linha();
            auto it = ja.find(chaveDe(l, campos));
            if (it != ja.end() && it->second > 0) {
                --it->second;
                continue;
            }
            a.linhas.push_back(std::move(l));
        }
        t.commit();
        r.push_back(std::move(a));
    }
    return r;
}

// The baseline: the rows inserted into database `banco` with one prepared
// INSERT per table in one transaction; the triggers `desligar` off meanwhile.
double insercaoCrua(const std::string& banco, const std::vector<Acrescidas>& linhas, const std::vector<std::string>& desligar,
                    size_t& recusadas, double& cpuGasto) {
    InteracaoSilenciosa ui;
    bd::Conexao c(parametros(banco));
    bd::GatilhosDesligados g(c, desligar, ui);
    recusadas = 0;
    const auto a = Relogio::now();
    const double cpuAntes = cpu();
    bd::Transacao t(c);
    for (const Acrescidas& tab : linhas) {
        std::string sql = "INSERT INTO " + bd::identificador(tab.tabela) + " (";
        std::string marcas;
        for (size_t i = 0; i < tab.colunas.size(); ++i) {
            sql += (i ? ", " : "") + bd::identificador(tab.colunas[i]);
            marcas += i ? ", ?" : "?";
        }
        sql += ") VALUES (" + marcas + ")";
        const auto inicio = Relogio::now();
        bd::Comando ins(t, sql);
        for (const auto& l : tab.linhas) {
            try {
                ins.executa(l);
            } catch (const bd::ErroBanco& e) {
                if (++recusadas <= 3) std::fprintf(stderr, "linha recusada em %s: %s\n", tab.tabela.c_str(), e.what());
            }
        }
        if (std::getenv("QUORVEL_BENCH_DETALHES"))
            std::fprintf(stderr, "  %s: %zu linhas, %.3f s\n", tab.tabela.c_str(), tab.linhas.size(),
                         segundos(inicio, Relogio::now()));
    }
    t.commit();
    if (std::getenv("QUORVEL_BENCH_DETALHES")) {
        const auto p = paginasDe(c);
        std::fprintf(stderr, "  inserção crua: %lld páginas gravadas, %lld lidas da cache\n", static_cast<long long>(p.first),
                     static_cast<long long>(p.second));
    }
    cpuGasto = cpu() - cpuAntes;
    return segundos(a, Relogio::now());
}

struct Medida {
    Execucao run;
    int64_t linhas = 0;
    double crua = 0, cpuCrua = 0;
    size_t recusadasCrua = 0;
};

// One run and its baseline on fresh copies of `inicial`; `prefixo` ("" for a
// file path, "127.0.0.1/port:" for the server) reaches the copies.
Medida mede(const std::string& inicial, const std::string& xml, const std::string& prefixo, const std::string& nome) {
    const std::string pasta = teste::pastaTemporaria() + "/bench_incorpora/";
    const std::string incorporada = pasta + nome + "_incorporada.fdb", crua = pasta + nome + "_crua.fdb";
    fs::copy_file(inicial, incorporada, fs::copy_options::overwrite_existing);
    fs::copy_file(inicial, crua, fs::copy_options::overwrite_existing);
    Medida m;
    std::vector<std::string> ordem;
    std::map<std::string, int64_t> antes;
    {
        bd::Conexao c(parametros(prefixo + crua));
        ordem = tabelasEmOrdem(c);
        antes = contagens(c, ordem);
    }
    m.run = rodaFilho(prefixo + incorporada, xml);
    bd::Conexao depois(parametros(prefixo + incorporada));
    const std::map<std::string, int64_t> nDepois = contagens(depois, ordem);
    for (const auto& t : ordem) m.linhas += nDepois.at(t) - antes.at(t);
    std::vector<Acrescidas> acrescidas;
    {
        bd::Conexao base(parametros(prefixo + crua));
        acrescidas = linhasAcrescidas(base, depois, ordem, antes, nDepois);
    }
    depois.fecha();
    size_t lidas = 0;
    for (const auto& a : acrescidas) lidas += a.linhas.size();
    if (static_cast<int64_t>(lidas) != m.linhas)
        std::fprintf(stderr, "aviso: %zu linhas novas lidas, %lld pela contagem\n", lidas, static_cast<long long>(m.linhas));
    m.crua = insercaoCrua(prefixo + crua, acrescidas, m.run.gatilhos, m.recusadasCrua, m.cpuCrua);
    return m;
}

// --so-crua (profiling): the baseline alone again, on the copies the last
// bench run left (the embedded run's database and its triggers).
int soCrua() {
    const std::string pasta = teste::pastaTemporaria() + "/bench_incorpora/";
    const std::string incorporada = pasta + "embutida_incorporada.fdb", crua = pasta + "embutida_crua.fdb";
    fs::copy_file(pasta + "inicial.fdb", crua, fs::copy_options::overwrite_existing);
    std::vector<std::string> gatilhos;
    {
        std::ifstream f(pasta + "filho.txt");
        std::string chave, n;
        while (f >> chave)
            if (chave == "gatilho" && f >> n) gatilhos.push_back(n);
            else std::getline(f, n);
    }
    std::vector<Acrescidas> acrescidas;
    {
        bd::Conexao antes(parametros(crua)), depois(parametros(incorporada));
        const std::vector<std::string> ordem = tabelasEmOrdem(antes);
        acrescidas = linhasAcrescidas(antes, depois, ordem, contagens(antes, ordem), contagens(depois, ordem));
    }
    size_t recusadas = 0;
    double cpuCrua = 0;
    std::printf("raw_insert_s: %.3f\n", insercaoCrua(crua, acrescidas, gatilhos, recusadas, cpuCrua));
    std::printf("raw_insert_cpu_s: %.3f\n", cpuCrua);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 5 && std::string(argv[1]) == "--filho") return filho(argv[2], argv[3], argv[4]);
        if (argc == 2 && std::string(argv[1]) == "--so-crua") return soCrua();

        // QUORVEL_BENCH_TAMANHO=mini|medio: a smaller sample (for profiling).
        const char* tam = std::getenv("QUORVEL_BENCH_TAMANHO");
        const bench::AmostraGrande amostra =
            bench::amostraGrande(tam && *tam ? exemplo::tamanhoDeTexto(tam) : exemplo::Tamanho::Grande);
        if (amostra.geracao > 0) std::printf("sample_generation_s: %.1f\n", amostra.geracao);
        const std::string pasta = teste::pastaTemporaria() + "/bench_incorpora/";
        fs::create_directories(pasta);
        // The trigger guard's recovery journal and the summaries stay in the scratch folder.
        setenv("XDG_CONFIG_HOME", (pasta + "xdg-config").c_str(), 1);

        // The source entity's whole year, exported.
        {
            InteracaoSilenciosa ui;
            TDM dm(ui, false);
            dm.conectaEm(amostra.entidade);
            const auto a = Relogio::now();
            exporta::GeradorArquivo(dm, ui).executa(12, pasta);
            std::printf("export_year_s: %.3f\n", segundos(a, Relogio::now()));
        }
        const std::string xml = pasta + troca::kNomeArquivoPacote;
        const std::string inicial = pasta + "inicial.fdb";
        fs::copy_file(amostra.prefeitura, inicial, fs::copy_options::overwrite_existing);

        const int voltas = std::getenv("QUORVEL_BENCH_VOLTAS") ? std::atoi(std::getenv("QUORVEL_BENCH_VOLTAS")) : 1;
        Medida m;
        for (int v = 0; v < std::max(voltas, 1); ++v) {
            Medida x = mede(inicial, xml, "", "embutida");
            std::fprintf(stderr, "volta %d: run %.3f s (cpu %.3f), crua %.3f s (cpu %.3f), razão %.3f\n", v + 1,
                         x.run.execucao, x.run.cpu, x.crua, x.cpuCrua, x.run.execucao / x.crua);
            // Best of the rounds for each side (the machine is shared).
            if (v == 0) {
                m = std::move(x);
                continue;
            }
            if (x.run.execucao < m.run.execucao) m.run = std::move(x.run);
            if (x.crua < m.crua) {
                m.crua = x.crua;
                m.cpuCrua = x.cpuCrua;
            }
        }
        std::printf("incorporation_steps: %s\n", m.run.etapasTexto.c_str());
        std::printf("incorporation_rows: %lld\n", static_cast<long long>(m.linhas));
        std::printf("incorporation_refused_rows: %zu\n", m.run.recusas);
        std::printf("incorporation_check_differences: %zu\n", m.run.diferencas);
        std::printf("incorporation_load_s: %.3f\n", m.run.carga);
        std::printf("incorporation_s: %.3f\n", m.run.execucao);
        std::printf("incorporation_rows_s: %.0f\n", static_cast<double>(m.linhas) / m.run.execucao);
        std::printf("incorporation_peak_rss_mb: %.1f\n", m.run.picoMb);
        // The whole child's peak (file loading, matching, the run) against the
        // exchange file it read.
        const double arquivoMb = static_cast<double>(fs::file_size(xml)) / (1024.0 * 1024.0);
        std::printf("incorporation_file_mb: %.1f\n", arquivoMb);
        std::printf("incorporation_peak_rss_ratio: %.3f\n", m.run.picoMb / arquivoMb);
        std::printf("raw_insert_s: %.3f\n", m.crua);
        if (m.recusadasCrua) std::printf("raw_insert_refused_rows: %zu\n", m.recusadasCrua);
        std::printf("incorporation_ratio: %.3f\n", m.run.execucao / m.crua);
        // CPU time is less at the mercy of the other work on the machine.
        std::printf("incorporation_cpu_s: %.3f\n", m.run.cpu);
        std::printf("raw_insert_cpu_s: %.3f\n", m.cpuCrua);
        std::printf("incorporation_cpu_ratio: %.3f\n", m.run.cpu / m.cpuCrua);
        double etapas = 0;
        for (const auto& [n, s] : m.run.etapas) {
            std::printf("incorporation_step_%s_s: %.3f\n", n.c_str(), s);
            etapas += s;
        }
        // The run's own work around the steps: checks, the closing check of
        // the file against the database, the summary file.
        std::printf("incorporation_outside_steps_s: %.3f\n", m.run.execucao - etapas);
        std::printf("conferir_s: %.3f\n", m.run.conferencia);
        std::printf("conferir_ratio: %.3f\n", m.run.conferencia / m.run.execucao);

        const std::string servidor = teste::servidorTeste();
        if (servidor.empty()) {
            std::fprintf(stderr, "sem servidor Firebird ($QUORVEL_FBTESTE): incorporation_server_ratio não medido\n");
            return 0;
        }
        {
            std::ifstream f(std::string(std::getenv("QUORVEL_FBTESTE")) + "/servidor.pid");
            std::string pid;
            if (f >> pid) setenv("QUORVEL_BENCH_SERVIDOR_PID", pid.c_str(), 1);
        }
        Medida s = mede(inicial, xml, servidor, "servidor");
        std::printf("incorporation_server_rows: %lld\n", static_cast<long long>(s.linhas));
        std::printf("incorporation_server_s: %.3f\n", s.run.execucao);
        std::printf("incorporation_server_rows_s: %.0f\n", static_cast<double>(s.linhas) / s.run.execucao);
        std::printf("raw_insert_server_s: %.3f\n", s.crua);
        if (s.recusadasCrua) std::printf("raw_insert_server_refused_rows: %zu\n", s.recusadasCrua);
        std::printf("incorporation_server_ratio: %.3f\n", s.run.execucao / s.crua);
        std::printf("incorporation_server_cpu_s: %.3f\n", s.run.cpu);
        std::printf("raw_insert_server_cpu_s: %.3f\n", s.cpuCrua);
        std::printf("incorporation_server_cpu_ratio: %.3f\n", s.run.cpu / s.cpuCrua);
        etapas = 0;
        for (const auto& [n, sec] : s.run.etapas) {
            std::printf("incorporation_server_step_%s_s: %.3f\n", n.c_str(), sec);
            etapas += sec;
        }
        std::printf("incorporation_server_outside_steps_s: %.3f\n", s.run.execucao - etapas);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erro: %s\n", e.what());
        return 1;
    }
}
