#pragma once
// A prepared statement: prepared once on a transaction, executed many times
// with positional parameters; a SELECT is read through a cursor.
//
// Parameter values are converted to the parameter's type as a tolerant driver
// would: text "15" into an integer, a number into text, a date into a
// timestamp... Text into a DATE accepts "DD.MM.YYYY", "DD/MM/YYYY" and
// "YYYY-MM-DD" (optionally followed by a time "HH:MM[:SS[.mmm]]" for a
// TIMESTAMP); a month-first text ("mm/dd/yyyy") cannot be told apart from
// "DD/MM/YYYY" and is read day-first, so callers pass such dates as Data
// values. Blank text into a number or date parameter is null. A text that does
// not convert, or a value that does not fit, fails with the engine's own
// wording ("conversion error from string ...", "arithmetic exception, numeric
// overflow, or string truncation").
#include "ErroBanco.h"
#include "Valor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
}

namespace kimb::bd {

class Conexao;
class Transacao;

class Comando {
public:
    Comando(Transacao& t, const std::string& sql);
    ~Comando();
    Comando(const Comando&) = delete;
    Comando& operator=(const Comando&) = delete;

    size_t quantidadeParametros() const { return entrada_.size(); }

    // Runs a statement that returns no rows (or a single-row EXECUTE PROCEDURE);
    // returns the rows it inserted, updated or deleted.
    int64_t executa(const std::vector<Valor>& params = {});
    template <typename... A>
    int64_t executaCom(A&&... a) { return executa(std::vector<Valor>{Valor(std::forward<A>(a))...}); }

    // Opens the cursor of a SELECT (closing a previous one).
    void abre(const std::vector<Valor>& params = {});
    template <typename... A>
    void abreCom(A&&... a) { abre(std::vector<Valor>{Valor(std::forward<A>(a))...}); }
    // Next row; false at the end (the cursor is then closed).
    bool proxima();
    void fechaCursor() noexcept;

    // --- columns of the result -------------------------------------------
    size_t quantidadeColunas() const { return saida_.size(); }
    // Name (alias), type, width in characters, scale, required (NOT NULL).
    const std::vector<Campo>& colunas() const { return campos_; }
    // Table and column a result column comes from (empty for expressions).
    const std::string& tabelaOrigem(size_t i) const { return saida_[i].tabela; }
    const std::string& campoOrigem(size_t i) const { return saida_[i].campo; }

    // --- values of the current row ---------------------------------------
    bool nulo(size_t i) const;
    Valor valor(size_t i) const;          // typed value (null when NULL)
    std::vector<Valor> linha() const;     // all columns
    int64_t inteiro(size_t i) const { return valor(i).comoInteiro(); }
    double real(size_t i) const { return valor(i).comoDouble(); }
    std::string texto(size_t i) const;    // WIN1252 bytes; "" for null
    // Exact: NUMERIC as stored; DOUBLE PRECISION as the shortest decimal that
    // reads back as the stored double (0.1 is 0.1); null is 0.
    Decimal decimal(size_t i) const;
    Data data(size_t i) const { return valor(i).comoData(); }
    DataHora dataHora(size_t i) const { return valor(i).comoDataHora(); }

    // Statement type as reported by the engine (isc_info_sql_stmt_*).
    unsigned tipoComando() const { return tipo_; }
    bool ehConsulta() const;

private:
    struct Coluna {
        unsigned tipo = 0;
        int subtipo = 0;
        unsigned tamanho = 0;
        int escala = 0;
        unsigned offset = 0, offsetNulo = 0;
        std::string tabela, campo;
    };
    void liga(const std::vector<Valor>& params);
    void ligaUm(size_t i, const Valor& v);
    void falhaInjetada() const; // a test may have made this statement fail

    Transacao& tra_;
    std::string sql_;
    Firebird::IStatement* stmt_ = nullptr;
    Firebird::IResultSet* cursor_ = nullptr;
    Firebird::IMessageMetadata* metaEntrada_ = nullptr;
    Firebird::IMessageMetadata* metaSaida_ = nullptr;
    std::vector<Coluna> entrada_, saida_;
    std::vector<Campo> campos_;
    std::vector<unsigned char> bufEntrada_, bufSaida_;
    unsigned tipo_ = 0;
    bool temLinha_ = false;
};

} // namespace kimb::bd
