/*
 * Captures a comparable picture of a database inside one transaction. The user tables are listed,
 * excluding views and QUORVEL_ bookkeeping. Their stored fractional numeric columns are collected.
 * Then one aggregate query per table yields its row count and the column sums. diferencasDeLinhas
 * and diferencas render two such pictures' differences as text, one line per mismatch.
 */
#include "FotoBase.h"

#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Transacao.h"

#include <vector>

namespace kimb::teste {

FotoBase fotografa(bd::Conexao& c) {
    FotoBase foto;
    // All three queries share this transaction, so the counts and totals describe one consistent
    // state.
    bd::Transacao t(c);
    std::map<std::string, std::vector<std::string>> valores;
    {
        bd::Comando q(t, "SELECT TRIM(R.RDB$RELATION_NAME) FROM RDB$RELATIONS R "
                         "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL "
                         "AND R.RDB$RELATION_NAME NOT STARTING WITH 'QUORVEL_'");
        q.abre();
        while (q.proxima()) valores[q.texto(0)];
    }
    {
        // DOUBLE PRECISION (27), FLOAT (10), and scaled SMALLINT/INTEGER/BIGINT.
        bd::Comando q(t, "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
                         "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                         "WHERE F.RDB$COMPUTED_BLR IS NULL AND (F.RDB$FIELD_TYPE IN (10, 27) OR "
                         "(F.RDB$FIELD_TYPE IN (7, 8, 16) AND F.RDB$FIELD_SCALE < 0)) "
                         "ORDER BY 1, RF.RDB$FIELD_POSITION");
        q.abre();
        while (q.proxima()) {
            auto it = valores.find(q.texto(0));
            // Fields of views, system tables and QUORVEL_ tables are dropped here because only
            // tables listed above have an entry.
            if (it != valores.end()) it->second.push_back(q.texto(1));
        }
    }
    for (const auto& [tabela, colunas] : valores) {
        std::string sql = "SELECT COUNT(*)";
        // Each value is cast to four decimals before summing, so e.g. 0.1 and 0.2 total exactly
        // 0.3000; names are quoted as stored.
        for (const auto& col : colunas) sql += ", SUM(CAST(\"" + col + "\" AS NUMERIC(18,4)))";
        sql += " FROM \"" + tabela + "\"";
        bd::Comando q(t, sql);
        q.abre();
        // COUNT(*) always returns one row, so the result of proxima is not needed.
        q.proxima();
        FotoTabela& f = foto[tabela];
        f.linhas = q.inteiro(0);
        for (size_t i = 0; i < colunas.size(); ++i) {
            const Valor v = q.valor(i + 1);
            // SUM over an empty table or an all-null column is NULL, recorded as "null" rather
            // than zero.
            f.totais[colunas[i]] = v.nulo() ? "null" : q.decimal(i + 1).texto();
        }
    }
    t.commit();
    return foto;
}

std::string diferencasDeLinhas(const FotoBase& antes, const FotoBase& depois) {
    std::string r;
    for (const auto& [t, f] : depois) {
        auto it = antes.find(t);
        // A table absent from antes counts as 0 rows; tables present only in antes are not
        // reported.
        const int64_t a = it == antes.end() ? 0 : it->second.linhas;
        if (a != f.linhas) r += t + ": " + std::to_string(a) + " -> " + std::to_string(f.linhas) + "\n";
    }
    return r;
}

std::string diferencas(const FotoBase& a, const FotoBase& b) {
    std::string r = diferencasDeLinhas(a, b);
    for (const auto& [t, f] : b) {
        auto it = a.find(t);
        if (it == a.end()) continue;
        for (const auto& [col, total] : f.totais) {
            auto jt = it->second.totais.find(col);
            // A column missing from a shows "?" as its old total; columns only in a are not
            // reported.
            if (jt == it->second.totais.end() || jt->second != total)
                r += t + "." + col + ": " + (jt == it->second.totais.end() ? "?" : jt->second) + " -> " + total + "\n";
        }
    }
    return r;
}

} // namespace kimb::teste
