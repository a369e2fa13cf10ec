/*
 * Creates a new database file from a schema script and seeds it with the rows the program reads at
 * start. criaBase locates the script, refuses to overwrite an existing file, and creates the
 * database with Forced Writes off. It then runs the script and writes the version, entity and
 * client rows in one transaction through gravaLinha, which completes required columns and then
 * chooses between UPDATE and INSERT. If anything fails, the half-made database is dropped, or its
 * file is deleted, and the error is rethrown.
 */
#include "CriaBase.h"

#include "Comando.h"
#include "Conexao.h"
#include "ScriptSql.h"
#include "Transacao.h"
#include "common/Erro.h"
#include "common/Texto.h"

#include <cstdlib>
#include <filesystem>
#include <map>

namespace kimb::bd {

namespace fs = std::filesystem;

std::string caminhoSchemaPadrao() {
    // An environment variable that is set and non-empty wins outright. The path it names is not
    // checked here, but criaBase checks it.
    if (const char* e = std::getenv("QUORVEL_SCHEMA"); e && *e) return e;
    std::error_code ec;
    // The program's own path is read through the Linux /proc link. If that fails, only the
    // working-folder fallback remains.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path d = exe.parent_path();
        // Checks the program's folder and up to four parents, and stops early at the filesystem
        // root, where parent_path() returns the same path.
        for (int i = 0; i < 5 && !d.empty(); ++i) {
            fs::path p = d / "schema" / "kimb.sql";
            if (fs::exists(p, ec)) return p.string();
            if (d == d.parent_path()) break;
            d = d.parent_path();
        }
    }
    return (fs::current_path(ec) / "schema" / "kimb.sql").string();
}

namespace {

// Required columns without a default get a neutral value: 0, "N" for a
// one-character text, the empty text, or the first day of the year.
void completaObrigatorias(Transacao& t, const std::string& tabela, int ano, std::map<std::string, Valor>& valores) {
    // Selects columns that are NOT NULL, by their own flag or by their domain's, that have no
    // default at either level and that are not computed. Names are trimmed so they match the keys
    // of valores.
    Comando q(t, "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH "
                 "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                 "WHERE RF.RDB$RELATION_NAME = ? AND COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) = 1 "
                 "AND RF.RDB$DEFAULT_SOURCE IS NULL AND F.RDB$DEFAULT_SOURCE IS NULL AND F.RDB$COMPUTED_BLR IS NULL");
    q.abreCom(tabela);
    while (q.proxima()) {
        std::string nome = q.texto(0);
        // Values the caller supplied are never replaced.
        if (valores.count(nome)) continue;
        switch (q.inteiro(1)) {
        // A one-character CHAR or VARCHAR gets "N", and any longer one gets the empty text.
        case 14: case 37: valores[nome] = q.inteiro(2) == 1 ? "N" : ""; break;  // CHAR, VARCHAR
        case 12: case 35: valores[nome] = Data::deAMD(ano, 1, 1); break;        // DATE, TIMESTAMP
        case 13: valores[nome] = Hora{}; break;                                 // TIME
        case 261: valores[nome] = ""; break;                                    // BLOB
        // Every other type, numeric ones included, gets 0.
        default: valores[nome] = 0; break;
        }
    }
}

// Writes one row with the columns the table has among `valores`: an UPDATE
// when `onde` finds a row, an INSERT otherwise.
void gravaLinha(Conexao& c, Transacao& t, const std::string& tabela, std::map<std::string, Valor> valores,
                const std::string& onde, const std::vector<Valor>& ondeParams, int ano) {
    // valores is taken by value, so the completed map stays local to this call.
    completaObrigatorias(t, tabela, ano, valores);
    const auto& cols = c.metadados(tabela).colunas;
    std::vector<std::string> nomes;
    std::vector<Valor> params;
    // std::map iterates by key, so columns and their parameters come out in name order and stay
    // paired. Names match the metadata exactly, with case, and names the table lacks are dropped.
    for (const auto& [n, v] : valores) {
        for (const auto& col : cols)
            if (col == n) {
                nomes.push_back(n);
                params.push_back(v);
                break;
            }
    }
    if (nomes.empty()) return;
    int64_t existe = 0;
    {
        // With an empty onde this counts the whole table. For VERSAO, any existing row leads to an
        // UPDATE without WHERE, which changes every row.
        Comando q(t, "SELECT COUNT(*) FROM " + tabela + (onde.empty() ? "" : " WHERE " + onde));
        q.abre(ondeParams);
        if (q.proxima()) existe = q.inteiro(0);
    }
    std::string sql;
    if (existe) {
        sql = "UPDATE " + tabela + " SET ";
        for (size_t i = 0; i < nomes.size(); ++i) sql += (i ? ", " : "") + nomes[i] + " = ?";
        if (!onde.empty()) sql += " WHERE " + onde;
        // The WHERE placeholders come after the SET placeholders in the text, so their values are
        // appended after the column values.
        params.insert(params.end(), ondeParams.begin(), ondeParams.end());
    } else {
        sql = "INSERT INTO " + tabela + " (";
        std::string q;
        for (size_t i = 0; i < nomes.size(); ++i) {
            sql += (i ? ", " : "") + nomes[i];
            q += i ? ", ?" : "?";
        }
        sql += ") VALUES (" + q + ")";
    }
    Comando w(t, sql);
    w.executa(params);
}

} // namespace

void criaBase(const std::string& caminho, const OpcoesCriaBase& o) {
    std::string script = o.script.empty() ? caminhoSchemaPadrao() : o.script;
    // Both checks run before anything is created, so a failure here leaves nothing to clean up.
    if (!fs::exists(script)) throw kimb::Erro("Script do esquema da base de dados não encontrado: " + script + ".");
    if (fs::exists(caminho)) throw kimb::Erro("A base de dados " + caminho + " já existe.");
    Conexao c;
    ParametrosConexao p;
    p.banco = caminho;
    p.usuario = o.usuario;
    p.senha = o.senha;
    // The role is cleared so that creation runs with the user alone.
    p.papel.clear();
    // Built with Forced Writes off (the script commits each definition) and
    // switched on at the end when asked.
    c.criaBanco(p, false);
    try {
        ScriptSql s(c);
        s.executaArquivo(script);
        std::string nome = o.nome.empty() ? (o.tipo == 1 ? "PREFEITURA MUNICIPAL DE TESTE" : "ENTIDADE DE TESTE") : o.nome;
        // The name is given as UTF-8 but stored in the database's WIN1252 encoding.
        Valor nomeW = utf8ParaWin1252(nome);
        Transacao t(c);
        // All three rows share one transaction, so they are committed together or not at all.
        gravaLinha(c, t, "VERSAO", {{"NROSCRIPT", o.nroScript}}, "", {}, o.ano);
        gravaLinha(c, t, "TABEMPRESA", {{"EMPRESA", 1}, {"TIPO", o.tipo}, {"NOME", nomeW}}, "EMPRESA = ?", {1}, o.ano);
        gravaLinha(c, t, "CADCLI", {{"EMPRESA", 1}, {"MEXER", o.ano}, {"CLNT1", nomeW}}, "", {}, o.ano);
        t.commit();
        if (o.escritaForcada) {
            // Reopening with escritaForcada set switches Forced Writes on, and the connection is
            // then closed for good.
            c.fecha();
            p.escritaForcada = 1;
            c.abre(p);
        }
        c.fecha();
    } catch (...) {
        // If dropping the database itself fails, the connection is closed and the file is removed
        // directly, ignoring errors. The original exception is then rethrown either way.
        try { c.apagaBanco(); } catch (...) { c.fecha(); std::error_code ec; fs::remove(caminho, ec); }
        throw;
    }
}

} // namespace kimb::bd
