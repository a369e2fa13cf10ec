// Every column type through INSERT and SELECT, column descriptions, and the
// conversion of parameter values to the parameter's type.
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "data/Transacao.h"
#include "support/BaseTeste.h"

#include <gtest/gtest.h>
#include <ibase.h>

using namespace kimb;
using namespace kimb::bd;

namespace {

// SetUp runs before each test and opens c on the database that criaBaseScript returns for
// mini.sql.
class Tipos : public ::testing::Test {
protected:
    void SetUp() override {
        ParametrosConexao p;
        p.banco = teste::criaBaseScript("tipos", "mini.sql");
        c.abre(p);
    }
    Conexao c;
};

// Produces 100000 bytes of i*7 mod 256 (i = 37 gives 259 mod 256 = 3). Because 7 and 256 share no
// factor, each run of 256 bytes holds every byte value, including zero.
std::string binario() {
    std::string b;
    for (int i = 0; i < 100000; ++i) b.push_back(static_cast<char>(i * 7 % 256));
    return b;
}

} // namespace

// Inserts one row holding a value for each of the 18 columns, listed in the order of campos, and a
// second row that is null apart from ID and the required C_REQ. Reading the first row back must
// give equal values.
TEST_F(Tipos, IdaEVoltaDeCadaTipo) {
    const std::vector<Valor> cheia = {
        1, int64_t{-32768}, int64_t{2147483647}, int64_t{-9000000000000000000}, 1.0 / 3.0, 0.5,
        Decimal{-9999, 2}, Decimal{12345678, 4}, Decimal{123456789012345, 2}, Decimal{-999999999999999999, 2},
        std::string("ab"), std::string("Pre\xE7o \x80 \x93" "x\x94"), Data::deAMD(2015, 2, 28), Hora::deHMS(23, 59, 58, 999),
        DataHora{Data::deAMD(1999, 12, 31), Hora::deHMS(13, 14, 15, 678)}, std::string(70000, 'm') + "fim",
        binario(), std::string("REQ")};
    const std::string campos = "ID, C_SMALL, C_INT, C_BIG, C_DBL, C_FLT, C_N42, C_N94, C_N152, C_D182, C_CHAR, C_VC, "
                               "C_DATE, C_TIME, C_TS, C_MEMO, C_BIN, C_REQ";
    Transacao t(c);
    Comando ins(t, "INSERT INTO TIPOS (" + campos + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    ins.executa(cheia);
    // A default-constructed Valor is null, so only ID and C_REQ are then given values.
    std::vector<Valor> nula(cheia.size());
    nula[0] = 2;
    nula[17] = "R";
    ins.executa(nula);

    Comando sel(t, "SELECT " + campos + ", C_DOBRO FROM TIPOS WHERE ID = ?");
    sel.abreCom(1);
    ASSERT_TRUE(sel.proxima());
    for (size_t i = 0; i < cheia.size(); ++i) {
        Valor v = sel.valor(i);
        // Column 10 is C_CHAR, three characters wide, so "ab" comes back padded with a blank.
        if (i == 10) {
            EXPECT_EQ(v.texto(), "ab ") << "CHAR keeps its blanks";
        } else {
            EXPECT_TRUE(v == cheia[i]) << sel.colunas()[i].nome << ": " << v.comoTexto() << " != " << cheia[i].comoTexto();
        }
    }
    // Column 18 is C_DOBRO: 2147483647 * 2 = 4294967294, which is beyond the 32-bit range.
    EXPECT_EQ(sel.inteiro(18), 4294967294); // computed column: INTEGER * 2 is a BIGINT
    // The NUMERIC(15,2) value is returned as a Decimal that keeps scale 2, not a double.
    EXPECT_EQ(std::get<Decimal>(sel.valor(8).variante()).escala, 2);
    EXPECT_FALSE(sel.proxima());

    sel.abreCom(2);
    ASSERT_TRUE(sel.proxima());
    // Columns 1 to 16 are every column except ID (0) and C_REQ (17).
    for (size_t i = 1; i < 17; ++i) EXPECT_TRUE(sel.nulo(i)) << sel.colunas()[i].nome;
    EXPECT_TRUE(sel.valor(5).nulo());
    // Reading a null as text gives an empty string.
    EXPECT_EQ(sel.texto(5), "");
    t.commit();
}

// abreConsulta returns the table the select reads from, even when it is aliased as t. Each
// column's type, size, decimals and required flag come from the engine's description.
TEST_F(Tipos, DescricaoDasColunas) {
    RecordSet rs;
    std::string tabela = abreConsulta(c, rs, "SELECT t.ID, t.C_SMALL, t.C_BIG, t.C_DBL, t.C_N152, t.C_N94, t.C_CHAR, t.C_VC, "
                                             "t.C_DATE, t.C_TIME, t.C_TS, t.C_MEMO, t.C_BIN, t.C_REQ, t.C_INT AS APELIDO "
                                             "FROM TIPOS t ORDER BY ID");
    EXPECT_EQ(tabela, "TIPOS");
    struct Esperado { const char* nome; TipoCampo tipo; int tamanho; int decimais; bool requerido; };
    const Esperado esperado[] = {
        {"ID", TipoCampo::Inteiro, 0, 0, true},       {"C_SMALL", TipoCampo::SmallInt, 0, 0, false},
        {"C_BIG", TipoCampo::BigInt, 0, 0, false},    {"C_DBL", TipoCampo::Double, 0, 0, false},
        {"C_N152", TipoCampo::Decimal, 15, 2, false}, {"C_N94", TipoCampo::Decimal, 9, 4, false},
        {"C_CHAR", TipoCampo::TextoFixo, 3, 0, false}, {"C_VC", TipoCampo::Texto, 80, 0, false},
        {"C_DATE", TipoCampo::Data, 0, 0, false},     {"C_TIME", TipoCampo::Hora, 0, 0, false},
        {"C_TS", TipoCampo::DataHora, 0, 0, false},   {"C_MEMO", TipoCampo::Memo, 0, 0, false},
        {"C_BIN", TipoCampo::Blob, 0, 0, false},      {"C_REQ", TipoCampo::Texto, 10, 0, true},
        {"APELIDO", TipoCampo::Inteiro, 0, 0, false}};
    ASSERT_EQ(rs.quantidadeCampos(), std::size(esperado));
    for (size_t i = 0; i < std::size(esperado); ++i) {
        const Campo& f = rs.campos()[i];
        EXPECT_EQ(f.nome, esperado[i].nome);
        EXPECT_EQ(f.tipo, esperado[i].tipo) << f.nome;
        // A size of zero in the table means the size is not checked for that column.
        if (esperado[i].tamanho) {
            EXPECT_EQ(f.tamanho, esperado[i].tamanho) << f.nome;
        }
        EXPECT_EQ(f.decimais, esperado[i].decimais) << f.nome;
        EXPECT_EQ(f.requerido, esperado[i].requerido) << f.nome;
    }
    // The row is inserted by mini.sql itself. Its text holds a ";" and a "'", which the script
    // splitter had to leave inside the string.
    ASSERT_EQ(rs.linhas(), 1u); // the script's own row
    EXPECT_EQ(rs.valor(0, rs.campo("C_VC")).texto(), "texto com ; e ' aspas");
    // Rows loaded by the query start in the Original state.
    EXPECT_EQ(rs.estado(0), EstadoLinha::Original);
}

// Each case inserts one value under a new ID, from 100 up, and reads it back. Conversions include
// "1234.565" to 123457 at scale 2 (1234.57), Decimal 12.50 to INTEGER 13 and 2.6 to 3, each
// rounded half away from zero, "1,5" with a comma to 1.5, and Decimal{5,1} (0.5) to 5000 at scale
// 4.
TEST_F(Tipos, ParametrosConvertidosAoTipoDoParametro) {
    struct Caso { const char* coluna; Valor entrada; Valor esperado; };
    const Caso casos[] = {
        {"C_INT", "15", 15},
        {"C_INT", " -7 ", -7},
        {"C_INT", 2.6, 3},
        {"C_INT", Decimal{1250, 2}, 13},
        {"C_SMALL", "", Valor()},                     // blank text into a number is null
        {"C_BIG", "9000000000", int64_t{9000000000}},
        {"C_DBL", "1,5", 1.5},
        {"C_DBL", 7, 7.0},
        {"C_N152", "1234.565", Decimal{123457, 2}},     // rounded half away from zero
        {"C_N152", 10.1, Decimal{1010, 2}},
        {"C_N152", 3, Decimal{300, 2}},
        {"C_N94", Decimal{5, 1}, Decimal{5000, 4}},
        {"C_VC", 42, "42"},
        {"C_VC", Decimal{-5, 2}, "-0.05"},
        {"C_VC", Data::deAMD(2015, 3, 1), "2015-03-01"},
        {"C_CHAR", "abc   ", "abc"},                    // trailing blanks beyond the width are dropped
        {"C_DATE", "31.12.2015", Data::deAMD(2015, 12, 31)},
        {"C_DATE", "05/01/2015", Data::deAMD(2015, 1, 5)}, // day first
        {"C_DATE", "2015-01-05", Data::deAMD(2015, 1, 5)},
        {"C_DATE", DataHora{Data::deAMD(2016, 2, 29), Hora::deHMS(10, 0, 0)}, Data::deAMD(2016, 2, 29)},
        {"C_TS", "01.02.2015 10:11:12.345", DataHora{Data::deAMD(2015, 2, 1), Hora::deHMS(10, 11, 12, 345)}},
        {"C_TS", Data::deAMD(2015, 2, 1), DataHora{Data::deAMD(2015, 2, 1), Hora{}}},
        {"C_TIME", "08:30", Hora::deHMS(8, 30, 0)},
        {"C_MEMO", 12, "12"},
        {"C_MEMO", "", ""},
    };
    int id = 100;
    for (const auto& k : casos) {
        std::string col = k.coluna;
        c.executa("INSERT INTO TIPOS (ID, " + col + ") VALUES (?, ?)", {id, k.entrada});
        Valor v = c.valor("SELECT " + col + " FROM TIPOS WHERE ID = ?", {id});
        Valor esperado = k.esperado;
        if (col == "C_CHAR") esperado = "abc";
        EXPECT_TRUE(v == esperado) << col << " <- '" << k.entrada.comoTexto() << "': " << v.comoTexto() << " != " << esperado.comoTexto();
        ++id;
    }
}

// Values that cannot be parsed fail with isc_convert_error. Values that overflow the column fail
// with isc_arith_except: 3000000000 exceeds 2147483647, 40000 exceeds 32767, and 400 in
// NUMERIC(4,2) is stored as 40000. 81 characters exceed VARCHAR(80), "abcd" exceeds CHAR(3), and
// an integer is not read as a date.
TEST_F(Tipos, ValorQueNaoConverteNemCabeFalhaComoOMotor) {
    struct Caso { const char* coluna; Valor entrada; int64_t gds; };
    const Caso casos[] = {
        {"C_INT", "15a", isc_convert_error},
        {"C_INT", int64_t{3000000000}, isc_arith_except},
        {"C_SMALL", 40000, isc_arith_except},
        {"C_N42", 400, isc_arith_except},              // NUMERIC(4,2) is stored in a SMALLINT
        {"C_DATE", "12/31/2015", isc_convert_error},   // month first is not guessed
        {"C_DATE", "31.02.2015", isc_convert_error},
        {"C_DATE", 20150101, isc_convert_error},
        {"C_CHAR", "abcd", isc_arith_except},
        {"C_VC", std::string(81, 'x'), isc_arith_except},
        {"C_DBL", "um", isc_convert_error},
    };
    // Every case reuses ID 500. None may store a row, as the count of zero afterwards confirms.
    for (const auto& k : casos) {
        try {
            c.executa(std::string("INSERT INTO TIPOS (ID, ") + k.coluna + ") VALUES (?, ?)", {500, k.entrada});
            ADD_FAILURE() << k.coluna << " aceitou " << k.entrada.comoTexto();
        } catch (const ErroBanco& e) {
            EXPECT_EQ(e.gds(), k.gds) << k.coluna << ": " << e.what();
            // Besides the engine's code, each failure must also carry a nonzero SQL code.
            EXPECT_NE(e.sqlcode(), 0);
        }
    }
    EXPECT_EQ(c.valor("SELECT COUNT(*) FROM TIPOS WHERE ID = 500").comoInteiro(), 0);
    // Wrong number of parameters is a programming error, told plainly.
    EXPECT_THROW(c.executa("INSERT INTO TIPOS (ID) VALUES (?)", {}), kimb::Erro);
    // A parameter the engine only tests for null.
    EXPECT_EQ(c.valor("SELECT COUNT(*) FROM TIPOS WHERE ? IS NULL", {Valor()}).comoInteiro(), 1);
}
