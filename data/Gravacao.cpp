#include "Gravacao.h"

#include "Comando.h"
#include "Conexao.h"
#include "Transacao.h"
#include "common/Texto.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace kimb::bd {

namespace {

std::string citado(const std::string& nome) {
    std::string r = "\"";
    for (char ch : nome) {
        if (ch == '"') r.push_back('"');
        r.push_back(ch);
    }
    return r + "\"";
}

} // namespace

int gravaAlteracoes(Conexao& c, RecordSet& rs, const std::string& tabela, int maxErros, const FalhaGravacao& falha) {
    if (!rs.temAlteracoes()) return 0;
    const MetadadosTabela& meta = c.metadados(tabela);
    const std::string tabelaSql = citado(tabela);

    // Fields of the set that are columns of the table.
    std::unordered_set<std::string> daTabela(meta.colunas.begin(), meta.colunas.end());
    std::vector<int> gravaveis;
    for (size_t f = 0; f < rs.quantidadeCampos(); ++f)
        if (daTabela.count(rs.campos()[f].nome)) gravaveis.push_back(static_cast<int>(f));
    std::vector<int> chave;
    for (const auto& k : meta.chave) chave.push_back(rs.indiceCampo(k));
    auto exigeChave = [&]() {
        if (meta.chave.empty())
            throw kimb::Erro("A tabela " + win1252ParaUtf8(tabela) + " não tem chave primária; não é possível atualizar ou excluir registros.");
        for (size_t k = 0; k < chave.size(); ++k)
            if (chave[k] < 0)
                throw kimb::Erro("O campo " + win1252ParaUtf8(meta.chave[k]) + " da chave primária de " +
                                 win1252ParaUtf8(tabela) + " não está no conjunto de dados.");
    };
    std::string ondeChave;
    for (size_t k = 0; k < meta.chave.size(); ++k) ondeChave += (k ? " AND " : " WHERE ") + citado(meta.chave[k]) + " = ?";

    Transacao t(c);
    std::unordered_map<std::string, std::unique_ptr<Comando>> comandos;
    auto comando = [&](const std::string& chaveCache, auto&& montaSql) -> Comando& {
        auto it = comandos.find(chaveCache);
        if (it == comandos.end()) it = comandos.emplace(chaveCache, std::make_unique<Comando>(t, montaSql())).first;
        return *it->second;
    };

    const size_t total = rs.linhasArmazenadas();
    std::vector<char> gravada(total, 0);
    std::vector<int> cols;
    std::vector<Valor> params;
    std::string assinatura;
    int erros = 0;
    for (size_t i = 0; i < total; ++i) {
        EstadoLinha e = rs.estado(i);
        if (e == EstadoLinha::Original || e == EstadoLinha::Descartada) {
            gravada[i] = 1;
            continue;
        }
        cols.clear();
        params.clear();
        assinatura.clear();
        TipoAtualizacao tipo = TipoAtualizacao::Insercao;
        try {
            Comando* cmd = nullptr;
            if (e == EstadoLinha::Inserida) {
                tipo = TipoAtualizacao::Insercao;
                assinatura = "I";
                for (int f : gravaveis)
                    if (!rs.valor(i, f).nulo()) {
                        cols.push_back(f);
                        params.push_back(rs.valor(i, f));
                        assinatura += ',' + std::to_string(f);
                    }
                cmd = &comando(assinatura, [&] {
                    std::string sql = "INSERT INTO " + tabelaSql, v;
                    if (cols.empty()) return sql + " DEFAULT VALUES";
                    sql += " (";
                    for (size_t k = 0; k < cols.size(); ++k) {
                        sql += (k ? ", " : "") + citado(rs.campos()[static_cast<size_t>(cols[k])].nome);
                        v += k ? ", ?" : "?";
                    }
                    return sql + ") VALUES (" + v + ")";
                });
            } else if (e == EstadoLinha::Alterada) {
                tipo = TipoAtualizacao::Alteracao;
                assinatura = "U";
                for (int f : gravaveis)
                    if (!(rs.valor(i, f) == rs.valorOriginal(i, f)) ||
                        rs.valor(i, f).nulo() != rs.valorOriginal(i, f).nulo()) {
                        cols.push_back(f);
                        params.push_back(rs.valor(i, f));
                        assinatura += ',' + std::to_string(f);
                    }
                if (cols.empty()) { // nothing of the table changed
                    gravada[i] = 1;
                    continue;
                }
                exigeChave();
                for (int k : chave) params.push_back(rs.valorOriginal(i, k));
                cmd = &comando(assinatura, [&] {
                    std::string sql = "UPDATE " + tabelaSql + " SET ";
                    for (size_t k = 0; k < cols.size(); ++k)
                        sql += (k ? ", " : "") + citado(rs.campos()[static_cast<size_t>(cols[k])].nome) + " = ?";
                    return sql + ondeChave;
                });
            } else { // Excluida
                tipo = TipoAtualizacao::Exclusao;
                exigeChave();
                for (int k : chave) params.push_back(rs.valorOriginal(i, k));
                cmd = &comando("D", [&] { return "DELETE FROM " + tabelaSql + ondeChave; });
            }
            int64_t afetadas = cmd->executa(params);
            if (afetadas == 0 && tipo != TipoAtualizacao::Insercao) {
                const std::string m = "Registro não encontrado ou alterado por outro usuário";
                throw ErroBanco(m, m, 0, 0);
            }
            gravada[i] = 1;
        } catch (const ErroBanco& erro) {
            ++erros;
            if (falha) falha(rs, i, erro, tipo);
            if (maxErros >= 0 && erros > maxErros) {
                comandos.clear();
                t.rollback();
                return erros;
            }
        }
    }
    comandos.clear();
    t.commit();
    rs.confirmaAlteracoes([&](size_t i) { return i < gravada.size() && gravada[i] != 0; });
    return erros;
}

} // namespace kimb::bd
