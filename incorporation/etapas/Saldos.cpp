// The balances refreshed at the end of a run: the extra-budgetary balances
// evaluated by the database, and the credit, debit and balance of every bank
// or cash account recomputed from the account movements.
#include "common/Falhas.h"
#include "data/Comando.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/Incorpora.h"
#include "incorporation/Passos.h"
#include "incorporation/execucao/Valores.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kimb::incorp {

void ATUALIZA_SALDOS_EXTRA(Incorporacao& inc) {
    Etapa e(inc, "ATUALIZA_SALDOS_EXTRA");
    // Opening the view is what asks the database to evaluate the balances;
    // no row is read.
    bd::Comando& q = e.comando("SELECT * FROM SALDO_EXTRA");
    q.abre();
    q.fechaCursor();
    e.commit();
}

void ATUALIZA_SALDOS_CONTA(Incorporacao& inc) {
    Etapa e(inc, "ATUALIZA_SALDOS_CONTA");
    // The movements' totals of every account in one pass. Each movement is
    // taken to four decimals (a fixed-point amount) and summed exactly by the
    // engine; the totals are then cut to cents, half away from zero.
    struct Totais {
        Decimal debito{0, 2}, credito{0, 2};
    };
    // By account code without trailing blanks: the database compares codes
    // so, and groups "2006" and "2006 " together under either text.
    const auto semBrancos = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    std::unordered_map<std::string, Totais> porConta;
    {
        bd::Comando& q = e.comando("SELECT CONTA, SUM(CAST(DEBIT AS NUMERIC(18, 4))), SUM(CAST(CREDI AS NUMERIC(18, 4))) "
                                   "FROM ORDCAI GROUP BY CONTA");
        q.abre();
        while (q.proxima())
            porConta[semBrancos(q.texto(0))] = {arredondaValor(q.decimal(1)), arredondaValor(q.decimal(2))};
    }
    // Every account of the database, of all entities; one without movements
    // gets 0, 0 and 0.
    std::vector<std::string> contas;
    {
        bd::Comando& q = e.comando("SELECT CONTA FROM DESCON");
        q.abre();
        while (q.proxima()) contas.push_back(q.texto(0));
    }
    bd::Comando& atualiza = e.comando("UPDATE DESCON SET SALDOBANCO = CAST(SALDOBANCO AS NUMERIC(14, 2)), CREDI = ?, "
                                      "DEBIT = ?, SALDO = ? WHERE CONTA = ?");
    const Totais semMovimento;
    for (const std::string& conta : contas) {
        const auto it = porConta.find(semBrancos(conta));
        const Totais& t = it == porConta.end() ? semMovimento : it->second;
        const Decimal saldo = arredondaValor(t.credito - t.debito);
        atualiza.executa({Valor(t.credito), Valor(t.debito), Valor(saldo), Valor(conta)});
        falhas::pontoDeMorte("linha-ATUALIZA_SALDOS_CONTA");
    }
    e.commit();
}

} // namespace kimb::incorp
