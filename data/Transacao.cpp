#include "Transacao.h"

#include "Conexao.h"
#include "FbInterno.h"

#include <ibase.h>

namespace kimb::bd {

using namespace Firebird;

Transacao::Transacao(Conexao& c) : con_(c) {
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_wait};
    fb::Status st;
    tra_ = c.anexo()->startTransaction(&st, sizeof tpb, tpb);
    st.verifica("Não foi possível iniciar a transação.");
}

Transacao::~Transacao() {
    if (!tra_) return;
    fb::Status st;
    tra_->rollback(&st); // releases the interface on success
    if (st.falhou()) {
        // The handle still has to go; a lost connection also ends its transaction.
        st.limpa();
        tra_->release();
    }
    tra_ = nullptr;
}

ITransaction* Transacao::ptr() const {
    if (!tra_) throw kimb::Erro("A transação já foi encerrada.");
    return tra_;
}

void Transacao::commit() {
    fb::Status st;
    ptr()->commit(&st);
    st.verifica();
    tra_ = nullptr; // commit released the interface
}

void Transacao::rollback() {
    fb::Status st;
    ptr()->rollback(&st);
    st.verifica();
    tra_ = nullptr;
}

void Transacao::executaSimples(const std::string& sql) {
    fb::Status st;
    con_.anexo()->execute(&st, ptr(), 0, sql.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
    st.verifica();
}

void Transacao::savepoint(const std::string& nome) { executaSimples("SAVEPOINT " + identificador(nome)); }
void Transacao::voltaAoSavepoint(const std::string& nome) { executaSimples("ROLLBACK TO SAVEPOINT " + identificador(nome)); }
void Transacao::liberaSavepoint(const std::string& nome) { executaSimples("RELEASE SAVEPOINT " + identificador(nome)); }

Savepoint::Savepoint(Transacao& t, std::string nome) : t_(t), nome_(std::move(nome)) { t_.savepoint(nome_); }

Savepoint::~Savepoint() {
    if (!ativo_ || !t_.ativa()) return;
    try {
        t_.voltaAoSavepoint(nome_);
    } catch (...) {
        // The transaction's own rollback undoes the work if this fails.
    }
}

void Savepoint::libera() {
    if (!ativo_) return;
    t_.liberaSavepoint(nome_);
    ativo_ = false;
}

void Savepoint::desfaz() { t_.voltaAoSavepoint(nome_); }

} // namespace kimb::bd
