#pragma once
// Query into an in-memory record set: fields from the result's columns (a
// NUMERIC/DECIMAL column of a table with its declared precision), rows in
// state Original. The one loader: the data module's sets open through it. Both forms return the table that a write-back of the set
// goes to (tabelaDaConsulta of the SQL); the holder of the set keeps it with
// its SQL and hands it to gravaAlteracoes (Gravacao.h).
#include "RecordSet.h"
#include "Valor.h"

#include <string>
#include <vector>

namespace kimb::bd {

class Conexao;
class Transacao;

// Runs `sql` in a transaction of its own (committed after reading).
std::string abreConsulta(Conexao& c, RecordSet& rs, const std::string& sql, const std::vector<Valor>& params = {});
// Runs `sql` inside the caller's transaction.
std::string abreConsulta(Transacao& t, RecordSet& rs, const std::string& sql, const std::vector<Valor>& params = {});

// The table a query writes back to: the first table named after a FROM that
// is not inside parentheses, without quotes and alias (unquoted names in upper
// case). Empty when there is none.
std::string tabelaDaConsulta(const std::string& sql);

} // namespace kimb::bd
