/*
 * Attaches to a Firebird database through the master dispatcher, using a parameter block built by
 * montaDpb, and keeps that attachment until fecha, a reopen or a drop. The one-shot executa and
 * valor each run inside their own Transacao and commit it. Table metadata and decimal precisions
 * are read from the system tables once per table name. Those caches are emptied whenever the
 * attachment closes or is replaced. The free functions validate plain identifiers and upper-case
 * them so they match names as stored.
 */
#include "Conexao.h"

#include "Comando.h"
#include "FbInterno.h"
#include "Transacao.h"
#include "common/Texto.h"

#include <ibase.h>

namespace kimb::bd {

using namespace Firebird;

namespace {

// Empty user, password or role is left out. Dialect 3 and WIN1252 go into every block. On attach,
// Forced Writes is set only when the parameters say 0 or 1, and the `escritaForcada` argument is
// ignored. On creation the page size and default character set are added, and Forced Writes is
// added only to turn it off.
std::vector<unsigned char> montaDpb(const ParametrosConexao& p, bool criacao, bool escritaForcada) {
    fb::Status st;
    IXpbBuilder* b = fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    st.verifica();
    auto str = [&](unsigned char tag, const std::string& v) { b->insertString(&st, tag, v.c_str()); };
    if (!p.usuario.empty()) str(isc_dpb_user_name, p.usuario);
    if (!p.senha.empty()) str(isc_dpb_password, p.senha);
    if (!p.papel.empty()) str(isc_dpb_sql_role_name, p.papel);
    b->insertInt(&st, isc_dpb_sql_dialect, 3);
    str(isc_dpb_lc_ctype, "WIN1252");
    if (!criacao && p.escritaForcada >= 0) b->insertInt(&st, isc_dpb_force_write, p.escritaForcada);
    if (criacao) {
        b->insertInt(&st, isc_dpb_page_size, 8192);
        str(isc_dpb_set_db_charset, "WIN1252");
        if (!escritaForcada) b->insertInt(&st, isc_dpb_force_write, 0);
    }
    st.verifica();
    unsigned n = b->getBufferLength(&st);
    const unsigned char* d = b->getBuffer(&st);
    std::vector<unsigned char> r(d, d + n);
    // The bytes are copied before dispose because the buffer belongs to the builder.
    b->dispose();
    return r;
}

} // namespace

Conexao::~Conexao() { fecha(); }

IAttachment* Conexao::anexo() const {
    if (!anexo_) throw kimb::Erro("Não há conexão aberta com a base de dados.");
    return anexo_;
}

void Conexao::abre(const ParametrosConexao& p) {
    // Any current attachment is closed first, so a failed open leaves this connection closed
    // rather than still on the old database.
    fecha();
    auto dpb = montaDpb(p, false, true);
    fb::Status st;
    IProvider* prov = fb::mestre()->getDispatcher();
    IAttachment* a = prov->attachDatabase(&st, p.banco.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    prov->release();
    if (st.falhou()) {
        if (a) a->release();
        // Any handle returned alongside the error is released before the error is raised with this
        // message.
        st.verifica("Não foi possível abrir a base de dados " + win1252ParaUtf8(p.banco) + ".");
    }
    anexo_ = a;
    param_ = p;
    limpaCacheMetadados();
}

void Conexao::criaBanco(const ParametrosConexao& p, bool escritaForcada) {
    fecha();
    auto dpb = montaDpb(p, true, escritaForcada);
    fb::Status st;
    IProvider* prov = fb::mestre()->getDispatcher();
    IAttachment* a = prov->createDatabase(&st, p.banco.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    prov->release();
    if (st.falhou()) {
        if (a) a->release();
        st.verifica("Não foi possível criar a base de dados " + win1252ParaUtf8(p.banco) + ".");
    }
    anexo_ = a;
    param_ = p;
    limpaCacheMetadados();
}

void Conexao::apagaBanco() {
    fb::Status st;
    anexo()->dropDatabase(&st);
    st.verifica("Não foi possível apagar a base de dados " + win1252ParaUtf8(param_.banco) + ".");
    // If the drop fails, verifica throws first and the connection stays attached.
    anexo_ = nullptr; // released by a successful drop
}

void Conexao::fecha() noexcept {
    if (!anexo_) return;
    fb::Status st;
    anexo_->detach(&st); // releases the interface on success
    if (st.falhou()) {
        // Detach refused (lost connection...): the handle is released all the same.
        st.limpa();
        anexo_->release();
    }
    anexo_ = nullptr;
    metadados_.clear();
    precisoes_.clear();
}

int64_t Conexao::executa(const std::string& sql, const std::vector<Valor>& params) {
    Transacao t(*this);
    int64_t n;
    {
        // The Comando lives in an inner scope so the statement is freed before the commit.
        Comando c(t, sql);
        n = c.executa(params);
    }
    t.commit();
    return n;
}

Valor Conexao::valor(const std::string& sql, const std::vector<Valor>& params) {
    Transacao t(*this);
    Valor v;
    {
        Comando c(t, sql);
        c.abre(params);
        // With no row, or a statement with no columns, the result stays a null Valor.
        if (c.proxima() && c.quantidadeColunas() > 0) v = c.valor(0);
    }
    t.commit();
    return v;
}

// The name is compared exactly with RDB$RELATION_NAME, so unquoted names must arrive in upper
// case. A missing table throws before anything is cached, so the next call queries again.
const MetadadosTabela& Conexao::metadados(const std::string& tabela) {
    auto it = metadados_.find(tabela);
    if (it != metadados_.end()) return it->second;
    MetadadosTabela m;
    Transacao t(*this);
    {
        Comando c(t, "SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
                     "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                     "WHERE RF.RDB$RELATION_NAME = ? AND F.RDB$COMPUTED_BLR IS NULL "
                     "ORDER BY RF.RDB$FIELD_POSITION");
        c.abreCom(tabela);
        while (c.proxima()) m.colunas.push_back(c.texto(0));
    }
    if (m.colunas.empty())
        throw kimb::Erro("Tabela " + win1252ParaUtf8(tabela) + " não encontrada na base de dados.");
    {
        Comando c(t, "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS RC "
                     "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                     "WHERE RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND RC.RDB$RELATION_NAME = ? "
                     "ORDER BY S.RDB$FIELD_POSITION");
        c.abreCom(tabela);
        while (c.proxima()) m.chave.push_back(c.texto(0));
    }
    t.commit();
    return metadados_.emplace(tabela, std::move(m)).first->second;
}

// The first call loads every column with a positive precision in the table. For example, a
// NUMERIC(15,2) column gives 15, while a column that is not listed gives 0.
int Conexao::precisaoDecimal(const std::string& tabela, const std::string& campo) {
    auto it = precisoes_.find(tabela);
    if (it == precisoes_.end()) {
        std::unordered_map<std::string, int> m;
        Transacao t(*this);
        {
            Comando c(t, "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_PRECISION FROM RDB$RELATION_FIELDS RF "
                         "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                         "WHERE RF.RDB$RELATION_NAME = ? AND F.RDB$FIELD_PRECISION > 0");
            c.abreCom(tabela);
            while (c.proxima()) m.emplace(c.texto(0), static_cast<int>(c.inteiro(1)));
        }
        t.commit();
        it = precisoes_.emplace(tabela, std::move(m)).first;
    }
    auto p = it->second.find(campo);
    return p == it->second.end() ? 0 : p->second;
}

std::vector<std::string> chavePrimaria(Conexao& c, const std::string& tabela) {
    return c.metadados(tabela).chave;
}

bool identificadorValido(std::string_view nome) {
    // For example, "A1_$" passes, while "1A", "" and names with non-ASCII bytes fail. Quoted names
    // are never accepted.
    if (nome.empty() || nome.size() > 63) return false;
    auto letra = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
    if (!letra(nome[0])) return false;
    for (char ch : nome)
        if (!letra(ch) && !(ch >= '0' && ch <= '9') && ch != '_' && ch != '$') return false;
    return true;
}

std::string identificador(std::string_view nome) {
    if (!identificadorValido(nome))
        throw kimb::Erro("Nome inválido para objeto da base de dados: \"" + std::string(nome) + "\".");
    // Upper case matches how the engine stores unquoted names, which metadados relies on.
    return maiusculasAscii(nome);
}

} // namespace kimb::bd
