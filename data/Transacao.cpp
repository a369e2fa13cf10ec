/*
 * Starts, ends and tracks Firebird transactions for a Conexao. The constructor builds a
 * transaction parameter block from the mode and lock-wait setting and raises the connection's
 * count of open transactions. commit, rollback and the destructor all end through encerrada, which
 * clears the handle, drops pending pre-commit work and lowers that count. Savepoint wraps the
 * three savepoint statements run through executaSimples.
 */
#include "Transacao.h"

#include "Comando.h"
#include "Conexao.h"
#include "FbInterno.h"

#include <ibase.h>

#include <atomic>

namespace kimb::bd {

using namespace Firebird;

namespace {
// Process-wide atomic counters, so transaction ids and made-up savepoint names stay distinct
// across threads.
std::atomic<uint64_t> ultimaTransacao{0};
std::atomic<uint64_t> ultimoSavepoint{0};
} // namespace

uint64_t Transacao::novoId() { return ++ultimaTransacao; }

Transacao::Transacao(Conexao& c, ModoTransacao modo, int esperaTrava) : con_(c) {
    // The largest block built is eleven bytes: version, up to three mode tags, a wait tag, and the
    // timeout tag with its length and four value bytes.
    unsigned char tpb[16];
    size_t n = 0;
    tpb[n++] = isc_tpb_version3;
    if (modo == ModoTransacao::LeituraInstantanea) {
        tpb[n++] = isc_tpb_read;
        tpb[n++] = isc_tpb_concurrency;
    } else {
        tpb[n++] = isc_tpb_write;
        tpb[n++] = isc_tpb_read_committed;
        tpb[n++] = isc_tpb_rec_version;
    }
    // Taken only for a write transaction with no explicit wait and a connection limit of zero or
    // more: a limit of 0 gives nowait, any positive limit a one-second timeout. Otherwise a
    // negative value falls through to a wait with no timeout.
    if (esperaTrava < 0 && modo == ModoTransacao::Escrita && c.esperaTrava() >= 0) {
        // The connection's limit, kept a second at a time by the statements.
        limiteEspera_ = c.esperaTrava();
        esperaTrava = limiteEspera_ > 0 ? 1 : 0;
    }
    if (esperaTrava == 0) {
        tpb[n++] = isc_tpb_nowait;
    } else {
        tpb[n++] = isc_tpb_wait;
    }
    if (esperaTrava > 0) {
        const auto segundos = static_cast<uint32_t>(esperaTrava);
        tpb[n++] = isc_tpb_lock_timeout;
        tpb[n++] = 4;
        // The seconds go lowest byte first: 5 gives the bytes 5, 0, 0, 0.
        for (int k = 0; k < 4; ++k) tpb[n++] = static_cast<unsigned char>(segundos >> (8 * k));
    }
    fb::Status st;
    tra_ = c.anexo()->startTransaction(&st, static_cast<unsigned>(n), tpb);
    st.verifica("Não foi possível iniciar a transação.");
    // Counted only after the start succeeded; a failed start throws before here, and no destructor
    // runs for a constructor that threw.
    ++con_.transacoesAbertas_;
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
    encerrada();
}

void Transacao::encerrada() {
    tra_ = nullptr;
    // Work registered with aoConfirmar is dropped unrun when the transaction ends by rollback or
    // destruction.
    antes_.clear();
    --con_.transacoesAbertas_;
}

ITransaction* Transacao::ptr() const {
    if (!tra_) throw kimb::Erro("A transação já foi encerrada.");
    return tra_;
}

size_t Transacao::aoConfirmar(std::function<void()> antes) {
    antes_.push_back({proximoAntes_, std::move(antes)});
    // Numbers start at 1 and grow per transaction, so they stay distinct even after removals.
    return proximoAntes_++;
}

// An unknown or already removed number is ignored.
void Transacao::retiraAoConfirmar(size_t numero) {
    for (auto it = antes_.begin(); it != antes_.end(); ++it)
        if (it->numero == numero) {
            antes_.erase(it);
            return;
        }
}

void Transacao::commit() {
    ptr();
    try {
        while (!antes_.empty()) {
            // Each entry is taken off before it runs, so one that throws is not run again, and
            // entries that a callback registers are picked up by the same loop.
            std::function<void()> f = std::move(antes_.back().f);
            antes_.pop_back();
            f();
        }
    } catch (...) {
        // What the guards had to put back is not back: nothing of the unit of
        // work may be committed.
        fb::Status st;
        tra_->rollback(&st);
        if (st.falhou()) tra_->release();
        encerrada();
        throw;
    }
    fb::Status st;
    tra_->commit(&st);
    // When the engine refuses the commit, verifica throws before encerrada, so tra_ stays set and
    // the destructor tries a rollback.
    st.verifica();
    encerrada(); // commit released the interface
}

void Transacao::rollback() {
    fb::Status st;
    ptr()->rollback(&st);
    st.verifica();
    encerrada();
}

int64_t Transacao::executa(const std::string& sql, const std::vector<Valor>& params) {
    Comando c(*this, sql);
    return c.executa(params);
}

Valor Transacao::valor(const std::string& sql, const std::vector<Valor>& params) {
    Comando c(*this, sql);
    c.abre(params);
    // A row with no columns also gives a null Valor.
    return c.proxima() && c.quantidadeColunas() > 0 ? c.valor(0) : Valor();
}

void Transacao::executaSimples(const std::string& sql) {
    fb::Status st;
    // Runs without a prepared statement, in SQL dialect 3, with no parameters or results.
    con_.anexo()->execute(&st, ptr(), 0, sql.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
    st.verifica();
}

void Transacao::savepoint(const std::string& nome) { executaSimples("SAVEPOINT " + identificador(nome)); }
void Transacao::voltaAoSavepoint(const std::string& nome) { executaSimples("ROLLBACK TO SAVEPOINT " + identificador(nome)); }
void Transacao::liberaSavepoint(const std::string& nome) { executaSimples("RELEASE SAVEPOINT " + identificador(nome)); }

Savepoint::Savepoint(Transacao& t, std::string nome) : t_(t), nome_(std::move(nome)) {
    // Made-up names come from the process-wide counter: KIMB_SP_1, KIMB_SP_2 and so on.
    if (nome_.empty()) nome_ = "KIMB_SP_" + std::to_string(++ultimoSavepoint);
    t_.savepoint(nome_);
}

Savepoint::~Savepoint() {
    // Nothing to undo once released or after the transaction has ended.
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

// ativo_ stays true, so the destructor rolls back to the same savepoint again.
void Savepoint::desfaz() { t_.voltaAoSavepoint(nome_); }

} // namespace kimb::bd
