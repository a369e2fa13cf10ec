/*
 * Splits a script's text into statements and runs them one by one on the connection given to
 * ScriptSql. divide walks the text once, skipping comments, copying quoted runs whole and cutting
 * at the current terminator, which SET TERM statements change while the walk goes on; each
 * statement keeps the line where its first non-blank character stood. executaTexto brings the text
 * to UTF-8 when needed, then sorts each statement by its first upper-cased words: transaction
 * control replaces the running Transacao, isql-only lines only raise the skipped count, and the
 * rest go to Comando. The counters executados_ and ignorados_ add up across calls.
 */
#include "ScriptSql.h"

#include "Comando.h"
#include "Conexao.h"
#include "Transacao.h"
#include "common/Erro.h"
#include "common/Texto.h"

#include <ibase.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace kimb::bd {

namespace {

// Checks only the lead-byte and continuation-byte pattern: a lead byte 110xxxxx takes one
// continuation, 1110xxxx two, 11110xxx three, each of the form 10xxxxxx; any other high byte, or a
// sequence cut off by the end of the text, fails. Empty text passes.
bool utf8Valido(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes that must follow; 99 marks a byte that cannot
        // start a sequence.
        size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
        if (n == 99 || i + n >= s.size() + (n ? 0 : 1)) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n + 1;
    }
    return true;
}

bool espaco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Upper-case words at the start of a statement (comments already out of the way).
std::vector<std::string> primeirasPalavras(const std::string& s, size_t quantas) {
    std::vector<std::string> r;
    size_t i = 0;
    // Stops early when the text runs out, so the result may hold fewer than quantas words; for
    // non-blank text it holds at least one.
    while (r.size() < quantas) {
        while (i < s.size() && espaco(s[i])) ++i;
        if (i >= s.size()) break;
        size_t j = i;
        while (j < s.size() && !espaco(s[j])) ++j;
        r.push_back(maiusculasAscii(s.substr(i, j - i)));
        i = j;
    }
    return r;
}

} // namespace

std::vector<ScriptSql::Comando> ScriptSql::divide(const std::string& texto) {
    std::vector<Comando> r;
    // The terminator starts as a semicolon and lives only for this call.
    std::string term = ";";
    std::string atual;
    // linha counts the newlines seen so far; inicio is the line of the statement being built,
    // taken at its first non-blank character.
    int linha = 1, inicio = 0;
    size_t i = 0;
    const size_t n = texto.size();
    // fecha trims atual and then either consumes it as SET TERM or appends it as a statement;
    // blank text, as between two terminators in a row, yields nothing.
    auto fecha = [&]() {
        size_t a = 0;
        while (a < atual.size() && espaco(atual[a])) ++a;
        size_t b = atual.size();
        while (b > a && espaco(atual[b - 1])) --b;
        std::string s = atual.substr(a, b - a);
        atual.clear();
        if (s.empty()) return;
        auto p = primeirasPalavras(s, 3);
        if (p.size() >= 2 && p[0] == "SET" && p[1] == "TERM") {
            // SET TERM <new>: what follows TERM is the new terminator.
            size_t k = s.find_first_of(" \t\r\n", 3);
            while (k < s.size() && espaco(s[k])) ++k;
            // Skips the four letters of TERM, already checked through p[1]; for "SET TERM ^", k
            // goes 3, then 4 past the blank, then 8, then 9, landing on the caret.
            k += 4; // "TERM"
            while (k < s.size() && espaco(s[k])) ++k;
            size_t e = k;
            while (e < s.size() && !espaco(s[e])) ++e;
            std::string novo = s.substr(k, e - k);
            if (novo.empty()) throw kimb::Erro("SET TERM sem terminador na linha " + std::to_string(inicio) + " do script.");
            // The SET TERM statement itself was cut by the old terminator; from here on the walk
            // cuts at the new one.
            term = novo;
            return;
        }
        r.push_back({s, inicio});
    };
    while (i < n) {
        char c = texto[i];
        // Until the statement holds something other than blanks, each non-blank character moves
        // inicio to the current line, so leading blank lines and comments do not set it.
        if (atual.empty() || (atual.find_first_not_of(" \t\r\n\f") == std::string::npos)) {
            if (!espaco(c)) inicio = linha;
        }
        // Counted before the comment branches, so the newline that ends a line comment, left in
        // place by that branch, is counted on the next pass.
        if (c == '\n') ++linha;
        if (c == '-' && i + 1 < n && texto[i + 1] == '-') { // line comment
            while (i < n && texto[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && texto[i + 1] == '*') { // block comment
            size_t fim = texto.find("*/", i + 2);
            // An unclosed block comment swallows the rest of the text.
            fim = fim == std::string::npos ? n : fim + 2;
            for (size_t k = i; k < fim; ++k)
                if (texto[k] == '\n') ++linha;
            // Keep a blank in its place so that words on both sides stay apart.
            atual.push_back(' ');
            i = fim;
            continue;
        }
        if (c == '\'' || c == '"') { // quoted text or identifier ('' and "" escape themselves)
            size_t k = i + 1;
            while (k < n) {
                if (texto[k] == c) {
                    if (k + 1 < n && texto[k + 1] == c) { k += 2; continue; }
                    break;
                }
                if (texto[k] == '\n') ++linha;
                ++k;
            }
            // An unclosed quote runs to the end of the text; a closing quote, when present, stays
            // in the statement.
            k = k < n ? k + 1 : n;
            atual.append(texto, i, k - i);
            i = k;
            continue;
        }
        // Reached only outside comments and quotes, so a terminator inside a string or quoted
        // identifier never cuts; a multi-character terminator must match whole.
        if (texto.compare(i, term.size(), term) == 0) {
            i += term.size(); // before fecha(), which may change the terminator
            fecha();
            continue;
        }
        atual.push_back(c);
        ++i;
    }
    // Text after the last terminator still becomes a statement.
    fecha();
    return r;
}

void ScriptSql::executaArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f) throw kimb::Erro("Não foi possível ler o script " + caminho + ".");
    std::stringstream ss;
    ss << f.rdbuf();
    executaTexto(ss.str());
}

void ScriptSql::executaTexto(const std::string& bruto) {
    // Statements go to Comando as UTF-8; a WIN1252 script is brought to UTF-8 first.
    std::string texto = utf8Valido(bruto) ? bruto : win1252ParaUtf8(bruto);
    // A byte order mark is valid UTF-8, so it survives the check above and is dropped here,
    // keeping it out of the first statement's first word.
    if (texto.size() >= 3 && texto.compare(0, 3, "\xEF\xBB\xBF") == 0) texto.erase(0, 3);
    auto comandos = divide(texto);
    // If an exception leaves this method, the Transacao that tra holds at that moment is rolled
    // back by its destructor; work committed before stays.
    auto tra = std::make_unique<Transacao>(c_);
    for (const auto& cmd : comandos) {
        auto p = primeirasPalavras(cmd.texto, 4);
        // divide never returns blank statements, so p always has a first word.
        const std::string& w0 = p[0];
        std::string w1 = p.size() > 1 ? p[1] : std::string();
        // Any statement starting with COMMIT, whatever follows, commits and opens a fresh
        // transaction for the statements after it.
        if (w0 == "COMMIT") {
            tra->commit();
            tra = std::make_unique<Transacao>(c_);
            continue;
        }
        // ROLLBACK TO SAVEPOINT has other words after ROLLBACK and so goes to the engine instead.
        if (w0 == "ROLLBACK" && (p.size() == 1 || w1 == "WORK")) {
            tra->rollback();
            tra = std::make_unique<Transacao>(c_);
            continue;
        }
        if (w0 == "SET" && w1 == "SQL" && p.size() > 3 && p[2] == "DIALECT") {
            if (p[3] != "3")
                throw kimb::Erro("O script pede o dialeto SQL " + p[3] + " (linha " + std::to_string(cmd.linha) +
                                 "); somente o dialeto 3 é aceito.");
            ++ignorados_;
            continue;
        }
        // SET TERM never reaches here because divide consumes it; SET GENERATOR and SET STATISTICS
        // go on to the engine.
        if (w0 == "SET" && w1 != "GENERATOR" && w1 != "STATISTICS") { // isql settings, SET TRANSACTION
            ++ignorados_;
            continue;
        }
        if ((w0 == "CREATE" && (w1 == "DATABASE" || w1 == "SCHEMA")) || w0 == "CONNECT" || w0 == "SHOW" ||
            w0 == "OUTPUT" || w0 == "QUIT" || w0 == "EXIT") {
            ++ignorados_;
            continue;
        }
        if (w0 == "INPUT")
            throw kimb::Erro("INPUT não é aceito em script (linha " + std::to_string(cmd.linha) + ").");
        try {
            bool ddl;
            {
                kimb::bd::Comando c(*tra, cmd.texto);
                // The kind is read from the prepared statement before it runs.
                ddl = c.tipoComando() == isc_info_sql_stmt_ddl;
                // Queries are opened and fetched to the end, their rows discarded.
                if (c.ehConsulta()) {
                    c.abre();
                    while (c.proxima()) {}
                } else {
                    c.executa();
                }
            }
            ++executados_;
            if (ddl) { // AUTODDL: a definition is committed at once
                tra->commit();
                tra = std::make_unique<Transacao>(c_);
            }
        } catch (const ErroBanco& e) {
            // The statement text is cut to 300 bytes, with "..." marking the cut; the rethrown
            // ErroBanco keeps the engine's text, sqlcode and gds.
            std::string trecho = cmd.texto.substr(0, 300);
            std::string msg = "Erro no comando da linha " + std::to_string(cmd.linha) + " do script:\n" + trecho +
                              (cmd.texto.size() > 300 ? "..." : "") + "\n" + e.textoMotor();
            throw ErroBanco(msg, e.textoMotor(), e.sqlcode(), e.gds());
        }
    }
    // Commits what ran after the last COMMIT or DDL statement; with no statements at all it
    // commits an empty transaction.
    tra->commit();
}

} // namespace kimb::bd
