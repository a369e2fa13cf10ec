// Export run on the large sample fiscal year: rows and megabytes per second,
// and the run's time against the floor it stands on, measured in the same
// run: a raw fetch of the same 59 statements (every value of every row read
// from the cursor) plus a save of the same packet.
//
// The sample ("grande", seed 1) is generated once into the bench scratch
// folder and kept between runs (bench_exporta_amostra/); a folder left by an
// interrupted generation (no "pronto" mark) is made again.
#include "common/Interacao.h"
#include "dm/BaseDados.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Transacao.h"
#include "exchange/Pacote.h"
#include "export/GeraArquivo.h"
#include "bench/AmostraGrande.h"
#include "tests/support/BaseTeste.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace kimb;
namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

constexpr int kAno = bench::kAnoAmostra;

double segundos(Relogio::time_point a, Relogio::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Every value of every row of the 59 statements, read and dropped.
size_t buscaCrua(bd::Conexao& c, int mes, int ano) {
    size_t linhas = 0;
    for (const auto& p : exporta::passos()) {
        std::vector<Valor> params;
        for (auto x : p.parametros) params.emplace_back(x == exporta::Parametro::Mes ? mes : ano);
        bd::Transacao t(c);
        bd::Comando q(t, p.sql);
        q.abre(params);
        while (q.proxima()) {
            std::vector<Valor> l = q.linha();
            linhas += !l.empty();
        }
        t.commit();
    }
    return linhas;
}

} // namespace

int main() {
    try {
        const bench::AmostraGrande amostra = bench::amostraGrande();
        const std::string banco = amostra.entidade;
        if (amostra.geracao > 0) std::printf("sample_generation_s: %.1f\n", amostra.geracao);
        InteracaoSilenciosa ui;
        TDM dm(ui, false);
        dm.conectaEm(banco);
        const std::string pasta = teste::pastaTemporaria() + "/bench_exporta/";
        fs::create_directories(pasta);
        const int mes = 12, ano = kAno;

        buscaCrua(dm.Conexao, mes, ano); // warms the page cache for both sides

        // Best of three for each side (the machine is shared).
        double tBusca = 1e30, tGrava = 1e30, tExporta = 1e30;
        size_t linhas = 0;
        exporta::GeradorArquivo g(dm, ui);
        for (int volta = 0; volta < 3; ++volta) {
            auto a = Relogio::now();
            buscaCrua(dm.Conexao, mes, ano);
            auto b = Relogio::now();
            tBusca = std::min(tBusca, segundos(a, b));

            // The same packet, saved on its own.
            dm.cdsPrincipalAux.esvazia();
            for (const auto& p : exporta::passos()) g.copiaPasso(p, mes, ano);
            a = Relogio::now();
            troca::salvaPacote(dm.cdsPrincipalAux, pasta + "SO_GRAVACAO.XML");
            b = Relogio::now();
            tGrava = std::min(tGrava, segundos(a, b));
            dm.cdsPrincipalAux.esvazia();

            a = Relogio::now();
            auto r = g.executa(mes, pasta);
            b = Relogio::now();
            tExporta = std::min(tExporta, segundos(a, b));
            linhas = r.linhas;
        }
        const double mb = static_cast<double>(fs::file_size(pasta + troca::kNomeArquivoPacote)) / (1024.0 * 1024.0);
        {
            // The row counts the run asks first (for the step's bar).
            auto a = Relogio::now();
            for (const auto& p : exporta::passos()) {
                std::vector<Valor> params;
                for (auto x : p.parametros) params.emplace_back(x == exporta::Parametro::Mes ? mes : ano);
                bd::Transacao t(dm.Conexao);
                bd::Comando q(t, exporta::sqlContagem(p));
                q.abre(params);
                while (q.proxima()) {}
                t.commit();
            }
            std::printf("count_s: %.3f\n", segundos(a, Relogio::now()));
        }
        std::printf("export_rows: %zu\n", linhas);
        std::printf("export_file_mb: %.1f\n", mb);
        std::printf("export_s: %.3f\n", tExporta);
        std::printf("raw_fetch_s: %.3f\n", tBusca);
        std::printf("save_s: %.3f\n", tGrava);
        std::printf("export_rows_s: %.0f\n", static_cast<double>(linhas) / tExporta);
        std::printf("export_mb_s: %.1f\n", mb / tExporta);
        std::printf("export_ratio: %.3f\n", tExporta / (tBusca + tGrava));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erro: %s\n", e.what());
        return 1;
    }
}
