#pragma once
// Connection to a Firebird database through the OO API: a local path opens the
// file in this process (embedded engine); "host:path" or "host/port:path" goes
// through a server. Always SQL dialect 3 and character set WIN1252.
//
// SQL text handed to this layer is UTF-8 (it is converted to WIN1252 on its
// way to the engine); text values (Valor) are already WIN1252 bytes.
#include "ErroBanco.h"
#include "Valor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Firebird { class IAttachment; }

namespace kimb::bd {

struct ParametrosConexao {
    std::string banco;             // path, "host:path" or "host/port:path"
    std::string usuario = "XTQRPDU0";
    std::string senha = "tlaw";
    std::string papel = "RoleName"; // SQL role; empty for none
    int escritaForcada = -1;        // on attach: -1 leaves Forced Writes as they are, 0 off, 1 on (owner only)
};

// What write-back needs to know of a table; read once per connection.
struct MetadadosTabela {
    std::vector<std::string> colunas; // columns that can be written (computed ones left out)
    std::vector<std::string> chave;   // primary-key columns in key order; empty when none
};

class Conexao {
public:
    Conexao() = default;
    explicit Conexao(const ParametrosConexao& p) { abre(p); }
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    // Throws ErroBanco with a Portuguese message naming the database when it cannot be opened.
    void abre(const ParametrosConexao& p);
    void fecha() noexcept;
    bool aberta() const { return anexo_ != nullptr; }
    const ParametrosConexao& parametros() const { return param_; }

    // Creates a database (dialect 3, default character set WIN1252, page size
    // 8192) and leaves this connection attached to it. `escritaForcada` false
    // turns Forced Writes off (scratch databases only).
    void criaBanco(const ParametrosConexao& p, bool escritaForcada = true);
    // Removes the attached database file and closes the connection.
    void apagaBanco();

    // Transactions (Transacao objects) open on this connection now.
    int transacoesAbertas() const { return transacoesAbertas_; }

    // Bounded waits on rows another session holds. With a limit set (the
    // program's setting), a write transaction opened without a wait of its
    // own waits at most `segundos` for such a row: its statements wait one
    // second at a time, `aviso` is told what they wait for after each second,
    // and when the time is up the statement fails with the engine's lock
    // time-out (esperaEsgotada). Negative: wait as long as the row is held.
    using AvisoEspera = std::function<void(const std::string& oque, int esperados, int limite)>;
    void defineEsperaTrava(int segundos, AvisoEspera aviso = {}) {
        esperaTrava_ = segundos;
        avisoEspera_ = std::move(aviso);
    }
    int esperaTrava() const { return esperaTrava_; }
    void avisaEspera(const std::string& oque, int esperados, int limite) const {
        if (avisoEspera_) avisoEspera_(oque, esperados, limite);
    }

    // One statement in its own transaction, committed; returns the rows it affected.
    int64_t executa(const std::string& sql, const std::vector<Valor>& params = {});
    // The first column of the first row (null when no row), in its own transaction.
    Valor valor(const std::string& sql, const std::vector<Valor>& params = {});

    // Writable columns and primary key of a table (name as stored, upper case
    // for unquoted names); cached for the life of the connection. Throws
    // kimb::Erro when the table does not exist.
    const MetadadosTabela& metadados(const std::string& tabela);
    void limpaCacheMetadados() { metadados_.clear(); precisoes_.clear(); }
    // Declared precision of a NUMERIC/DECIMAL column (0 when unknown); cached.
    int precisaoDecimal(const std::string& tabela, const std::string& campo);

    Firebird::IAttachment* anexo() const;

private:
    friend class Transacao;
    int transacoesAbertas_ = 0;
    int esperaTrava_ = -1;
    AvisoEspera avisoEspera_;
    Firebird::IAttachment* anexo_ = nullptr;
    ParametrosConexao param_;
    std::unordered_map<std::string, MetadadosTabela> metadados_;
    std::unordered_map<std::string, std::unordered_map<std::string, int>> precisoes_;
};

// Primary-key columns of `tabela` (cached in the connection).
std::vector<std::string> chavePrimaria(Conexao& c, const std::string& tabela);

// True for a plain SQL identifier: a letter, then letters, digits, _ or $ (at most 63 characters).
bool identificadorValido(std::string_view nome);
// Validates and returns the name in upper case; throws kimb::Erro otherwise.
std::string identificador(std::string_view nome);

} // namespace kimb::bd
