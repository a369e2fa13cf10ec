#pragma once
// Write-back of a record set's pending changes to the table of its query:
// inserted rows become INSERTs (the set's fields that are columns of the
// table, null values left to the column defaults), changed rows UPDATEs of
// the changed columns and deleted rows DELETEs, both by the original values of
// the primary key. All in one transaction; a refused row is undone alone
// (the engine's statement savepoint), reported and counted.
#include "ErroBanco.h"
#include "RecordSet.h"

#include <functional>
#include <string>

namespace kimb::bd {

class Conexao;

enum class TipoAtualizacao { Alteracao, Insercao, Exclusao };

// Called once per refused row with its storage position.
using FalhaGravacao = std::function<void(RecordSet&, size_t linha, const ErroBanco&, TipoAtualizacao)>;

// Writes the changes; returns the number of refused rows. With more refusals
// than `maxErros` (-1 = any number, 0 = none) nothing is committed and the
// count is returned at once. After a commit the written rows are confirmed
// (become Original, deleted ones go); refused rows stay pending.
// `tabela` is the name as stored in the database (what abreConsulta returns).
// Throws kimb::Erro when the table does not exist or, for changes and
// deletions, has no primary key among the set's fields.
int gravaAlteracoes(Conexao& c, RecordSet& rs, const std::string& tabela, int maxErros, const FalhaGravacao& falha = {});

} // namespace kimb::bd
