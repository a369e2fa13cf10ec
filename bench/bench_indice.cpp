// Index, locate and filter over an in-memory record set of 1 M rows.
// Prints "name: value" lines.
#include "data/RecordSet.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace kimb;

namespace {

using Relogio = std::chrono::steady_clock;

double ms(Relogio::time_point ini) { return std::chrono::duration<double, std::milli>(Relogio::now() - ini).count(); }

} // namespace

int main() {
    const int n = 1'000'000;
    RecordSet rs("cdsDespesXML");
    rs.defineCampos({{"EMPRESA", TipoCampo::Inteiro}, {"PKEMP", TipoCampo::Inteiro}, {"FICHA", TipoCampo::Inteiro},
                     {"DATAE", TipoCampo::DataHora}, {"CODLO", TipoCampo::Texto, 8}});
    rs.reserva(n);
    std::mt19937 g(42);
    std::vector<int> pkemp(n);
    for (int i = 0; i < n; ++i) pkemp[static_cast<size_t>(i)] = i + 1;
    std::shuffle(pkemp.begin(), pkemp.end(), g);
    Data inicio = Data::deAMD(2015, 1, 1);
    auto ini = Relogio::now();
    for (int i = 0; i < n; ++i) {
        int pk = pkemp[static_cast<size_t>(i)];
        rs.acrescentaOriginal({1 + pk % 5, pk, 1 + pk % 9000, DataHora{Data{inicio.dias + pk % 365}, Hora::deHMS(pk % 24, 0, 0)},
                               std::to_string(pk % 100)});
    }
    std::printf("load_ms_1m: %.0f\n", ms(ini));

    // Index build: two fields, the order the look-up sets use.
    ini = Relogio::now();
    rs.defineIndice("EMPRESA;PKEMP");
    size_t q = rs.quantidade();
    std::printf("index_build_ms_1m: %.0f\n", ms(ini));
    if (q != static_cast<size_t>(n)) return 1;

    // Locate on the index's fields, keys in random order, half of them missing.
    std::uniform_int_distribution<int> d(1, 2 * n);
    std::vector<int> chaves(n);
    for (auto& c : chaves) c = d(g);
    size_t achados = 0;
    ini = Relogio::now();
    for (int c : chaves) achados += rs.localiza({"EMPRESA", "PKEMP"}, {1 + c % 5, c});
    double t = ms(ini);
    std::printf("locate_per_s_1m: %.0f\n", n / (t / 1000.0));
    if (achados == 0) return 1;

    // Key search on the index.
    ini = Relogio::now();
    for (int c : chaves) rs.procuraChave({1 + c % 5, c});
    t = ms(ini);
    std::printf("findkey_per_s_1m: %.0f\n", n / (t / 1000.0));

    // Locate on a field list outside the index: hash table built on first use.
    ini = Relogio::now();
    rs.localiza({"PKEMP"}, {1});
    std::printf("hash_build_ms_1m: %.0f\n", ms(ini));
    ini = Relogio::now();
    for (int c : chaves) rs.localiza({"PKEMP"}, {c});
    t = ms(ini);
    std::printf("locate_hash_per_s_1m: %.0f\n", n / (t / 1000.0));

    // Period filter of a step, then a walk over the rows it keeps.
    ini = Relogio::now();
    rs.filtra(" EMPRESA = '2' AND DATAE >= '01/01/2015' AND DATAE <= '31/01/2015' ");
    size_t vistos = 0;
    for (rs.primeiro(); !rs.eof(); rs.proximo()) ++vistos;
    std::printf("filter_walk_ms_1m: %.0f\n", ms(ini));
    if (vistos == 0) return 1;

    // Appending rows into an indexed, filtered set, each found again at once.
    ini = Relogio::now();
    for (int i = 0; i < 10'000; ++i) {
        rs.acrescentaLinha();
        rs.defineValor("EMPRESA", 2);
        rs.defineValor("PKEMP", n + 1 + i);
        rs.defineValor("DATAE", DataHora{inicio, Hora{}});
        if (!rs.localiza({"EMPRESA", "PKEMP"}, {2, n + 1 + i})) return 1;
    }
    std::printf("append_locate_per_s_1m: %.0f\n", 10'000 / (ms(ini) / 1000.0));
    return 0;
}
