/*
 * Loads the result of a query into a RecordSet and names the table that changes to it are written
 * back to. The transaction form opens the Comando, builds the field list from its columns, widens
 * NUMERIC/DECIMAL fields to the precision the connection reports for their source column, then
 * appends each row as Original. The connection form wraps that in its own Transacao and commits
 * it. tabelaDaConsulta scans the SQL text on its own, without the engine.
 */
#include "Consulta.h"

#include "Comando.h"
#include "Conexao.h"
#include "Transacao.h"
#include "common/Texto.h"

namespace kimb::bd {

std::string abreConsulta(Transacao& t, RecordSet& rs, const std::string& sql, const std::vector<Valor>& params) {
    Comando c(t, sql);
    // The statement is executed before colunas() is read, so the field list describes the result
    // that proxima() walks below.
    c.abre(params);
    // NUMERIC/DECIMAL width: the declared precision where the column comes from a table.
    std::vector<Campo> campos = c.colunas();
    // A decimal column keeps its reported width when it has no source table or column (an
    // expression, for example) or when the connection reports a precision of 0 or less.
    for (size_t i = 0; i < campos.size(); ++i)
        if (campos[i].tipo == TipoCampo::Decimal && !c.tabelaOrigem(i).empty() && !c.campoOrigem(i).empty())
            if (int p = t.conexao().precisaoDecimal(c.tabelaOrigem(i), c.campoOrigem(i)); p > 0) campos[i].tamanho = p;
    // The fields are defined before any row is appended, so every row is laid out against the
    // final field list.
    rs.defineCampos(std::move(campos));
    while (c.proxima()) rs.acrescentaOriginal(c.linha());
    return tabelaDaConsulta(sql);
}

std::string abreConsulta(Conexao& c, RecordSet& rs, const std::string& sql, const std::vector<Valor>& params) {
    Transacao t(c);
    std::string tabela = abreConsulta(t, rs, sql, params);
    // The commit runs only after every row has been read into rs.
    t.commit();
    return tabela;
}

// Single left-to-right scan that tracks the parenthesis depth and whether the previous word was
// FROM at depth 0. "select * from clientes c" gives CLIENTES, and "FROM \"Mix\"" gives Mix with
// its case kept. A FROM inside a subquery, a comment or a string literal never counts.
std::string tabelaDaConsulta(const std::string& sql) {
    const size_t n = sql.size();
    int nivel = 0;
    bool proximaEhTabela = false;
    auto letra = [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '$';
    };
    size_t i = 0;
    while (i < n) {
        char ch = sql[i];
        if (ch == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
            continue;
        }
        if (ch == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t f = sql.find("*/", i + 2);
            i = f == std::string::npos ? n : f + 2;
            continue;
        }
        if (ch == '\'') {
            size_t k = i + 1;
            while (k < n && !(sql[k] == '\'' && !(k + 1 < n && sql[k + 1] == '\''))) k += sql[k] == '\'' ? 2 : 1;
            i = k + 1;
            continue;
        }
        if (ch == '"') {
            size_t k = i + 1;
            std::string nome;
            while (k < n) {
                if (sql[k] == '"') {
                    // A doubled double quote inside a quoted name stands for one double quote in
                    // the name returned.
                    if (k + 1 < n && sql[k + 1] == '"') { nome.push_back('"'); k += 2; continue; }
                    break;
                }
                nome.push_back(sql[k++]);
            }
            if (proximaEhTabela && nivel == 0) return nome;
            proximaEhTabela = false;
            i = k + 1;
            continue;
        }
        // An opening parenthesis clears the FROM flag, so "FROM (SELECT ...) X" never returns X,
        // because X comes after the closing parenthesis with the flag already false.
        if (ch == '(') { ++nivel; ++i; proximaEhTabela = false; continue; }
        if (ch == ')') { --nivel; ++i; continue; }
        if (letra(ch)) {
            size_t k = i;
            while (k < n && letra(sql[k])) ++k;
            std::string palavra = maiusculasAscii(sql.substr(i, k - i));
            if (proximaEhTabela && nivel == 0) return palavra;
            // Any word other than FROM turns the flag off. The word right after FROM at depth 0
            // has already been returned above.
            proximaEhTabela = nivel == 0 && palavra == "FROM";
            i = k;
            continue;
        }
        // Whitespace keeps the flag, but any other punctuation, such as a comma or a dot, ends the
        // wait for a table name.
        if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') proximaEhTabela = false;
        ++i;
    }
    return {};
}

} // namespace kimb::bd
