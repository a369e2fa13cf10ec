#pragma once
// A read-committed transaction (record versions, waits on locks). Rolls back
// in its destructor unless it was committed.
#include <string>

namespace Firebird { class ITransaction; }

namespace kimb::bd {

class Conexao;

class Transacao {
public:
    explicit Transacao(Conexao& c);
    ~Transacao();
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;

    void commit();
    void rollback();
    bool ativa() const { return tra_ != nullptr; }

    // Savepoints inside this transaction (names are validated identifiers).
    void savepoint(const std::string& nome);
    void voltaAoSavepoint(const std::string& nome);
    void liberaSavepoint(const std::string& nome);

    Conexao& conexao() const { return con_; }
    Firebird::ITransaction* ptr() const;

private:
    void executaSimples(const std::string& sql);
    Conexao& con_;
    Firebird::ITransaction* tra_ = nullptr;
};

// Sets a savepoint and rolls back to it on destruction unless released.
class Savepoint {
public:
    Savepoint(Transacao& t, std::string nome);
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
