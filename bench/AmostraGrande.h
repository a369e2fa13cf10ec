#pragma once
// The large sample fiscal year (seed 1, 2024) of the benchmarks: generated
// once into the bench scratch folder (bench_exporta_amostra/) and kept between
// runs; a folder left by an interrupted generation (no "pronto" mark) is made
// again. The benchmarks never write the consolidated database: they copy it.
#include "tests/support/BaseTeste.h"
#include "tools/exemplo/Exemplo.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace kimb::bench {

constexpr int kAnoAmostra = 2024;

struct AmostraGrande {
    std::string entidade;   // the exporting entity's database
    std::string prefeitura; // the consolidated database
    double geracao = 0;     // seconds spent generating it now (0: it was there)
};

// `tamanho` other than the large one (for profiling on less data) goes to
// a folder of its own.
inline AmostraGrande amostraGrande(exemplo::Tamanho tamanho = exemplo::Tamanho::Grande) {
    namespace fs = std::filesystem;
    const char* const nomes[] = {"mini", "medio", "grande"};
    const std::string nome = nomes[static_cast<int>(tamanho)];
    const fs::path pasta = fs::path(teste::pastaTemporaria()) /
                           (tamanho == exemplo::Tamanho::Grande ? std::string("bench_exporta_amostra") : "bench_amostra_" + nome);
    const fs::path pronto = pasta / "pronto";
    const std::string arq = "ARQ" + std::to_string(kAnoAmostra);
    const std::string fdb = "KIMB" + std::to_string(kAnoAmostra) + ".FDB";
    AmostraGrande r;
    r.entidade = (pasta / "entidade" / arq / fdb).string();
    r.prefeitura = (pasta / "prefeitura" / arq / fdb).string();
    if (fs::exists(pronto) && fs::exists(r.entidade) && fs::exists(r.prefeitura)) return r;
    fs::remove_all(pasta);
    std::fprintf(stderr, "gerando a amostra %s em %s...\n", nome.c_str(), pasta.c_str());
    exemplo::OpcoesExemplo o;
    o.pasta = pasta.string();
    o.tamanho = tamanho;
    o.ano = kAnoAmostra;
    o.script = teste::pastaFontes() + "/schema/kimb.sql";
    const auto a = std::chrono::steady_clock::now();
    const exemplo::BasesExemplo b = exemplo::geraExemplo(o);
    r.geracao = std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
    r.entidade = b.entidade;
    r.prefeitura = b.prefeitura;
    std::ofstream(pronto) << nome << "\n";
    return r;
}

} // namespace kimb::bench
