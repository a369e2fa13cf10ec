#pragma once
// Fixture of the tests of the expense's execution (advances, liquidations,
// payments): the incorporation fixture plus commitments that an earlier step
// incorporated from source entity 7 into target entity 1:
//   501 (source 1) and 502 (source 2) on the budget allocation 10 (source 3);
//   503 (source 3) on the carried-over allocation 11 (account 321101, source 5);
// and 601 (source 9) with the same provenance but on an allocation of another
// target entity (2), which is not target entity 1's commitment.
#include "common/Falhas.h"
#include "data/Gatilhos.h"
#include "BaseIncorporacao.h"

#include <string>
#include <vector>

namespace kimb::teste {

class BaseExecucao : public BaseIncorporacao {
protected:
    void SetUp() override {
        BaseIncorporacao::SetUp();
        for (const char* s : {
                 "INSERT INTO DESDIS (FICHA, EMPRESA, EMPRESA_UG, FICHA_UG, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, "
                 "EXTRA, BALCO) VALUES (11, 1, 7, 5, '01', '01', '01', '001', '001', 'N', '321101')",
                 "INSERT INTO DESDIS (FICHA, EMPRESA, EMPRESA_UG, FICHA_UG, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, "
                 "EXTRA) VALUES (30, 2, 7, 3, '01', '01', '01', '001', '001', 'N')",
             })
            sql(s);
        struct Compromisso {
            int pkemp, pkempUg, ficha, fichaUg;
        };
        for (const Compromisso& c : {Compromisso{501, 1, 10, 3}, Compromisso{502, 2, 10, 3}, Compromisso{503, 3, 11, 5},
                                     Compromisso{601, 9, 30, 3}})
            sql("INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, FICHA, CODIF, VINGRUPO, VINCODIGO, VADEM, EMPRESA_UG, PKEMP_UG, "
                "FICHA_UG) VALUES (?, 1, 'OR', '2024-01-02', ?, 1, '001', '001', 100, 7, ?, ?)",
                {c.pkemp, c.ficha, c.pkempUg, c.fichaUg});
    }

    // A liquidation of the consolidated database (with the source's keys).
    void liquidacaoNaBase(int pkemp, int numsub, int pkempUg, double vapag = 0) {
        sql("INSERT INTO VIEWLIQ (PKEMP, NUMSUB, DATAE, VADEM, VAPAG, ANULA, EMPRESA_UG, PKEMP_UG) "
            "VALUES (?, ?, '2024-02-01', 0, ?, 0, 7, ?)",
            {pkemp, numsub, vapag, pkempUg});
    }

    void TearDown() override { falhas::desarma(); }

    int64_t linhasDe(const std::string& tabela, const std::string& condicao = "") {
        return n("SELECT COUNT(*) FROM " + tabela + (condicao.empty() ? "" : " WHERE " + condicao));
    }
    void gatilhosAtivos(const std::vector<std::string>& nomes) {
        for (const auto& g : nomes) EXPECT_TRUE(bd::gatilhoAtivo(dm->Conexao, g)) << g;
    }
};

} // namespace kimb::teste
