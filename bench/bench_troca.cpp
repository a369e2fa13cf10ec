// Exchange packet speed and memory: writes a packet of at least 200 MB made
// mostly of commitment (DESPES) and court-of-accounts posting (CONDIA_TCE)
// rows, then times a bare pugixml parse and our load of the same file, each in
// a fresh child process that also reports its peak memory.
#include "exchange/Pacote.h"
#include "tests/support/BaseTeste.h"

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kimb;
using namespace kimb::troca;

namespace {

using Relogio = std::chrono::steady_clock;

double segundos(Relogio::time_point a) { return std::chrono::duration<double>(Relogio::now() - a).count(); }

long kbStatus(const char* chave) {
    std::ifstream f("/proc/self/status");
    std::string linha;
    size_t n = std::strlen(chave);
    while (std::getline(f, linha))
        if (linha.compare(0, n, chave) == 0) return std::atol(linha.c_str() + n + 1);
    return 0;
}

uint64_t semente = 88172645463325252ull;
uint64_t sorteio() {
    semente ^= semente << 13;
    semente ^= semente >> 7;
    semente ^= semente << 17;
    return semente;
}

const char* kPalavras[] = {"PAGAMENTO", "REFERENTE", "AQUISIÇÃO", "MATERIAL", "SERVIÇO", "SECRETARIA", "MUNICIPAL",
                           "EDUCAÇÃO", "SAÚDE", "CONFORME", "PROCESSO", "CONTRATO", "\"URGENTE\"", "A&B", "<OBRA>"};

std::string texto(int largura) {
    std::string s;
    size_t alvo = static_cast<size_t>(std::min(largura, 4 + static_cast<int>(sorteio() % 60)));
    while (s.size() < alvo) {
        if (!s.empty()) s += ' ';
        s += kPalavras[sorteio() % std::size(kPalavras)];
    }
    s.resize(std::min(s.size(), static_cast<size_t>(largura)));
    return s;
}

// Fills about 70% of the columns with values of their types.
void preenche(RecordSet& rs, int chave) {
    size_t l = rs.acrescenta();
    const auto& campos = rs.campos();
    for (size_t c = 0; c < campos.size(); ++c) {
        const Campo& f = campos[c];
        if (!f.requerido && sorteio() % 10 < 3) continue;
        Valor v;
        switch (f.tipo) {
        case TipoCampo::Texto:
        case TipoCampo::TextoFixo: v = texto(f.tamanho); break;
        case TipoCampo::SmallInt: v = static_cast<int>(sorteio() % 1000); break;
        case TipoCampo::Inteiro:
        case TipoCampo::BigInt: v = c == 0 ? chave : static_cast<int>(sorteio() % 100000); break;
        case TipoCampo::Double: v = static_cast<double>(sorteio() % 10000000) / 100.0; break;
        case TipoCampo::Decimal: v = Decimal{static_cast<int64_t>(sorteio() % 100000000), f.decimais}; break;
        case TipoCampo::Data: v = Data::deAMD(2015, 1 + static_cast<int>(sorteio() % 12), 1 + static_cast<int>(sorteio() % 28)); break;
        case TipoCampo::Hora: v = Hora::deHMS(static_cast<int>(sorteio() % 24), 30, 15, 0); break;
        case TipoCampo::DataHora:
            v = DataHora{Data::deAMD(2015, 1 + static_cast<int>(sorteio() % 12), 1 + static_cast<int>(sorteio() % 28)),
                         Hora::deHMS(0, 0, 0, 0)};
            break;
        case TipoCampo::Memo:
        case TipoCampo::Blob: v = texto(200); break;
        }
        rs.define(l, static_cast<int>(c), std::move(v));
    }
}

// Child process: load the file one way and print "seconds peak_kb baseline_kb".
int filho(const char* modo, const char* arquivo) {
    long base = kbStatus("VmRSS:");
    auto t = Relogio::now();
    size_t linhas = 0;
    if (std::strcmp(modo, "pugixml") == 0) {
        pugi::xml_document doc;
        if (!doc.load_file(arquivo)) return 2;
        linhas = 1;
        std::printf("%.6f %ld %ld %zu 0\n", segundos(t), kbStatus("VmHWM:"), base, linhas);
        std::fflush(stdout);
        std::_Exit(0); // the document's release is not part of the parse
    }
    Pacote p;
    carregaPacote(p, arquivo);
    double tempo = segundos(t);
    long pico = kbStatus("VmHWM:");
    // What the record sets' row storage itself takes (row records, packed
    // blocks, rows kept expanded).
    size_t armazenamento = 0;
    for (size_t i = 0; i < p.quantidadeTabelas(); ++i) {
        const RecordSet& rs = p.tabela(i);
        linhas += rs.linhas();
        armazenamento += rs.bytesArmazenamento();
    }
    std::printf("%.6f %ld %ld %zu %zu\n", tempo, pico, base, linhas, armazenamento);
    std::fflush(stdout);
    std::_Exit(0);
}

struct Medida {
    double segundos = 0;
    long picoKb = 0, baseKb = 0;
    size_t linhas = 0;
    size_t armazenamento = 0;
    double cpu = 0; // user and system seconds of the whole child (wait4)
};

Medida rodaFilho(const char* modo, const std::string& arquivo) {
    int canal[2];
    if (pipe(canal) != 0) std::exit(1);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(canal[1], 1);
        close(canal[0]);
        execl("/proc/self/exe", "bench_troca", "--filho", modo, arquivo.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(canal[1]);
    char buf[256] = {};
    ssize_t n = read(canal[0], buf, sizeof buf - 1);
    close(canal[0]);
    int st = 0;
    struct rusage ru {};
    wait4(pid, &st, 0, &ru);
    Medida m;
    m.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    if (n <= 0 || std::sscanf(buf, "%lf %ld %ld %zu %zu", &m.segundos, &m.picoKb, &m.baseKb, &m.linhas, &m.armazenamento) != 5) {
        std::fprintf(stderr, "a carga (%s) falhou\n", modo);
        std::exit(1);
    }
    return m;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--filho") == 0) return filho(argv[2], argv[3]);

    const std::string arquivo = teste::pastaTemporaria() + "/bench_troca_INCORP_DETALHADA.XML";
    // Optional arguments: the file size in MB, and "manter" to keep the file.
    const double alvoMb = argc > 1 ? std::atof(argv[1]) : 210.0;
    size_t linhasGeradas = 0;
    double salvar = 0;
    {
        Pacote p;
        RecordSet& desp = p.tabela("DESPES");
        RecordSet& cond = p.tabela("CONDIA_TCE");
        RecordSet& liq = p.tabela("VIEWLIQ");
        // Rows per megabyte measured on a sample, so that the file passes the target size.
        int chave = 1;
        auto lote = [&](int n) {
            for (int i = 0; i < n; ++i, ++chave) {
                preenche(desp, chave);
                preenche(cond, chave);
                preenche(cond, chave);
                if (i % 2 == 0) preenche(liq, chave);
            }
        };
        lote(1000);
        salvaPacote(p, arquivo);
        double mbPorLote = static_cast<double>(std::filesystem::file_size(arquivo)) / 1e6;
        lote(static_cast<int>(1000 * (alvoMb / mbPorLote - 1.0)) + 1);
        for (size_t i = 0; i < p.quantidadeTabelas(); ++i) linhasGeradas += p.tabela(i).linhas();
        auto t = Relogio::now();
        salvaPacote(p, arquivo);
        salvar = segundos(t);
    }
    const double mb = static_cast<double>(std::filesystem::file_size(arquivo)) / 1e6;

    // Best of several rounds each, the two loads taking turns (the machine
    // is shared: a round that another program slowed down is not kept).
    // QUORVEL_BENCH_VOLTAS=n sets the rounds (5).
    const char* voltasEnv = std::getenv("QUORVEL_BENCH_VOLTAS");
    const int voltas = std::max(1, voltasEnv ? std::atoi(voltasEnv) : 5);
    Medida pugi, nosso;
    for (int v = 0; v < voltas; ++v) {
        Medida a = rodaFilho("pugixml", arquivo), b = rodaFilho("pacote", arquivo);
        if (v == 0 || a.segundos < pugi.segundos) pugi.segundos = a.segundos;
        if (v == 0 || a.cpu < pugi.cpu) pugi.cpu = a.cpu;
        if (v == 0) {
            pugi.picoKb = a.picoKb;
            pugi.baseKb = a.baseKb;
            nosso = b;
        }
        if (b.segundos < nosso.segundos) nosso.segundos = b.segundos;
        if (b.cpu < nosso.cpu) nosso.cpu = b.cpu;
    }
    if (nosso.linhas != linhasGeradas) {
        std::fprintf(stderr, "linhas lidas %zu, geradas %zu\n", nosso.linhas, linhasGeradas);
        return 1;
    }
    const double bytes = mb * 1e6;
    std::printf("xml_file_mb: %.1f\n", mb);
    std::printf("xml_rows: %zu\n", linhasGeradas);
    std::printf("xml_save_mb_s: %.1f\n", mb / salvar);
    std::printf("xml_load_mb_s: %.1f\n", mb / nosso.segundos);
    std::printf("xml_pugixml_parse_mb_s: %.1f\n", mb / pugi.segundos);
    std::printf("xml_load_ratio: %.2f\n", nosso.segundos / pugi.segundos);
    // Processor time of each child (start-up included, the same for both):
    // what the other work on the machine moves least.
    std::printf("xml_load_cpu_s: %.3f\n", nosso.cpu);
    std::printf("xml_pugixml_cpu_s: %.3f\n", pugi.cpu);
    std::printf("xml_load_cpu_ratio: %.2f\n", nosso.cpu / pugi.cpu);
    std::printf("xml_load_peak_rss_ratio: %.2f\n", static_cast<double>(nosso.picoKb - nosso.baseKb) * 1024.0 / bytes);
    std::printf("xml_recordset_storage_ratio: %.2f\n", static_cast<double>(nosso.armazenamento) / bytes);
    std::printf("xml_pugixml_peak_rss_ratio: %.2f\n", static_cast<double>(pugi.picoKb - pugi.baseKb) * 1024.0 / bytes);
    if (!(argc > 2 && std::strcmp(argv[2], "manter") == 0)) std::filesystem::remove(arquivo);
    return 0;
}
