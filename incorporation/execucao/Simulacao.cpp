/*
 * Runs an incorporation as a dry run. The constructor records every user generator's value, opens
 * one transaction and hands it to the Incorporacao, which then routes its work through it. encerra
 * detaches that transaction and rolls it back. It then resets each generator that moved, either to
 * its recorded value or, for generators listed in kChaves, to the highest key in use if that is
 * higher. Failures per generator are gathered into one error. The destructor calls encerra and
 * swallows that error.
 */
#include "incorporation/execucao/Simulacao.h"

#include "common/Erro.h"
#include "data/Conexao.h"
#include "data/Gatilhos.h"
#include "data/Transacao.h"
#include "incorporation/Incorpora.h"

#include <algorithm>

namespace kimb::incorp {

namespace {

// The key each generator numbers: after a dry run a generator never goes
// below a key in use.
struct ChaveGerador {
    // Pairs a generator with the table and column whose MAX bounds it on reset. Generators not
    // listed go back to their recorded value only.
    const char* gerador;
    const char* tabela;
    const char* coluna;
};
const ChaveGerador kChaves[] = {
    {"GEN_DESPES", "DESPES", "PKEMP"},         {"GEN_ORDPAG", "ORDPAG", "ORDPG"},
    {"GEN_CHEQORD", "CHEQORD", "CHEQORD"},     {"GEN_ORDCRE", "ORDCRE", "ORDCRE"},
    {"GEN_DESALD", "DESALD", "NLANC"},         {"GEN_RESERVA", "RESERVA", "RESERVA"},
    {"GEN_TRANSFERENCIA", "TRANSFERENCIA", "NTRANSF"}, {"GEN_CONDIA_TCE", "CONDIA_TCE", "SEQUENCIA"},
    {"GEN_RATEIO_PAGAMENTO", "RATEIO_PAGAMENTO", "ID"},
};

} // namespace

Simulacao::Simulacao(Incorporacao& inc) : inc_(inc) {
    bd::Conexao& c = inc_.conexao();
    {
        // The list is read in a short transaction of its own, committed before the dry-run
        // transaction is opened.
        bd::Transacao t(c, bd::ModoTransacao::LeituraInstantanea);
        // Returns a single comma-joined text of generator names, with system generators excluded.
        const Valor lista = t.valor("SELECT LIST(TRIM(RDB$GENERATOR_NAME), ',') FROM RDB$GENERATORS "
                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
        t.commit();
        std::string l = lista.nulo() ? std::string() : lista.comoTexto();
        size_t i = 0;
        // Splits the list on commas and skips empty pieces, e.g. "A,,B" gives A and B. A null list
        // gives no generators.
        while (i < l.size()) {
            size_t f = l.find(',', i);
            if (f == std::string::npos) f = l.size();
            if (f > i) geradores_.push_back({l.substr(i, f - i), 0});
            i = f + 1;
        }
    }
    // These recorded values are what encerra compares against and restores.
    for (Gerador& g : geradores_) g.valor = bd::valorGerador(c, g.nome);
    t_ = std::make_unique<bd::Transacao>(c);
    // From here on, the Incorporacao routes its reads and steps through t_ until encerra clears
    // it.
    inc_.defineSimulacao(t_.get());
}

Simulacao::~Simulacao() {
    // encerra's error names the generators that failed, but a destructor cannot throw it, so it is
    // dropped here.
    try {
        encerra();
    } catch (...) {
        // encerra() said which generator; a destructor cannot.
    }
}

void Simulacao::encerra() {
    // A second call finds t_ already reset and returns, so the destructor after an explicit
    // encerra does nothing.
    if (!t_) return;
    // The run is detached before the rollback, so no further work joins the transaction being
    // ended.
    inc_.defineSimulacao(nullptr);
    try {
        t_->rollback();
    } catch (...) {
        // The engine rolls an abandoned transaction back itself.
    }
    t_.reset();
    bd::Conexao& c = inc_.conexao();
    std::string falhas;
    for (const Gerador& g : geradores_) {
        try {
            // An unchanged generator is not touched.
            if (bd::valorGerador(c, g.nome) == g.valor) continue;
            int64_t alvo = g.valor;
            for (const ChaveGerador& k : kChaves)
                if (g.nome == k.gerador) {
                    const Valor maior = c.valor(std::string("SELECT MAX(") + bd::identificador(k.coluna) + ") FROM " +
                                                bd::identificador(k.tabela));
                    // Example: recorded 100 and another station has since written key 105, so alvo
                    // becomes 105. A MAX of 98 keeps 100, and an empty table (null MAX) keeps the
                    // recorded value.
                    if (!maior.nulo()) alvo = std::max(alvo, maior.comoInteiro());
                }
            bd::defineGerador(c, g.nome, alvo);
        } catch (const std::exception& e) {
            falhas += "\n" + g.nome + ": " + e.what();
        }
    }
    // Throws one error that lists every failed generator, each on its own line.
    if (!falhas.empty()) throw Erro("Geradores que a simulação não pôde recolocar:" + falhas);
}

} // namespace kimb::incorp
