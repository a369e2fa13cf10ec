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
    if (const char* e = std::getenv("QUORVEL_SCHEMA"); e && *e) return e;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path d = exe.parent_path();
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

// Writes one row with the columns the table has among `valores`: an UPDATE
// when `onde` finds a row, an INSERT otherwise.
void gravaLinha(Conexao& c, Transacao& t, const std::string& tabela, const std::map<std::string, Valor>& valores,
                const std::string& onde, const std::vector<Valor>& ondeParams) {
    const auto& cols = c.metadados(tabela).colunas;
    std::vector<std::string> nomes;
    std::vector<Valor> params;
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
        Comando q(t, "SELECT COUNT(*) FROM " + tabela + (onde.empty() ? "" : " WHERE " + onde));
        q.abre(ondeParams);
        if (q.proxima()) existe = q.inteiro(0);
    }
    std::string sql;
    if (existe) {
        sql = "UPDATE " + tabela + " SET ";
        for (size_t i = 0; i < nomes.size(); ++i) sql += (i ? ", " : "") + nomes[i] + " = ?";
        if (!onde.empty()) sql += " WHERE " + onde;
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
    if (!fs::exists(script)) throw kimb::Erro("Script do esquema da base de dados não encontrado: " + script + ".");
    if (fs::exists(caminho)) throw kimb::Erro("A base de dados " + caminho + " já existe.");
    Conexao c;
    ParametrosConexao p;
    p.banco = caminho;
    p.usuario = o.usuario;
    p.senha = o.senha;
    p.papel.clear();
    c.criaBanco(p, o.escritaForcada);
    try {
        ScriptSql s(c);
        s.executaArquivo(script);
        std::string nome = o.nome.empty() ? (o.tipo == 1 ? "PREFEITURA MUNICIPAL DE TESTE" : "ENTIDADE DE TESTE") : o.nome;
        Valor nomeW = utf8ParaWin1252(nome);
        Transacao t(c);
        gravaLinha(c, t, "VERSAO", {{"NROSCRIPT", o.nroScript}}, "", {});
        gravaLinha(c, t, "TABEMPRESA", {{"EMPRESA", 1}, {"TIPO", o.tipo}, {"NOME", nomeW}}, "EMPRESA = ?", {1});
        gravaLinha(c, t, "CADCLI", {{"EMPRESA", 1}, {"MEXER", o.ano}, {"CLNT1", nomeW}}, "", {});
        t.commit();
    } catch (...) {
        try { c.apagaBanco(); } catch (...) { c.fecha(); std::error_code ec; fs::remove(caminho, ec); }
        throw;
    }
}

} // namespace kimb::bd
