#pragma once
// Runs a SQL script the way isql would, through the API: statements end with
// the current terminator (SET TERM changes it), comments are skipped, COMMIT
// and ROLLBACK end the running transaction, DDL is committed as it runs
// (isql's AUTODDL), SET SQL DIALECT must say 3, and the isql-only lines
// (CREATE DATABASE, CONNECT, SET NAMES, SET AUTODDL, SET ECHO...) are skipped.
// The script may be UTF-8 or WIN1252.
#include <string>
#include <vector>

namespace kimb::bd {

class Conexao;

class ScriptSql {
public:
    explicit ScriptSql(Conexao& c) : c_(c) {}

    // Throws ErroBanco (engine refusal, with the line of the statement) or
    // kimb::Erro; what ran before the failing statement and was committed stays.
    void executaArquivo(const std::string& caminho);
    void executaTexto(const std::string& texto);

    int comandosExecutados() const { return executados_; }
    int comandosIgnorados() const { return ignorados_; }

    struct Comando { std::string texto; int linha = 0; };
    // Splits a script into statements (terminators and comments handled);
    // SET TERM lines are consumed by the splitter.
    static std::vector<Comando> divide(const std::string& texto);

private:
    Conexao& c_;
    int executados_ = 0;
    int ignorados_ = 0;
};

} // namespace kimb::bd
