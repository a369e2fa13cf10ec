/*
 * Writes the pending changes of a RecordSet to one table as INSERT, UPDATE and DELETE statements,
 * one per row. Gravador keeps the statements it has prepared, keyed by kind and column list, so
 * rows with the same shape reuse one statement. escreve only runs the statements and records which
 * rows went through. grava and gravaAlteracoes then confirm those rows in the set, either inside a
 * savepoint or inside a transaction of their own, so that a run that passes the error limit leaves
 * neither the database nor the set changed.
 */
#include "Gravacao.h"

#include "Comando.h"
#include "Conexao.h"
#include "Transacao.h"
#include "common/Texto.h"

#include <memory>
#include <unordered_set>

namespace kimb::bd {

namespace {

// Quotes an identifier and doubles any quote inside it, so a"b becomes "a""b".
std::string citado(const std::string& nome) {
    std::string r = "\"";
    for (char ch : nome) {
        if (ch == '"') r.push_back('"');
        r.push_back(ch);
    }
    return r + "\"";
}

// A field counts as changed when its value differs from the original, or when only one of the two
// is null, even if == finds them equal.
bool mudou(const RecordSet& rs, size_t i, int f) {
    return !(rs.valor(i, f) == rs.valorOriginal(i, f)) || rs.valor(i, f).nulo() != rs.valorOriginal(i, f).nulo();
}

} // namespace

Gravador::Gravador(Transacao& t, std::string tabela) : t_(t), tabela_(std::move(tabela)) {
    t_.conexao().metadados(tabela_); // the table must exist
}

Gravador::~Gravador() = default;

// montaSql runs only when the signature is not cached yet. Callers must fill cols before calling,
// because the lambda reads cols by reference.
template <typename MontaSql>
Comando& Gravador::comando(const std::string& assinatura, MontaSql&& montaSql) {
    auto it = comandos_.find(assinatura);
    if (it == comandos_.end()) it = comandos_.emplace(assinatura, std::make_unique<Comando>(t_, montaSql())).first;
    return *it->second;
}

Gravador::Escrita Gravador::escreve(RecordSet& rs, int maxErros, const FalhaGravacao& falha) {
    // The field layout the cached statements were made for.
    std::string campos;
    for (const Campo& c : rs.campos()) campos += c.nome + ',';
    // The signatures hold field indices, so a set with other field names or another order cannot
    // reuse the cached statements.
    if (campos != campos_) {
        comandos_.clear();
        campos_ = std::move(campos);
    }
    const std::string& tabela = tabela_;
    const MetadadosTabela& meta = t_.conexao().metadados(tabela);
    const std::string tabelaSql = citado(tabela);

    // Fields of the set that are columns of the table.
    std::unordered_set<std::string> daTabela(meta.colunas.begin(), meta.colunas.end());
    std::vector<int> gravaveis;
    for (size_t f = 0; f < rs.quantidadeCampos(); ++f)
        if (daTabela.count(rs.campos()[f].nome)) gravaveis.push_back(static_cast<int>(f));
    std::vector<int> chave;
    // A negative index means the key field is not in the set; this is checked below.
    for (const auto& k : meta.chave) chave.push_back(rs.indiceCampo(k));
    std::string ondeChave;
    for (size_t k = 0; k < meta.chave.size(); ++k) ondeChave += (k ? " AND " : " WHERE ") + citado(meta.chave[k]) + " = ?";

    const size_t total = rs.linhasArmazenadas();
    // A change or deletion needs the primary key: checked before anything is written.
    for (size_t i = 0; i < total; ++i) {
        const EstadoLinha e = rs.estado(i);
        bool precisa = e == EstadoLinha::Excluida;
        if (e == EstadoLinha::Alterada)
            for (int f : gravaveis) precisa = precisa || mudou(rs, i, f);
        if (!precisa) continue;
        if (meta.chave.empty())
            throw kimb::Erro("A tabela " + win1252ParaUtf8(tabela) +
                             " não tem chave primária; não é possível atualizar ou excluir registros.");
        for (size_t k = 0; k < chave.size(); ++k)
            if (chave[k] < 0)
                throw kimb::Erro("O campo " + win1252ParaUtf8(meta.chave[k]) + " da chave primária de " +
                                 win1252ParaUtf8(tabela) + " não está no conjunto de dados.");
        // The checks do not depend on the row, so the first row that needs the key settles them
        // for the whole set.
        break;
    }

    Escrita r;
    // One flag per stored row. Rows with nothing to write are set to 1 too, so confirma treats
    // them as settled.
    r.gravada.assign(total, 0);
    std::vector<int> cols;
    std::vector<Valor> params;
    std::string assinatura;
    for (size_t i = 0; i < total; ++i) {
        EstadoLinha e = rs.estado(i);
        if (e == EstadoLinha::Original || e == EstadoLinha::Descartada) {
            r.gravada[i] = 1;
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
                    if (rs.atribuido(i, f)) {
                        cols.push_back(f);
                        params.push_back(rs.valor(i, f));
                        assinatura += ',' + std::to_string(f);
                    }
                // Example: an inserted row with fields 0 and 2 assigned gives signature "I,0,2"
                // and the statement INSERT INTO "T" ("A", "C") VALUES (?, ?), which every later
                // row assigning the same fields reuses.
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
                    if (mudou(rs, i, f)) {
                        cols.push_back(f);
                        params.push_back(rs.valor(i, f));
                        assinatura += ',' + std::to_string(f);
                    }
                if (cols.empty()) { // nothing of the table changed
                    r.gravada[i] = 1;
                    continue;
                }
                // The key parameters come after the SET values, in the order of ondeChave. They
                // use the original values, so a row whose key was edited still finds its stored
                // record.
                for (int k : chave) params.push_back(rs.valorOriginal(i, k));
                cmd = &comando(assinatura, [&] {
                    std::string sql = "UPDATE " + tabelaSql + " SET ";
                    for (size_t k = 0; k < cols.size(); ++k)
                        sql += (k ? ", " : "") + citado(rs.campos()[static_cast<size_t>(cols[k])].nome) + " = ?";
                    return sql + ondeChave;
                });
            } else { // Excluida
                tipo = TipoAtualizacao::Exclusao;
                for (int k : chave) params.push_back(rs.valorOriginal(i, k));
                cmd = &comando("D", [&] { return "DELETE FROM " + tabelaSql + ondeChave; });
            }
            int64_t afetadas = cmd->executa(params);
            // For an update or deletion, zero rows means the key matched nothing. It is raised as
            // ErroBanco so it is counted and reported like any database error.
            if (afetadas == 0 && tipo != TipoAtualizacao::Insercao) {
                const std::string m = "Registro não encontrado ou alterado por outro usuário";
                throw ErroBanco(m, m, 0, 0);
            }
            r.gravada[i] = 1;
        } catch (const ErroBanco& erro) {
            ++r.erros;
            if (falha) falha(rs, i, erro, tipo);
            // A negative maxErros means no limit. With maxErros 0, the first error makes erros 1
            // and stops the run, leaving the rows after it unflagged.
            if (maxErros >= 0 && r.erros > maxErros) {
                r.excedeu = true;
                return r;
            }
        }
    }
    return r;
}

namespace {
// With Descartadas, rows that were refused are reverted to their original values before the
// confirm. Otherwise only written rows are confirmed and the rest stay pending for another try.
void confirma(RecordSet& rs, const std::vector<char>& gravada, Recusadas recusadas = Recusadas::Pendentes) {
    if (recusadas == Recusadas::Descartadas)
        for (size_t i = 0; i < gravada.size(); ++i)
            if (!gravada[i]) rs.desfazLinha(i);
    rs.confirmaAlteracoes([&](size_t i) { return i < gravada.size() && gravada[i] != 0; });
}

} // namespace

int Gravador::grava(RecordSet& rs, int maxErros, const FalhaGravacao& falha, Recusadas recusadas) {
    if (!rs.temAlteracoes()) return 0;
    // With no limit, the run cannot be abandoned halfway, so no savepoint is needed.
    if (maxErros < 0) {
        Escrita r = escreve(rs, maxErros, falha);
        confirma(rs, r.gravada, recusadas);
        return r.erros;
    }
    // A limit that can be passed: what this call writes can be undone alone.
    Savepoint sp(t_);
    Escrita r = escreve(rs, maxErros, falha);
    if (r.excedeu) return r.erros; // the savepoint takes it back
    sp.libera();
    confirma(rs, r.gravada, recusadas);
    return r.erros;
}

int gravaAlteracoes(Transacao& t, RecordSet& rs, const std::string& tabela, int maxErros, const FalhaGravacao& falha) {
    if (!rs.temAlteracoes()) return 0;
    Gravador g(t, tabela);
    return g.grava(rs, maxErros, falha);
}

int gravaAlteracoes(Conexao& c, RecordSet& rs, const std::string& tabela, int maxErros, const FalhaGravacao& falha) {
    if (!rs.temAlteracoes()) return 0;
    Transacao t(c);
    Gravador::Escrita r;
    {
        // The scope destroys the Gravador and its prepared statements before the transaction
        // commits.
        Gravador g(t, tabela);
        r = g.escreve(rs, maxErros, falha);
    }
    if (r.excedeu) return r.erros; // rolled back: nothing written
    t.commit();
    confirma(rs, r.gravada);
    return r.erros;
}

} // namespace kimb::bd
