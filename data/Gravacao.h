#pragma once
// Write-back of a record set's pending changes to the table of its query:
// inserted rows become INSERTs, changed rows UPDATEs of the changed columns
// and deleted rows DELETEs, both by the original values of the primary key.
//
// An INSERT writes the set's fields that are columns of the table and were
// assigned (RecordSet::atribuido): an assigned null is written as NULL, a
// field never assigned is left out so that the column's default applies.
//
// A row the database refuses is undone alone (the engine's statement
// savepoint), told to the failure handler and counted; the other rows go on.
// With more refusals than `maxErros` (-1 = any number, 0 = none) the
// write-back stops at once, undoes every row it wrote, and returns the count.
#include "ErroBanco.h"
#include "RecordSet.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kimb::bd {

class Comando;
class Conexao;
class Transacao;

enum class TipoAtualizacao { Alteracao, Insercao, Exclusao };

// Called once per refused row with its storage position.
using FalhaGravacao = std::function<void(RecordSet&, size_t linha, const ErroBanco&, TipoAtualizacao)>;

// What becomes of a refused row in the set after its report.
enum class Recusadas {
    Pendentes,   // it stays pending and is tried again by the next write-back
                 // (the old client dataset's way)
    Descartadas, // its change is taken back (RecordSet::desfazLinha): a step
                 // writing one row at a time reports each refusal once
};

// Write-back to one table inside the caller's unit of work. The statements
// it prepares (one per operation and column list) are kept for the next
// call, so that a step writing a row at a time, thousands of times, prepares
// each statement once.
class Gravador {
public:
    // `tabela` is the name as stored in the database (what abreConsulta
    // returns). Throws kimb::Erro when the table does not exist.
    Gravador(Transacao& t, std::string tabela);
    ~Gravador();
    Gravador(const Gravador&) = delete;
    Gravador& operator=(const Gravador&) = delete;

    // Writes the pending changes of `rs` in the transaction and returns the
    // number of refused rows. The written rows are confirmed in `rs` at once
    // (they become Original, deleted ones go; refused rows stay pending): if
    // the transaction is rolled back later, reopen the set. When the refusals
    // pass `maxErros`, what this call wrote is undone (a savepoint of the
    // transaction) and nothing is confirmed. Throws kimb::Erro, before
    // writing anything, when a change or deletion needs a primary key that the
    // table or the set lacks.
    int grava(RecordSet& rs, int maxErros, const FalhaGravacao& falha = {}, Recusadas recusadas = Recusadas::Pendentes);

    Transacao& transacao() const { return t_; }
    const std::string& tabela() const { return tabela_; }

private:
    friend int gravaAlteracoes(Conexao&, RecordSet&, const std::string&, int, const FalhaGravacao&);
    struct Escrita {
        int erros = 0;
        bool excedeu = false;      // stopped: more refusals than allowed
        std::vector<char> gravada; // per stored row: written (or nothing to write)
    };
    // Writes without confirming anything in `rs`.
    Escrita escreve(RecordSet& rs, int maxErros, const FalhaGravacao& falha);
    template <typename MontaSql>
    Comando& comando(const std::string& assinatura, MontaSql&& montaSql);
    Transacao& t_;
    std::string tabela_;
    std::unordered_map<std::string, std::unique_ptr<Comando>> comandos_;
    std::string campos_; // field names of the set the statements were made for
};

// One write-back in the caller's transaction (a Gravador for one call).
int gravaAlteracoes(Transacao& t, RecordSet& rs, const std::string& tabela, int maxErros,
                    const FalhaGravacao& falha = {});
// One write-back in a transaction of its own: committed, unless the refusals
// pass `maxErros`, in which case nothing is written.
int gravaAlteracoes(Conexao& c, RecordSet& rs, const std::string& tabela, int maxErros,
                    const FalhaGravacao& falha = {});

} // namespace kimb::bd
