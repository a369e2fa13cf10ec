#pragma once
// Fixture of the incorporation steps' tests: a fresh consolidated database
// (target entity 1) with a small budget, an exchange packet of source entity 7
// filled in code, and the engine with the first quarter of 2024 as period.
#include "common/Falhas.h"
#include "dm/BaseDados.h"
#include "data/Conexao.h"
#include "exchange/Pacote.h"
#include "incorporation/Incorpora.h"
#include "incorporation/execucao/Traducoes.h"
#include "BaseTeste.h"
#include "InteracaoTeste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kimb::teste {

// Counters of a summary row: read, incorporated, rejected, and the total as shown.
struct Contagem {
    int64_t reg = -1, inc = -1, rej = -1;
    std::string total;
    bool operator==(const Contagem&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const Contagem& c) {
    return o << c.reg << "/" << c.inc << "/" << c.rej << " " << c.total;
}

// The lines of summary row `titulo` among the lines of a summary.
inline std::vector<std::string> linhaDoResumo(const std::vector<std::string>& l, const std::string& titulo) {
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i].find("  " + titulo + "  ") != std::string::npos)
            return std::vector<std::string>(l.begin() + static_cast<long>(i), l.begin() + static_cast<long>(std::min(i + 5, l.size())));
    return {};
}
// The counters of summary row `titulo` (all -1 when the summary lacks it).
inline Contagem contagemNoResumo(const std::vector<std::string>& linhas, const std::string& titulo) {
    const auto l = linhaDoResumo(linhas, titulo);
    if (l.size() < 5) return {};
    auto depois = [](const std::string& s) { return std::stoll(s.substr(s.find(':') + 1)); };
    return {depois(l[1]), depois(l[2]), depois(l[3]), l[4].substr(l[4].find(':') + 2)};
}

class BaseIncorporacao : public ::testing::Test {
protected:
    InteracaoTeste ui;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<incorp::Incorporacao> inc;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string nome = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : nome)
            if (c == '/') c = '_';
        dm = std::make_unique<TDM>(ui, false);
        dm->conectaEm(criaBaseTeste(nome));
        inc = std::make_unique<incorp::Incorporacao>(*dm, ui);
        inc->ctx.EMPRESA = "1";
        inc->ctx.EMPRESA_UG = "7";
        inc->ctx.MEXER = 2024;
        inc->ctx.DATAINICIAL = Data::deAMD(2024, 1, 1);
        inc->ctx.DATAFINAL = Data::deAMD(2024, 3, 31);
        inc->ctx.INCORPORA_RESTOS = true;
        // Classification, a supplier known by its source code, a revenue
        // code, a bank account, and the target's allocations: 10 and 20 are
        // matched to the source's 3 and 4.
        for (const char* s : {
                 "INSERT INTO TABPODER (PODER, NOME) VALUES ('01', 'EXECUTIVO')",
                 "INSERT INTO TABORGAO (PODER, ORGAO, NOME) VALUES ('01', '01', 'GABINETE')",
                 "INSERT INTO TABUNIDADE (PODER, ORGAO, UNIDADE, NOME) VALUES ('01', '01', '01', 'GABINETE')",
                 "INSERT INTO VINGRUPO (VINGRUPO, VINGRUPONOME) VALUES ('001', 'GERAL')",
                 "INSERT INTO VINCODIGO (VINGRUPO, VINCODIGO, VINCODIGONOME) VALUES ('001', '001', 'GERAL')",
                 "INSERT INTO FONGRUPO (FONGRUPO, FONGRUPODESC) VALUES ('01', 'TESOURO')",
                 "INSERT INTO DESFOR (CODIF, NOME, CODIF_UG) VALUES (1, 'FORNECEDOR UM', 51)",
                 "INSERT INTO DESFOR (CODIF, NOME) VALUES (2, 'FORNECEDOR DOIS')",
                 "INSERT INTO RECTAB (CODRE, NOMRE, NIVEL) VALUES ('1.1.1', 'IMPOSTOS', 7)",
                 "INSERT INTO DESCON (BANCO, CONTA, BALCO, VINGRUPO, VINCODIGO) VALUES ('001', '1111', '111101', '001', '001')",
                 "INSERT INTO DESDIS (FICHA, EMPRESA, EMPRESA_UG, FICHA_UG, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, "
                 "FONGRUPO, EXTRA, DOTAC) VALUES (10, 1, 7, 3, '01', '01', '01', '001', '001', '01', 'N', 1000)",
                 "INSERT INTO RECDIS (FICHA, EMPRESA, EMPRESA_UG, FICHA_UG, CODRE, VINGRUPO, VINCODIGO, EXTRA) "
                 "VALUES (20, 1, 7, 4, '1.1.1', '001', '001', 'N')",
             })
            sql(s);
    }

    void TearDown() override { falhas::desarma(); }

    void sql(const std::string& s, const std::vector<Valor>& p = {}) { dm->Conexao.executa(s, p); }
    Valor valor(const std::string& s, const std::vector<Valor>& p = {}) { return dm->Conexao.valor(s, p); }
    int64_t n(const std::string& s, const std::vector<Valor>& p = {}) { return valor(s, p).comoInteiro(); }

    RecordSet& arquivo(const char* tabela) { return dm->cdsPrincipalAux.tabela(tabela); }
    // A row of a file table, by field names.
    size_t linha(const char* tabela, const std::vector<std::pair<std::string_view, Valor>>& v) {
        return incorp::acrescentaLinha(arquivo(tabela), v);
    }
    static Valor dia(int a, int m, int d) { return Valor(DataHora{Data::deAMD(a, m, d), Hora{}}); }

    // The lines of the run's summary from `titulo` on (the summary row).
    std::vector<std::string> linhaDoResumo(const std::string& titulo) const { return teste::linhaDoResumo(inc->resumo.linhas(), titulo); }
    // The counters of the summary row `titulo`.
    Contagem contagem(const std::string& titulo) const { return contagemNoResumo(inc->resumo.linhas(), titulo); }
};

} // namespace kimb::teste
