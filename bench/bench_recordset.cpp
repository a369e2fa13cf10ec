// Record-set benchmarks. Each part prints "name: value" lines; add a part by
// writing a function and listing it in `partes` below. Arguments pick parts
// by name (default: all).
//
//   writeback_rows_s    rows/s written by gravaAlteracoes (inserted rows, one transaction)
//   raw_insert_rows_s   rows/s of a plain prepared INSERT loop over the same rows
//   writeback_ratio     raw rate / write-back rate (goal <= 1.2)
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "data/Gravacao.h"
#include "data/RecordSet.h"
#include "data/Transacao.h"
#include "tests/support/BaseTeste.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace kimb;
using namespace kimb::bd;

namespace {

using Relogio = std::chrono::steady_clock;

void mostra(const char* nome, double valor) { std::printf("%s: %.3f\n", nome, valor); std::fflush(stdout); }

size_t linhasBench() {
    const char* e = std::getenv("QUORVEL_BENCH_LINHAS");
    return e && *e ? static_cast<size_t>(std::atol(e)) : 50000;
}

const char* const kCampos = "SELECT ID, C_SMALL, C_INT, C_BIG, C_DBL, C_N152, C_N94, C_CHAR, C_VC, C_DATE, C_TS FROM TIPOS WHERE ID < 0";

// An empty set of the TIPOS shape filled with `n` inserted rows (about 10% nulls).
void preenche(RecordSet& rs, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        size_t i = rs.acrescenta();
        int64_t id = static_cast<int64_t>(k) + 1;
        std::vector<Valor> v = {id, id % 300, id * 7, id * 1000003, id * 0.37, Decimal{id * 101, 2}, Decimal{id % 9999, 4},
                                std::string("AB"), "Historico do empenho numero " + std::to_string(id),
                                Data::deAMD(2024, static_cast<int>(id % 12) + 1, static_cast<int>(id % 28) + 1),
                                DataHora{Data::deAMD(2024, 5, 1), Hora::deHMS(static_cast<int>(id % 24), 0, 0)}};
        for (size_t f = 0; f < v.size(); ++f)
            if (f == 0 || (id + static_cast<int64_t>(f)) % 10 != 0) rs.define(i, static_cast<int>(f), v[f]);
    }
}

Conexao* novaBase(Conexao& c, const std::string& nome) {
    ParametrosConexao p;
    p.banco = teste::criaBaseScript(nome, "mini.sql");
    c.abre(p);
    return &c;
}

double medeGravacao(size_t n) {
    Conexao c;
    novaBase(c, "bench_gravacao");
    RecordSet rs;
    abreConsulta(c, rs, kCampos);
    preenche(rs, n);
    auto t0 = Relogio::now();
    int erros = gravaAlteracoes(c, rs, "TIPOS", 0);
    double s = std::chrono::duration<double>(Relogio::now() - t0).count();
    if (erros) std::fprintf(stderr, "write-back refused %d rows\n", erros);
    return static_cast<double>(n) / s;
}

double medeInsercaoDireta(size_t n) {
    Conexao c;
    novaBase(c, "bench_direta");
    RecordSet rs;
    abreConsulta(c, rs, kCampos);
    preenche(rs, n);
    auto t0 = Relogio::now();
    {
        Transacao t(c);
        // The same statement shape the write-back prepares for a row without nulls;
        // rows with nulls pass them as parameters.
        Comando ins(t, "INSERT INTO TIPOS (ID, C_SMALL, C_INT, C_BIG, C_DBL, C_N152, C_N94, C_CHAR, C_VC, C_DATE, C_TS) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?)");
        std::vector<Valor> params(rs.quantidadeCampos());
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
            for (size_t f = 0; f < params.size(); ++f) params[f] = rs.valor(i, static_cast<int>(f));
            ins.executa(params);
        }
        t.commit();
    }
    double s = std::chrono::duration<double>(Relogio::now() - t0).count();
    return static_cast<double>(n) / s;
}

void gravacao() {
    size_t n = linhasBench();
    // Alternate and keep the best of three of each, so that both see the same machine load.
    double melhorG = 0, melhorD = 0;
    for (int r = 0; r < 3; ++r) {
        melhorD = std::max(melhorD, medeInsercaoDireta(n));
        melhorG = std::max(melhorG, medeGravacao(n));
    }
    mostra("writeback_rows_s", melhorG);
    mostra("raw_insert_rows_s", melhorD);
    mostra("writeback_ratio", melhorD / melhorG);
}

const std::vector<std::pair<std::string, std::function<void()>>> partes = {
    {"gravacao", gravacao},
};

} // namespace

int main(int argc, char** argv) {
    try {
        for (const auto& [nome, f] : partes) {
            bool pedida = argc < 2;
            for (int i = 1; i < argc; ++i) pedida = pedida || nome == argv[i];
            if (pedida) f();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
