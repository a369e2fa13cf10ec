#pragma once
// A unit of work: one read-committed transaction (record versions, waits on
// locks) on a connection, or a read-only snapshot that sees the database as
// it was when the transaction started (one consistent picture for many
// statements). It rolls back in its destructor unless it was committed, so
// that an exception, an early return or a killed process leaves nothing of it
// in the database.
//
// Every statement names the transaction it runs in (Comando, abreConsulta,
// gravaAlteracoes, the data module's qrAtualiza); the forms that take none
// run in a transaction of their own, committed at once, and never join one
// that happens to be open.
//
// Guards that change something only for the length of the unit of work (the
// lock date lifted) register work to run just before the commit (aoConfirmar),
// so that a commit can never write what they changed.
#include "Valor.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Firebird { class ITransaction; }

namespace kimb::bd {

class Conexao;

enum class ModoTransacao {
    Escrita,            // read committed, read-write
    LeituraInstantanea, // read-only snapshot
};

class Transacao {
public:
    // `esperaTrava`: seconds a statement waits for a row another transaction
    // holds before failing with a lock time-out; negative takes the
    // connection's limit for a write transaction (Conexao::defineEsperaTrava),
    // and without one waits as long as the row is held.
    explicit Transacao(Conexao& c, ModoTransacao modo = ModoTransacao::Escrita, int esperaTrava = -1);
    ~Transacao();
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;

    // Runs the work registered with aoConfirmar (last registered first), then
    // commits. When that work throws, the transaction is rolled back instead
    // and the exception goes on.
    void commit();
    void rollback();
    bool ativa() const { return tra_ != nullptr; }
    // Distinct for every transaction the process starts.
    uint64_t id() const { return id_; }

    // Work to run just before the commit; returns a number for retiraAoConfirmar.
    size_t aoConfirmar(std::function<void()> antes);
    void retiraAoConfirmar(size_t numero);

    // One statement in this transaction (prepared, run, released); returns the
    // rows it affected.
    int64_t executa(const std::string& sql, const std::vector<Valor>& params = {});
    // The first column of the first row (null when no row) of a query in this transaction.
    Valor valor(const std::string& sql, const std::vector<Valor>& params = {});

    // Savepoints inside this transaction (names are validated identifiers).
    void savepoint(const std::string& nome);
    void voltaAoSavepoint(const std::string& nome);
    void liberaSavepoint(const std::string& nome);

    Conexao& conexao() const { return con_; }
    // The connection's limit this transaction keeps by waiting a second at a
    // time (statements retry and tell the connection's observer); -1 none.
    int limiteEspera() const { return limiteEspera_; }
    Firebird::ITransaction* ptr() const;

private:
    void executaSimples(const std::string& sql);
    void encerrada();
    Conexao& con_;
    Firebird::ITransaction* tra_ = nullptr;
    int limiteEspera_ = -1;
    static uint64_t novoId();
    uint64_t id_ = novoId();
    struct Antes {
        size_t numero;
        std::function<void()> f;
    };
    std::vector<Antes> antes_;
    size_t proximoAntes_ = 1;
};

// A part of a unit of work that may be undone alone: sets a savepoint and
// rolls back to it on destruction unless released. Without a name, one is
// made up.
class Savepoint {
public:
    explicit Savepoint(Transacao& t, std::string nome = {});
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    void libera();   // keeps the work done since the savepoint
    void desfaz();   // undoes it (the savepoint stays set)
private:
    Transacao& t_;
    std::string nome_;
    bool ativo_ = true;
};

} // namespace kimb::bd
