/*
 * Creates the extra-budgetary side of an account in one savepoint: chart accounts, a ledger row in
 * EXTRA, a unit under branch 99, an expense allocation and, except for accounts starting 3211, a
 * revenue code with its revenue allocation. Numbers are drawn from a range chosen by the account's
 * first four characters: 3236 and 3237 take 7000 to 7999, 3211 takes 8000 to 8999, and any other
 * 9000 to 10999. Budget allocations stay below 7000. exigeNaFaixa stops creation before a number
 * leaves its range.
 */
#include "FichaExtra.h"

#include "common/Erro.h"
#include "common/Texto.h"
#include "common/funcoes.h"
#include "data/Transacao.h"
#include "incorporation/execucao/Etapa.h"

#include <algorithm>
#include <utility>

namespace kimb::incorp {

namespace {

struct Faixa {
    int64_t de, ate; // lower bound included, upper excluded
};

Faixa faixaDe(const std::string& balco) {
    const std::string p4 = balco.substr(0, 4);
    if (p4 == "3237" || p4 == "3236") return {7000, 8000};
    if (p4 == "3211") return {8000, 9000};
    return {9000, 11000};
}

// The budget allocations lie below the extra-budgetary ranges.
constexpr int64_t kLimiteOrcamentario = 7000;

int64_t maiorFicha(Etapa& e, const std::string& balco, const char* tabelaSemConta) {
    if (balco.empty())
        return e.valor(std::string("SELECT MAX(FICHA) FROM ") + tabelaSemConta + " WHERE FICHA < 7000").comoInteiro();
    const Faixa f = faixaDe(balco);
    // The floor is the range start, so an empty range reports 7000 for a 3237 account and the next
    // allocation becomes 7001.
    int64_t maior = f.de;
    // Both allocation tables are searched together, so expense and revenue allocations of one
    // range never share a number.
    for (const char* tabela : {"DESDIS", "RECDIS"}) {
        const Valor v = e.valor(std::string("SELECT MAX(FICHA) FROM ") + tabela + " WHERE FICHA >= ? AND FICHA < ?",
                                {Valor(f.de), Valor(f.ate)});
        if (!v.nulo()) maior = std::max(maior, v.comoInteiro());
    }
    return maior;
}

// A new number must stay inside the account's range.
void exigeNaFaixa(int64_t numero, const std::string& balco, const char* oQue) {
    const Faixa f = balco.empty() ? Faixa{1, kLimiteOrcamentario} : faixaDe(balco);
    // Only the upper bound is checked, e.g. for 3211 the number 9000 throws naming the range 8000
    // to 8999.
    if (numero < f.ate) return;
    throw kimb::Erro(std::string("Não há ") + oQue + " livre para a conta extra-orçamentária " + win1252ParaUtf8(balco) +
                     ": a faixa de " + std::to_string(f.de) + " a " + std::to_string(f.ate - 1) + " está completa.");
}

bool soDigitos(const std::string& s) {
    // An empty string is not all digits.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Characters `pos` (from 0) on, at most `n`; empty past the end.
std::string trecho(const std::string& s, size_t pos, size_t n) { return pos >= s.size() ? std::string() : s.substr(pos, n); }

// A text cut to the width of its column.
Valor cabe(const std::string& s, size_t largura) { return Valor(s.substr(0, largura)); }

bool existe(Etapa& e, const std::string& sql, const std::vector<Valor>& params) {
    // The query must return a count; any positive value counts as present.
    return e.valor(sql, params).comoInteiro() > 0;
}

// Link codes of a new extra-budgetary row.
std::pair<Valor, Valor> codigosDeVinculo(Etapa& e) {
    // A client in state SP always gets 110/000; otherwise 001/001 when it exists, else the lowest
    // pair, else a pair of default Valor values.
    if (aparar(e.valor("SELECT EST FROM CADCLI").comoTexto()) == "SP") return {Valor("110"), Valor("000")};
    if (existe(e, "SELECT COUNT(*) FROM VINCODIGO WHERE VINGRUPO = '001' AND VINCODIGO = '001'", {}))
        return {Valor("001"), Valor("001")};
    RecordSet rs("vinculo");
    e.carrega(rs, "SELECT FIRST 1 VINGRUPO, VINCODIGO FROM VINCODIGO ORDER BY VINGRUPO, VINCODIGO");
    if (rs.vazio()) return {};
    return {rs.valor(0, 0), rs.valor(0, 1)};
}

// Fund group of a new extra-budgetary allocation.
Valor grupoDeFonte(Etapa& e) {
    // Group '01' is preferred; otherwise whichever row the database returns first.
    if (existe(e, "SELECT COUNT(*) FROM FONGRUPO WHERE FONGRUPO = '01'", {})) return Valor("01");
    return e.valor("SELECT FIRST 1 FONGRUPO FROM FONGRUPO");
}

} // namespace

int64_t MAX_FICHA_DES(Etapa& e, const std::string& BALCO) { return maiorFicha(e, BALCO, "DESDIS"); }

int64_t MAX_FICHA_REC(Etapa& e, const std::string& BALCO) { return maiorFicha(e, BALCO, "RECDIS"); }

int64_t MAX_FICHA_EXTRA(Etapa& e, const std::string& BALCO) {
    const Faixa f = faixaDe(BALCO);
    const Valor v = e.valor("SELECT MAX(EXTRA) FROM EXTRA WHERE EXTRA >= ? AND EXTRA < ?", {Valor(f.de), Valor(f.ate)});
    // Unlike the allocation numbers, this already returns the next free code: one past the highest
    // in range, or the range start when none.
    return !v.nulo() && v.comoInteiro() > 0 ? v.comoInteiro() + 1 : f.de;
}

std::string proximoCodigoReceita(const std::string& maior) {
    // With no earlier 9999 code, numbering starts at 9999.00.00.01.
    if (aparar(maior).empty()) return "9999.00.00.01";
    const size_t largura = maior.size();
    std::string digitos = peganumero(maior);
    // A code longer than 13 characters keeps only its first ten digits before counting on.
    if (largura > 13) digitos = digitos.substr(0, 10);
    if (!soDigitos(digitos) || digitos.size() > 18)
        throw kimb::Erro("O código de receita " + win1252ParaUtf8(maior) + " não é numérico; não há como numerar o seguinte.");
    const std::string d = std::to_string(std::stoll(digitos) + 1);
    std::string r = trecho(d, 0, 4) + "." + trecho(d, 4, 2) + "." + trecho(d, 6, 2) + "." + trecho(d, 8, 2);
    while (r.size() < largura) r += ".00";
    return r;
}

FichaExtraCriada CRIA_FICHA_EXTRA(Etapa& e, const std::string& EMPRESA, const std::string& BALCO, const std::string& NOME,
                                  const std::string& RPROC) {
    // Every write below happens under this savepoint, which is released only after the last insert
    // succeeds.
    bd::Savepoint sp(e.tra(), "CRIA_FICHA_EXTRA");
    // The first four characters choose the number range and whether a revenue side is created.
    const std::string p4 = BALCO.substr(0, 4);
    const Valor empresa(EMPRESA), balco(BALCO);
    FichaExtraCriada r;

    // Chart: the group account and the entity's own account.
    if (!existe(e, "SELECT COUNT(*) FROM CONPLA WHERE BALCO = ?", {Valor(p4 + "00")}))
        e.executa("INSERT INTO CONPLA (BALCO, TIP, D_C, TITCO) VALUES (?, '3', 'D', ?)",
                  {Valor(p4 + "00"), Valor(utf8ParaWin1252("GRUPO CRIADO POR INCORPORAÇÃO"))});
    // The entity's own account is updated when it exists and inserted otherwise, so the same name
    // can be called again without a duplicate row.
    if (existe(e, "SELECT COUNT(*) FROM CONPLA_KIMB WHERE BALCO = ? AND EMPRESA = ?", {balco, empresa}))
        e.executa("UPDATE CONPLA_KIMB SET TIP = '3', D_C = 'D', TITCO = ? WHERE BALCO = ? AND EMPRESA = ?",
                  {cabe(NOME, 50), balco, empresa});
    else
        e.executa("INSERT INTO CONPLA_KIMB (EMPRESA, BALCO, TIP, D_C, TITCO) VALUES (?, ?, '3', 'D', ?)",
                  {empresa, balco, cabe(NOME, 50)});

    // Ledger row: one past the next free code.
    r.extra = MAX_FICHA_EXTRA(e, BALCO) + 1;
    // MAX_FICHA_EXTRA already returns a free code and one more is added, e.g. with 7005 the
    // highest the new code is 7007, and 7001 in an empty range.
    exigeNaFaixa(r.extra, BALCO, "código");
    const auto [vingrupo, vincodigo] = codigosDeVinculo(e);
    e.executa("INSERT INTO EXTRA (EXTRA, EMPRESA, BALCO, VINGRUPO, VINCODIGO, CREDIT, DEBIT, SALDO_INICIAL, DESCRICAO) "
              "VALUES (?, ?, ?, ?, ?, 0, 0, 0, ?)",
              {Valor(r.extra), empresa, balco, vingrupo, vincodigo, cabe(NOME, 80)});

    // A new unit under the reserved branch "99", every call.
    if (!existe(e, "SELECT COUNT(*) FROM TABPODER WHERE PODER = '99'", {}))
        e.executa("INSERT INTO TABPODER (PODER, NOME) VALUES ('99', ?)", {Valor(utf8ParaWin1252("EXTRA-ORÇAMENTÁRIA"))});
    // Units under órgão 99 are left out of the search for the last code.
    const std::string ultimo = aparar(e.valor("SELECT MAX(CODLO) FROM TABUNIDADE WHERE PODER = '99' AND ORGAO <> '99'").comoTexto());
    r.codlo = "990000";
    if (!ultimo.empty()) {
        // One past the last code, e.g. 990003 gives 990004 (órgão 00, unidade 04); a code that is
        // not all digits, or that does not yield six digits starting with 99, stops creation.
        r.codlo = soDigitos(ultimo) && ultimo.size() <= 18 ? std::to_string(std::stoll(ultimo) + 1) : std::string();
        if (r.codlo.size() != 6 || r.codlo.compare(0, 2, "99") != 0)
            throw kimb::Erro("O código da última unidade extra-orçamentária (" + win1252ParaUtf8(ultimo) +
                             ") não permite numerar a seguinte.");
    }
    // Órgão and unidade are the third-fourth and fifth-sixth digits of the unit code.
    const Valor orgao(r.codlo.substr(2, 2)), unidade(r.codlo.substr(4, 2));
    if (!existe(e, "SELECT COUNT(*) FROM TABORGAO WHERE PODER = '99' AND ORGAO = ?", {orgao}))
        e.executa("INSERT INTO TABORGAO (PODER, ORGAO, NOME) VALUES ('99', ?, ?)",
                  {orgao, Valor(utf8ParaWin1252("EXTRA ORÇAMENTÁRIA"))});
    // The unit is inserted only when its code is absent, so an existing unit is reused without
    // renaming.
    if (!existe(e, "SELECT COUNT(*) FROM TABUNIDADE WHERE CODLO = ?", {Valor(r.codlo)}))
        e.executa("INSERT INTO TABUNIDADE (PODER, ORGAO, UNIDADE, NOME) VALUES ('99', ?, ?, ?)",
                  {orgao, unidade, cabe(NOME, 60)});

    // The expense allocation.
    r.ficha = MAX_FICHA_DES(e, BALCO) + 1;
    // The allocation number comes from the shared range of both tables, checked against the same
    // upper bound.
    exigeNaFaixa(r.ficha, BALCO, "número de ficha");
    const Valor fongrupo = grupoDeFonte(e);
    e.executa("INSERT INTO DESDIS (FICHA, BALCO, FICHA_EXTRA, VINGRUPO, VINCODIGO, FONGRUPO, EMPRESA, EXTRA, PODER, ORGAO, "
              "UNIDADE, RESTOS, RPROC) VALUES (?, ?, ?, ?, ?, ?, ?, 'S', '99', ?, ?, ?, ?)",
              {Valor(r.ficha), balco, Valor(r.extra), vingrupo, vincodigo, fongrupo, empresa, orgao, unidade,
               Valor(p4 == "3211" ? "S" : "N"), RPROC.empty() ? Valor() : Valor(RPROC)});

    // Deposits and withholdings are also received: a revenue code and allocation.
    if (p4 != "3211") {
        // The next revenue code follows the highest 9999 code other than 9999.00.00.00.
        r.codre = proximoCodigoReceita(
            e.valor("SELECT MAX(CODRE) FROM RECTAB WHERE CODRE LIKE '9999%' AND CODRE NOT LIKE '9999.00.00.00'").comoTexto());
        const Valor codre(r.codre);
        if (existe(e, "SELECT COUNT(*) FROM RECTAB WHERE CODRE = ?", {codre}))
            e.executa("UPDATE RECTAB SET NOMRE = ?, NIVEL = 7 WHERE CODRE = ?", {cabe(NOME, 60), codre});
        else
            e.executa("INSERT INTO RECTAB (CODRE, NOMRE, NIVEL) VALUES (?, ?, 7)", {codre, cabe(NOME, 60)});
        // Taken after the expense allocation is inserted, so it is at least one above it in the
        // same range.
        r.fichaReceita = MAX_FICHA_REC(e, BALCO) + 1;
        exigeNaFaixa(r.fichaReceita, BALCO, "número de ficha");
        e.executa("INSERT INTO RECDIS (FICHA, BALCO, FICHA_EXTRA, CODRE, VINGRUPO, VINCODIGO, FONGRUPO, EMPRESA, EXTRA) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'S')",
                  {Valor(r.fichaReceita), balco, Valor(r.extra), codre, vingrupo, vincodigo, fongrupo, empresa});
    }
    sp.libera();
    return r;
}

} // namespace kimb::incorp
