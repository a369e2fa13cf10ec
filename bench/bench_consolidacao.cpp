// The whole consolidation: five entities whose databases number their rows
// alike (the sample of one seed under entity codes 11 to 15: their source
// keys, account numbers and contract numbers collide, and each run has the
// same work to do) are
// incorporated one after another, each its whole year, into one consolidated
// database. Whether the cost of a run grows with what the consolidated
// database already holds: the fifth run's time against the first's
// (`consolidation_growth_ratio`), wall time and processor time.
//
// Each run goes in a child process (this program again, with --filho), as the
// incorporation benchmark does. The samples and the exported files are made
// once into the bench scratch folder (bench_consolidacao/, a "pronto" mark
// when complete) and kept; the consolidated database is copied afresh from
// the first sample's each time.
//
// QUORVEL_BENCH_TAMANHO=mini|medio|grande: the samples' size (medio).
#include "bench/JanelaIncorporacao.h"
#include "common/Erro.h"
#include "common/Interacao.h"
#include "dm/BaseDados.h"
#include "exchange/Pacote.h"
#include "export/GeraArquivo.h"
#include "incorporation/Incorpora.h"
#include "tests/support/BaseTeste.h"
#include "tools/exemplo/Exemplo.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kimb;
namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

constexpr int kEntidades = 5;
constexpr int kPrimeiroCodigo = 11;
constexpr int kAno = 2024;

double segundos(Relogio::time_point a, Relogio::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double cpuDe(const struct rusage& ru) {
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The child: entity `codigo` of file `xml` into `banco`, the whole year. The
// target entity is created on the first run of each entity ("Deseja Criar?"
// is answered yes, as the person would). Prints "seconds rows_refused".
int filho(const std::string& banco, const std::string& xml, int codigo, const std::string& saida) {
    InteracaoSilenciosa ui(true);
    TDM dm(ui, false);
    dm.conectaEm(banco);
    incorp::Incorporacao inc(dm, ui);
    inc.pastaResumos = teste::pastaTemporaria() + "/bench_consolidacao/resumos/";
    bench::preparaComoAJanela(dm, ui, inc, xml, codigo);
    std::vector<incorp::PassoIncorporacao> passos;
    for (const auto& p : incorp::passosIncorporacao())
        if (p.rotina) passos.push_back(p);
    incorp::EntradaIncorporacao e;
    e.dataInicial = "01/01/" + std::to_string(kAno);
    e.dataFinal = "31/12/" + std::to_string(kAno);
    e.arquivo = xml;
    const auto a = Relogio::now();
    const incorp::ResultadoIncorporacao r = inc.incorporaEtapas(e, passos);
    const double t = segundos(a, Relogio::now());
    std::ofstream(saida) << t << " " << inc.recusas().size() << " " << r.diferencas.size() << "\n";
    if (r.fim != incorp::FimIncorporacao::Concluida) {
        std::fprintf(stderr, "a incorporação da entidade %d falhou em %s: %s\n", codigo, r.passoFalho.c_str(), r.erro.c_str());
        return 1;
    }
    return 0;
}

struct Rodada {
    double segundos = 0, cpu = 0;
    size_t recusas = 0, diferencas = 0;
};

Rodada rodaFilho(const std::string& banco, const std::string& xml, int codigo) {
    const std::string saida = teste::pastaTemporaria() + "/bench_consolidacao/filho.txt";
    fs::remove(saida);
    const std::string cod = std::to_string(codigo);
    const pid_t pid = fork();
    if (pid < 0) throw Erro("fork falhou");
    if (pid == 0) {
        execl("/proc/self/exe", "bench_consolidacao", "--filho", banco.c_str(), xml.c_str(), cod.c_str(), saida.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    struct rusage ru {};
    if (wait4(pid, &st, 0, &ru) != pid) throw Erro("wait4 falhou");
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) throw Erro("a incorporação da entidade " + cod + " não terminou bem");
    Rodada r;
    r.cpu = cpuDe(ru);
    std::ifstream f(saida);
    f >> r.segundos >> r.recusas >> r.diferencas;
    return r;
}

// The samples and their exported years, made once.
struct Amostras {
    std::string consolidada;           // the first sample's consolidated database, as generated
    std::vector<std::string> arquivos; // the exchange file of each entity
};

Amostras amostras(exemplo::Tamanho tamanho) {
    const char* const nomes[] = {"mini", "medio", "grande"};
    const fs::path pasta = fs::path(teste::pastaTemporaria()) / "bench_consolidacao" / nomes[static_cast<int>(tamanho)];
    Amostras r;
    for (int k = 0; k < kEntidades; ++k)
        r.arquivos.push_back((pasta / ("arquivo" + std::to_string(k + 1)) / troca::kNomeArquivoPacote).string());
    r.consolidada = (pasta / "amostra1" / "prefeitura" / ("ARQ" + std::to_string(kAno)) / ("KIMB" + std::to_string(kAno) + ".FDB")).string();
    if (fs::exists(pasta / "pronto")) return r;
    fs::remove_all(pasta);
    std::fprintf(stderr, "gerando as %d amostras (%s) em %s...\n", kEntidades, nomes[static_cast<int>(tamanho)], pasta.c_str());
    for (int k = 0; k < kEntidades; ++k) {
        exemplo::OpcoesExemplo o;
        o.pasta = (pasta / ("amostra" + std::to_string(k + 1))).string();
        o.tamanho = tamanho;
        o.ano = kAno;
        o.semente = 1;
        o.entidade = kPrimeiroCodigo + k;
        o.script = teste::pastaFontes() + "/schema/kimb.sql";
        const exemplo::BasesExemplo b = exemplo::geraExemplo(o);
        if (k == 0) r.consolidada = b.prefeitura;
        InteracaoSilenciosa ui;
        TDM dm(ui, false);
        dm.conectaEm(b.entidade);
        const std::string destino = fs::path(r.arquivos[static_cast<size_t>(k)]).parent_path().string() + "/";
        fs::create_directories(destino);
        exporta::GeradorArquivo(dm, ui).executa(12, destino);
    }
    std::ofstream(pasta / "pronto") << "ok\n";
    return r;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 6 && std::string(argv[1]) == "--filho") return filho(argv[2], argv[3], std::atoi(argv[4]), argv[5]);
        const char* tam = std::getenv("QUORVEL_BENCH_TAMANHO");
        const exemplo::Tamanho tamanho = tam && *tam ? exemplo::tamanhoDeTexto(tam) : exemplo::Tamanho::Medio;
        const std::string pasta = teste::pastaTemporaria() + "/bench_consolidacao/";
        fs::create_directories(pasta);
        setenv("XDG_CONFIG_HOME", (pasta + "xdg-config").c_str(), 1);
        const Amostras a = amostras(tamanho);
        const std::string banco = pasta + "consolidada.fdb";
        fs::copy_file(a.consolidada, banco, fs::copy_options::overwrite_existing);
        std::vector<Rodada> rodadas;
        for (int k = 0; k < kEntidades; ++k) {
            rodadas.push_back(rodaFilho(banco, a.arquivos[static_cast<size_t>(k)], kPrimeiroCodigo + k));
            const Rodada& r = rodadas.back();
            std::printf("consolidation_entity%d_s: %.3f\n", k + 1, r.segundos);
            std::printf("consolidation_entity%d_cpu_s: %.3f\n", k + 1, r.cpu);
            if (r.recusas) std::printf("consolidation_entity%d_refused_rows: %zu\n", k + 1, r.recusas);
            if (r.diferencas) std::printf("consolidation_entity%d_check_differences: %zu\n", k + 1, r.diferencas);
            std::fflush(stdout);
        }
        std::printf("consolidation_growth_ratio: %.3f\n", rodadas.back().segundos / rodadas.front().segundos);
        // The child's processor time (file loading included, the same file
        // size each time) moves less with the machine's other work.
        std::printf("consolidation_growth_cpu_ratio: %.3f\n", rodadas.back().cpu / rodadas.front().cpu);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erro: %s\n", e.what());
        return 1;
    }
}
