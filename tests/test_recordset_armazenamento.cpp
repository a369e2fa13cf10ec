// Row storage of the record set: packed rows read back exactly, values of
// another kind than the field's, edits and their original values, copies,
// and the room the rows take.
#include "data/RecordSet.h"

#include "common/Erro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

using namespace kimb;

namespace {

// Same kind and same value (doubles by their bits, so that -0.0 and NaN count).
void esperaIgual(const Valor& lido, const Valor& dado, const std::string& onde) {
    ASSERT_EQ(lido.variante().index(), dado.variante().index()) << onde;
    if (dado.ehDouble()) {
        double a = std::get<double>(lido.variante()), b = std::get<double>(dado.variante());
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << onde;
    } else if (dado.ehDecimal()) {
        EXPECT_EQ(std::get<Decimal>(lido.variante()).valor, std::get<Decimal>(dado.variante()).valor) << onde;
        EXPECT_EQ(std::get<Decimal>(lido.variante()).escala, std::get<Decimal>(dado.variante()).escala) << onde;
    } else {
        EXPECT_TRUE(lido == dado) << onde;
    }
}

struct Caso {
    Campo campo;
    std::vector<Valor> valores;
};

// Every field type with the values at its edges; 71 fields in all, so that
// the null bitmap takes two words.
std::vector<Caso> casos() {
    const int64_t mi = std::numeric_limits<int64_t>::min(), ma = std::numeric_limits<int64_t>::max();
    std::vector<Caso> c = {
        {{"TXT", TipoCampo::Texto, 300}, {"", "a", std::string("\0\x01\xff<&>", 6), std::string(300, 'x'), "A\xE7\xFA" "car"}},
        {{"FIXO", TipoCampo::TextoFixo, 2}, {"OR", "  ", ""}},
        {{"MEMO", TipoCampo::Memo}, {std::string(70000, 'm'), ""}},
        {{"BIN", TipoCampo::Blob}, {std::string("\0\0\0", 3), std::string(1, '\xff')}},
        {{"PEQ", TipoCampo::SmallInt}, {int64_t{-32768}, int64_t{32767}, 0}},
        {{"INT", TipoCampo::Inteiro}, {-1, 2147483647, int64_t{-2147483647 - 1}}},
        {{"GRANDE", TipoCampo::BigInt}, {mi, ma, int64_t{0}}},
        {{"DBL", TipoCampo::Double}, {0.1 + 0.2, -0.0, 5e-324, std::numeric_limits<double>::infinity(), std::nan("")}},
        {{"DEC", TipoCampo::Decimal, 15, 2}, {Decimal{-12345, 2}, Decimal{mi, 2}, Decimal{ma, 2}, Decimal{0, 2}}},
        {{"DIA", TipoCampo::Data}, {Data{-678575}, Data::deAMD(2015, 1, 31), Data{0}, Data{2973483}}},
        {{"HORA", TipoCampo::Hora}, {Hora{0}, Hora::deHMS(23, 59, 59, 999), Hora{863999999}}},
        {{"MOMENTO", TipoCampo::DataHora}, {DataHora{Data{-1}, Hora{863999999}}, DataHora{Data::deAMD(1900, 3, 1), Hora{}}}},
    };
    for (int i = 0; c.size() < 71; ++i) c.push_back({{"EXTRA" + std::to_string(i), TipoCampo::Inteiro}, {i, nullptr}});
    return c;
}

RecordSet conjunto(const std::vector<Caso>& cs) {
    std::vector<Campo> campos;
    for (const auto& c : cs) campos.push_back(c.campo);
    RecordSet rs("cdsTeste");
    rs.defineCampos(campos);
    return rs;
}

// Row r takes value r of each field's list (null past its end, and every
// third row leaves field (r % fields) null).
std::vector<Valor> linha(const std::vector<Caso>& cs, size_t r) {
    std::vector<Valor> v(cs.size());
    for (size_t f = 0; f < cs.size(); ++f)
        if (r < cs[f].valores.size() && !(r % 3 == 0 && f == r % cs.size())) v[f] = cs[f].valores[r];
    return v;
}

void confere(const RecordSet& rs, const std::vector<Caso>& cs, size_t linhas) {
    for (size_t r = 0; r < linhas; ++r) {
        auto esperado = linha(cs, r);
        for (size_t f = 0; f < cs.size(); ++f)
            esperaIgual(rs.valor(r, static_cast<int>(f)), esperado[f], "linha " + std::to_string(r) + " campo " + cs[f].campo.nome);
    }
}

} // namespace

TEST(RecordSetArmazenamento, ValoresDeTodosOsTiposVoltamComoEntraram) {
    auto cs = casos();
    RecordSet rs = conjunto(cs);
    const size_t n = 6;
    for (size_t r = 0; r < n; ++r) rs.acrescentaOriginal(linha(cs, r));
    ASSERT_EQ(rs.linhas(), n);
    confere(rs, cs, n);
    for (size_t r = 0; r < n; ++r) EXPECT_EQ(rs.estado(r), EstadoLinha::Original);

    // A copy reads the same and grows apart from the source.
    RecordSet copia = rs;
    copia.acrescentaOriginal(linha(cs, 0));
    copia.define(1, 0, "mudou");
    confere(rs, cs, n);
    EXPECT_EQ(copia.valor(1, 0).texto(), "mudou");
    esperaIgual(copia.valor(n, 6), linha(cs, 0)[6], "linha copiada");
    EXPECT_EQ(rs.linhasArmazenadas(), n);
}

TEST(RecordSetArmazenamento, ValorDeOutroTipoQueOCampoVoltaIntacto) {
    RecordSet rs;
    rs.defineCampos({{"TXT", TipoCampo::Texto, 10}, {"NUM", TipoCampo::Inteiro}, {"DEC", TipoCampo::Decimal, 15, 2},
                     {"DIA", TipoCampo::Data}});
    const std::vector<std::vector<Valor>> linhas = {
        {1, "12", Decimal{125, 3}, DataHora{Data{5}, Hora{7}}},
        {"a", 2.5, 3, "31/01/2015"},
        {"b", 3, Decimal{100, 2}, Data{9}}, // fits: packed
    };
    for (const auto& l : linhas) rs.acrescentaOriginal(l);
    for (size_t r = 0; r < linhas.size(); ++r)
        for (size_t f = 0; f < 4; ++f) {
            esperaIgual(rs.valor(r, static_cast<int>(f)), linhas[r][f], "linha " + std::to_string(r));
            esperaIgual(rs.valorOriginal(r, static_cast<int>(f)), linhas[r][f], "original da linha " + std::to_string(r));
        }
    // Edited and confirmed, the mixed row stays as it was given.
    rs.define(0, 3, Data{6});
    rs.confirmaAlteracoes();
    esperaIgual(rs.valor(0, 2), Valor(Decimal{125, 3}), "decimal de outra escala");
    esperaIgual(rs.valor(0, 3), Valor(Data{6}), "data editada");
}

TEST(RecordSetArmazenamento, EdicaoGuardaOriginaisEConfirmacaoVoltaAoFormatoCompacto) {
    auto cs = casos();
    RecordSet rs = conjunto(cs);
    for (size_t r = 0; r < 3; ++r) rs.acrescentaOriginal(linha(cs, r));
    const auto original1 = linha(cs, 1);

    rs.define(1, 0, "novo texto");
    rs.define(1, 8, Decimal{1, 2});
    EXPECT_EQ(rs.estado(1), EstadoLinha::Alterada);
    EXPECT_EQ(rs.valor(1, 0).texto(), "novo texto");
    for (size_t f = 0; f < cs.size(); ++f) {
        esperaIgual(rs.valorOriginal(1, static_cast<int>(f)), original1[f], "original campo " + cs[f].campo.nome);
        if (f != 0 && f != 8) esperaIgual(rs.valor(1, static_cast<int>(f)), original1[f], "campo " + cs[f].campo.nome);
    }
    size_t nova = rs.acrescenta();
    rs.define(nova, 5, 99);

    // Only the new row is written: the changed row keeps its originals.
    rs.confirmaAlteracoes([&](size_t i) { return i == nova; });
    EXPECT_EQ(rs.estado(1), EstadoLinha::Alterada);
    EXPECT_EQ(rs.valorOriginal(1, 0), original1[0]);
    EXPECT_EQ(rs.estado(nova), EstadoLinha::Original);
    EXPECT_EQ(rs.valor(nova, 5), Valor(99));
    EXPECT_TRUE(rs.valor(nova, 0).nulo());

    rs.confirmaAlteracoes();
    EXPECT_FALSE(rs.temAlteracoes());
    EXPECT_EQ(rs.valor(1, 0).texto(), "novo texto");
    EXPECT_EQ(rs.valorOriginal(1, 0).texto(), "novo texto");
    esperaIgual(rs.valor(1, 8), Valor(Decimal{1, 2}), "decimal gravado");

    // A second edit keeps the values confirmed, not the ones first loaded.
    rs.define(1, 0, "outra vez");
    EXPECT_EQ(rs.valorOriginal(1, 0).texto(), "novo texto");
    rs.exclui(1);
    EXPECT_EQ(rs.estado(1), EstadoLinha::Excluida);
    EXPECT_EQ(rs.valorOriginal(1, 0).texto(), "novo texto");
    confere(rs, cs, 1); // row 0 untouched throughout
}

TEST(RecordSetArmazenamento, LinhasEsparsasOcupamPoucoEAtravessamBlocos) {
    // 100 fields, 3 of them filled, as the wide exchange tables often are.
    std::vector<Campo> campos;
    for (int i = 0; i < 100; ++i) campos.push_back({"C" + std::to_string(i), i % 2 ? TipoCampo::Texto : TipoCampo::Inteiro, 200});
    RecordSet rs;
    rs.defineCampos(campos);
    const size_t n = 20000; // about 3 MB of rows: several blocks
    for (size_t r = 0; r < n; ++r) {
        std::vector<Valor> v(100);
        v[0] = static_cast<int64_t>(r);
        v[1] = std::string(100, static_cast<char>('a' + r % 26));
        v[99] = std::to_string(r);
        rs.acrescentaOriginal(std::move(v));
    }
    for (size_t r = 0; r < n; r += 997) {
        EXPECT_EQ(rs.valor(r, 0), Valor(static_cast<int64_t>(r)));
        EXPECT_EQ(rs.valor(r, 1).texto(), std::string(100, static_cast<char>('a' + r % 26)));
        EXPECT_TRUE(rs.valor(r, 50).nulo());
        EXPECT_EQ(rs.valor(r, 99).texto(), std::to_string(r));
    }
    // Bitmap 16 + slots 24 + texts about 105, plus the row record: far below
    // one Valor per field (4000 bytes).
    const double porLinha = static_cast<double>(rs.bytesArmazenamento()) / static_cast<double>(n);
    EXPECT_LT(porLinha, 250.0);
    rs.defineIndice("C99");
    rs.primeiro();
    EXPECT_EQ(rs.valor("C99").texto(), "0");
    EXPECT_TRUE(rs.localiza({"C0"}, {12345}));
    EXPECT_EQ(rs.valor("C99").texto(), "12345");
}

namespace {

// Puts one value through the row builder, by the kind it holds.
void poe(RecordSet& rs, int campo, const Valor& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) rs.poeNulo(campo);
            else if constexpr (std::is_same_v<T, int64_t>) rs.poeInteiro(campo, x);
            else if constexpr (std::is_same_v<T, double>) rs.poeDouble(campo, x);
            else if constexpr (std::is_same_v<T, Decimal>) rs.poeDecimal(campo, x);
            else if constexpr (std::is_same_v<T, std::string>) rs.poeTexto(campo, x);
            else if constexpr (std::is_same_v<T, Data>) rs.poeData(campo, x);
            else if constexpr (std::is_same_v<T, Hora>) rs.poeHora(campo, x);
            else rs.poeDataHora(campo, x);
        },
        v.variante());
}

} // namespace

TEST(RecordSetArmazenamento, LinhaMontadaValorAValorIgualAAcrescentaOriginal) {
    auto cs = casos();
    RecordSet rs = conjunto(cs);
    const size_t n = 6;
    for (size_t r = 0; r < n; ++r) {
        const auto v = linha(cs, r);
        rs.iniciaLinha();
        // Fields from last to first; before the real values, every field gets
        // another value of its kind (texts longer than the final ones) and
        // some go back to null, so that replaced values leave nothing behind.
        for (size_t f = cs.size(); f-- > 0;) {
            const int c = static_cast<int>(f);
            const Valor& outro = cs[f].valores[(r + 1) % cs[f].valores.size()];
            if (!outro.nulo()) poe(rs, c, outro.ehTexto() ? Valor(outro.texto() + "sobra") : outro);
            if (f % 2 == 0) rs.poeNulo(c);
        }
        for (size_t f = cs.size(); f-- > 0;) poe(rs, static_cast<int>(f), v[f]);
        for (size_t f = 0; f < cs.size(); ++f) EXPECT_EQ(rs.linhaTem(static_cast<int>(f)), !v[f].nulo()) << f;
        EXPECT_EQ(rs.concluiLinha(), r);
    }
    ASSERT_EQ(rs.linhas(), n);
    confere(rs, cs, n);
    for (size_t r = 0; r < n; ++r) EXPECT_EQ(rs.estado(r), EstadoLinha::Original);

    // Same room as the rows appended whole.
    RecordSet inteiras = conjunto(cs);
    for (size_t r = 0; r < n; ++r) inteiras.acrescentaOriginal(linha(cs, r));
    EXPECT_EQ(rs.bytesArmazenamento(), inteiras.bytesArmazenamento());

    // A row left empty is all null; edits work on built rows as on the others.
    rs.iniciaLinha();
    const size_t vazia = rs.concluiLinha();
    for (size_t f = 0; f < cs.size(); ++f) EXPECT_TRUE(rs.valor(vazia, static_cast<int>(f)).nulo());
    rs.define(1, 0, "mudou");
    EXPECT_EQ(rs.valor(1, 0).texto(), "mudou");
    esperaIgual(rs.valorOriginal(1, 0), linha(cs, 1)[0], "original");
}

TEST(RecordSetArmazenamento, LinhaMontadaRecusaValorImproprio) {
    auto cs = casos();
    RecordSet rs = conjunto(cs);
    rs.iniciaLinha();
    EXPECT_THROW(rs.poeTexto(4, "1"), Erro);                  // SmallInt
    EXPECT_THROW(rs.poeInteiro(0, 1), Erro);                  // Texto
    EXPECT_THROW(rs.poeDecimal(8, Decimal{1, 3}), Erro);      // Decimal(15,2)
    EXPECT_THROW(rs.poeInteiro(static_cast<int>(cs.size()), 1), Erro);
    EXPECT_THROW(rs.poeNulo(-1), Erro);
    for (size_t f = 0; f < cs.size(); ++f) EXPECT_FALSE(rs.linhaTem(static_cast<int>(f)));
    rs.poeDecimal(8, Decimal{150, 2});
    rs.concluiLinha();
    esperaIgual(rs.valor(0, 8), Decimal{150, 2}, "decimal");
}

// 32-bit fields take 4 bytes a value; a wider integer given to one reads
// back as it was given, appended whole or built value by value.
TEST(RecordSetArmazenamento, InteiroLargoEmCampoDe32BitsVoltaIntacto) {
    RecordSet rs;
    rs.defineCampos({{"NUM", TipoCampo::Inteiro}, {"PEQ", TipoCampo::SmallInt}, {"DIA", TipoCampo::Data}, {"TXT", TipoCampo::Texto, 10}});
    const int64_t largo = int64_t{1} << 40;
    rs.acrescentaOriginal({largo, -largo, Data::deAMD(2024, 2, 29), "a"});
    rs.iniciaLinha();
    rs.poeInteiro(0, -largo);
    rs.poeInteiro(1, largo);
    rs.poeTexto(3, "b");
    rs.concluiLinha();
    rs.acrescentaOriginal({-7, 5, Data{-1}, "c"});
    EXPECT_EQ(rs.valor(0, 0).comoInteiro(), largo);
    EXPECT_EQ(rs.valor(0, 1).comoInteiro(), -largo);
    EXPECT_EQ(rs.valor(0, 2).comoData(), Data::deAMD(2024, 2, 29));
    EXPECT_EQ(rs.valor(1, 0).comoInteiro(), -largo);
    EXPECT_EQ(rs.valor(1, 1).comoInteiro(), largo);
    EXPECT_TRUE(rs.valor(1, 2).nulo());
    EXPECT_EQ(rs.valor(1, 3).texto(), "b");
    EXPECT_EQ(rs.valor(2, 0).comoInteiro(), -7);
    EXPECT_EQ(rs.valor(2, 2).comoData(), Data{-1});
    EXPECT_EQ(rs.valor(2, 3).texto(), "c");
    // Looked up by key, the narrow slots compare as numbers.
    rs.defineIndice("NUM");
    EXPECT_TRUE(rs.procuraChave({Valor(int64_t{-7})}));
    EXPECT_EQ(rs.valor("TXT").texto(), "c");
    EXPECT_TRUE(rs.procuraChave({Valor(largo)}));
    EXPECT_EQ(rs.valor("TXT").texto(), "a");
}
