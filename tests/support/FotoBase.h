#pragma once
// What a database holds, table by table, in a form that two runs can be
// compared with although the keys they generated differ: the number of rows
// and, for every amount column (DOUBLE PRECISION, NUMERIC/DECIMAL with
// decimals), the exact total of its values taken to four decimals.
#include <cstdint>
#include <map>
#include <string>

namespace kimb::bd {
class Conexao;
}

namespace kimb::teste {

struct FotoTabela {
    int64_t linhas = 0;
    std::map<std::string, std::string> totais; // column -> total ("1234.5000")
    bool operator==(const FotoTabela&) const = default;
};
using FotoBase = std::map<std::string, FotoTabela>;

// Every user table of the database, but the module's own bookkeeping
// (QUORVEL_*: which attachment holds a trigger off).
FotoBase fotografa(bd::Conexao& c);
// The tables whose row count differs ("TABELA: a -> b"), one per line; empty when none.
std::string diferencasDeLinhas(const FotoBase& antes, const FotoBase& depois);
// The tables whose counts or totals differ, one per line; empty when none.
std::string diferencas(const FotoBase& a, const FotoBase& b);

} // namespace kimb::teste
