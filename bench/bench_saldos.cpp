// The balance refresh of every bank account: 2 000 accounts, 200 000
// movements. The step's way (movements grouped once, one prepared update per
// account) beside one UPDATE with subqueries and beside one aggregate query
// per account. Prints "name: value" lines.
#include "common/Interacao.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Transacao.h"
#include "data/Valor.h"
#include "dm/BaseDados.h"
#include "incorporation/Incorpora.h"
#include "incorporation/Passos.h"
#include "tests/support/BaseTeste.h"

#include <chrono>
#include <cstdio>
#include <string>

using namespace kimb;

namespace {

using Relogio = std::chrono::steady_clock;
// Elapsed time since `ini` in milliseconds, kept fractional so that the "%.0f" in the printf is
// the only rounding.
double ms(Relogio::time_point ini) { return std::chrono::duration<double, std::milli>(Relogio::now() - ini).count(); }

// Discards status, progress and messages and answers No to every question, so the measured step
// writes nothing out.
class Silenciosa : public Interacao {
public:
    void status(const std::string&) override {}
    void progresso(long, long, int) override {}
    void mensagem(TipoMensagem, const std::string&, const std::string&) override {}
    bool pergunta(const std::string&, const std::string&) override { return false; }
};

} // namespace

int main() {
    const int contas = 2000, movimentos = 200000;
    Silenciosa io;
    TDM dm(io, false);
    dm.conectaEm(teste::criaBaseTeste("bench_saldos"));
    {
        bd::Transacao t(dm.Conexao);
        bd::Comando c(t, "INSERT INTO DESCON (BANCO, CONTA, BALCO, VINGRUPO, VINCODIGO, EMPRESA, SALDOBANCO) "
                         "VALUES ('001', ?, '111101', '001', '001', ?, 10.456)");
        // Account numbers run from "10000" to "11999", and EMPRESA cycles through 1 to 5.
        // SALDOBANCO has a third decimal place, which the CAST to NUMERIC(14, 2) in the single
        // UPDATE rounds away.
        for (int i = 0; i < contas; ++i) c.executa({Valor(std::to_string(10000 + i)), Valor(1 + i % 5)});
        // Movements go to account 10000 + i % 1800, so accounts "11800" to "11999" get none and
        // each other account gets about 111. Debits cycle through (i % 97) * 1.25 and credits
        // through (i % 89) * 2.05.
        bd::Comando m(t, "INSERT INTO ORDCAI (REG, CONTA, DTLAN, DEBIT, CREDI) VALUES (?, ?, CURRENT_TIMESTAMP, ?, ?)");
        // A tenth of the accounts without movements.
        for (int i = 0; i < movimentos; ++i)
            m.executa({Valor(i + 1), Valor(std::to_string(10000 + i % (contas - contas / 10))), Valor((i % 97) * 1.25),
                       Valor((i % 89) * 2.05)});
        // The seeded rows are committed before the clock starts, so the inserts are not part of
        // any timing.
        t.commit();
    }
    incorp::Incorporacao inc(dm, io);
    auto ini = Relogio::now();
    incorp::ATUALIZA_SALDOS_CONTA(inc);
    std::printf("saldos_agrupado_ms_2k_contas_200k_mov: %.0f\n", ms(ini));

    ini = Relogio::now();
    {
        bd::Transacao t(dm.Conexao);
        // Each account's sums come from three correlated subqueries over ORDCAI. SUM over no rows
        // is NULL, so COALESCE gives 0 to the 200 accounts without movements.
        bd::Comando(t, "UPDATE DESCON D SET SALDOBANCO = CAST(SALDOBANCO AS NUMERIC(14, 2)), "
                       "CREDI = COALESCE((SELECT CAST(SUM(CAST(O.CREDI AS NUMERIC(18, 4))) AS NUMERIC(18, 2)) FROM ORDCAI O WHERE O.CONTA = D.CONTA), 0), "
                       "DEBIT = COALESCE((SELECT CAST(SUM(CAST(O.DEBIT AS NUMERIC(18, 4))) AS NUMERIC(18, 2)) FROM ORDCAI O WHERE O.CONTA = D.CONTA), 0), "
                       "SALDO = COALESCE((SELECT CAST(SUM(CAST(O.CREDI AS NUMERIC(18, 4))) AS NUMERIC(18, 2)) - "
                       "CAST(SUM(CAST(O.DEBIT AS NUMERIC(18, 4))) AS NUMERIC(18, 2)) FROM ORDCAI O WHERE O.CONTA = D.CONTA), 0)")
            .executa();
        t.commit();
    }
    std::printf("saldos_um_update_subconsultas_ms_2k_contas_200k_mov: %.0f\n", ms(ini));

    ini = Relogio::now();
    {
        bd::Transacao t(dm.Conexao);
        // All account numbers are gathered before the loop, so no cursor over DESCON stays open
        // while `upd` changes DESCON.
        bd::Comando contasQ(t, "SELECT CONTA FROM DESCON");
        bd::Comando soma(t, "SELECT SUM(DEBIT), SUM(CREDI) FROM ORDCAI WHERE CONTA = ?");
        bd::Comando upd(t, "UPDATE DESCON SET CREDI = ?, DEBIT = ?, SALDO = ? WHERE CONTA = ?");
        std::vector<std::string> lista;
        contasQ.abre();
        while (contasQ.proxima()) lista.push_back(contasQ.texto(0));
        for (const auto& c : lista) {
            soma.abre({Valor(c)});
            soma.proxima();
            // `d` is the debit sum and `k` the credit sum. SALDO is credits minus debits, as in
            // the single UPDATE.
            const Decimal d = soma.decimal(0), k = soma.decimal(1);
            // The cursor is closed so that `soma` can be opened again for the next account.
            soma.fechaCursor();
            // The parameters follow the statement's order: CREDI, DEBIT, SALDO, CONTA.
            upd.executa({Valor(k), Valor(d), Valor(k - d), Valor(c)});
        }
        t.commit();
    }
    std::printf("saldos_consulta_por_conta_ms_2k_contas_200k_mov: %.0f\n", ms(ini));
    return 0;
}
