/*
 * Checks the exchange table definitions against a fixed list. There are 62 tables in the packet's
 * order, each with its record-set name and column count, and no column name appears twice within a
 * table. For chosen columns it also checks the type, width, decimals and required flag. Lookup is
 * by table name without regard to case, and an unknown name or a record-set name gives nullptr.
 */
#include "exchange/Definicoes.h"

#include <gtest/gtest.h>

#include <set>

using namespace kimb;
using namespace kimb::troca;

namespace {
// One row of the expected list below, whose position must match the position in definicoes().
struct Esperada {
    const char* tabela;
    const char* recordSet;
    size_t campos;
};
// Table order, record-set names and column counts of the packet.
const Esperada kEsperadas[] = {
    {"TABEMPRESA", "cdsTabEmpresaXML", 163},
    {"TABFUNCAO", "cdsTabFuncaoXML", 2},
    {"TABSUBFUNCAO", "cdsTabSubFuncaoXML", 2},
    {"FONINDUSO", "cdsFonIndusoXML", 2},
    {"FONGRUPO", "cdsFonGrupoXML", 3},
    {"FONCODIGO", "cdsFonCodigoXML", 5},
    {"EVENTOGRUPO", "cdsEventoGrupoXML", 2},
    {"EVCODIGO", "cdsEvCodigoXML", 4},
    {"VINGRUPO", "cdsVinGrupoXML", 2},
    {"VINCODIGO", "cdsVinCodigoXML", 23},
    {"DESFOR", "cdsDesforXML", 81},
    {"CONTRATOS", "cdsContratosXML", 68},
    {"CADCONV", "cdsCadConvXML", 54},
    {"CONPLA", "cdsConplaXML", 11},
    {"CONPLA_KIMB", "cdsConpla_KimbXML", 12},
    {"DESCON", "cdsDesconXML", 56},
    {"BANCOS", "cdsBancosXML", 5},
    {"AGENCIA", "cdsAgenciaXML", 11},
    {"TABPODER", "cdsTabPoderXML", 3},
    {"TABORGAO", "cdsTabOrgaoXML", 5},
    {"TABUNIDADE", "cdsTabUnidadeXML", 11},
    {"TABPROJATIV", "cdsTabPojAtivXML", 13},
    {"TABPROGRAMA", "cdsTabProgramaXML", 12},
    {"TABCATEGORIA", "cdsTabCategoriaXML", 3},
    {"TABMODALIDADE", "cdsTabModalidadeXML", 3},
    {"TABGRUPO", "cdsTabGrupoXML", 3},
    {"TABELEMENTO", "cdsTabElementoXML", 3},
    {"TABCATEC", "cdsTabCatecXML", 14},
    {"DESORC", "cdsDesorcXML", 33},
    {"RECORC", "cdsRecOrcXML", 24},
    {"RECORC_DEDUCOES", "cdsRecOrc_DeducoesXML", 9},
    {"DESDIS", "cdsDesdisXML", 71},
    {"RECDIS", "cdsRecDisXML", 51},
    {"CADDECRETO", "cdsCadDecretoXML", 11},
    {"DESALD", "cdsDesaldXML", 15},
    {"RECEIT", "cdsReceitXML", 49},
    {"RESERVA", "cdsReservaXML", 30},
    {"DESPES", "cdsDespesXML", 134},
    {"DESPESITEM", "cdsDespesItemXML", 15},
    {"DESPESAD", "cdsDespesADXML", 31},
    {"DESPESADDOC", "cdsDespesADDocXML", 13},
    {"DESPESADDOC_TEMP", "cdsDespesADDoc_TempXML", 13},
    {"VIEWLIQ", "cdsViewLiqXML", 38},
    {"VIEWLIQ_ITEM", "cdsViewLiqItemXML", 18},
    {"DESSUB", "cdsDessubXML", 35},
    {"ORDPAG", "cdsOrdPagXML", 22},
    {"SUBORD", "cdsSubOrdXML", 8},
    {"DESCSUB", "cdsDescSubXML", 17},
    {"CHEQORD", "cdsCheqOrdXML", 16},
    {"TRANSFERENCIA", "cdsTransferenciaXML", 16},
    {"TRANSFENTIDADE", "cdsTransfEntidadeXML", 19},
    {"ORDCRE", "cdsOrdCreXML", 10},
    {"ORDCAI", "cdsOrdCaiXML", 16},
    {"ORDCAIBANCO", "cdsOrdCaiBancoXML", 10},
    {"RECALP", "cdsRecAlpXML", 7},
    {"EXTRA", "cdsExtraXML", 28},
    {"CONDIA_TCE", "cdsConDia_TCEXML", 111},
    {"DESFOR_ATIV", "cdsDesfor_AtivXML", 10},
    {"RECTAB", "cdsRectabXML", 13},
    {"DESHIS", "cdsDesHisXML", 4},
    {"DESHISMOD", "cdsDesHisModXML", 2},
    {"CADFUNDOXML", "cdsCadFundoXML", 8},
};
} // namespace

TEST(TrocaDefinicoes, SessentaEDuasTabelasNaOrdemDoArquivo) {
    const auto& d = definicoes();
    // Both checks are made, so a change to the list or to the definitions cannot pass by matching
    // only each other.
    ASSERT_EQ(d.size(), std::size(kEsperadas));
    ASSERT_EQ(d.size(), 62u);
    for (size_t i = 0; i < d.size(); ++i) {
        // Names the table in any failure inside this loop.
        SCOPED_TRACE(kEsperadas[i].tabela);
        EXPECT_EQ(d[i].tabela, kEsperadas[i].tabela);
        EXPECT_EQ(d[i].recordSet, kEsperadas[i].recordSet);
        EXPECT_EQ(d[i].campos.size(), kEsperadas[i].campos);
        std::set<std::string> nomes;
        // insert reports false for a name already seen, so each duplicate column fails by name.
        for (const auto& c : d[i].campos) EXPECT_TRUE(nomes.insert(c.nome).second) << c.nome;
    }
}

TEST(TrocaDefinicoes, TiposLarguraDecimaisERequeridos) {
    // Asked in lower case, the lookup must still return the upper-case table.
    const DefinicaoTabela* t = definicao("contratos");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tabela, "CONTRATOS");
    const auto& c = t->campos;
    EXPECT_EQ(c[0].nome, "CODIGO");
    EXPECT_EQ(c[0].tipo, TipoCampo::Texto);
    // Column 0 is text of width 7, and required.
    EXPECT_EQ(c[0].tamanho, 7);
    EXPECT_TRUE(c[0].requerido);
    EXPECT_EQ(c[1].tipo, TipoCampo::Data);
    EXPECT_FALSE(c[1].requerido);
    EXPECT_EQ(c[9].tipo, TipoCampo::Double);       // VALCON
    // Fixed-width text keeps its width, 2 here, and is required.
    EXPECT_EQ(c[10].tipo, TipoCampo::TextoFixo);   // TIPOCO string 2 fixed req
    EXPECT_EQ(c[10].tamanho, 2);
    EXPECT_TRUE(c[10].requerido);
    EXPECT_EQ(c[11].tipo, TipoCampo::Memo);        // FORPAG
    EXPECT_EQ(c[53].nome, "EMPENHADOANT");
    EXPECT_EQ(c[53].tipo, TipoCampo::Decimal);
    // A decimal column keeps precision and scale apart: width 15, 2 decimals.
    EXPECT_EQ(c[53].tamanho, 15);
    EXPECT_EQ(c[53].decimais, 2);

    const auto& ad = definicao("DESPESAD")->campos;
    EXPECT_EQ(ad[2].tipo, TipoCampo::Blob);        // OBS
    EXPECT_EQ(ad[12].tipo, TipoCampo::Hora);       // HORASAI
    EXPECT_EQ(ad[1].tipo, TipoCampo::DataHora);    // DTPRESTACAO
    EXPECT_EQ(definicao("VIEWLIQ")->campos[2].tipo, TipoCampo::SmallInt); // NEMPF
    // For a decimal column the width holds the precision, 18 here.
    EXPECT_EQ(definicao("CONDIA_TCE")->campos[19].tamanho, 18);          // GRUPO decimal 18,2
    EXPECT_EQ(definicao("CONDIA_TCE")->campos[0].tipo, TipoCampo::Double);
    EXPECT_TRUE(definicao("CONDIA_TCE")->campos[0].requerido);

    EXPECT_EQ(definicao("NAOEXISTE"), nullptr);
    // Only table names are matched, so the record-set name of DESPES finds nothing.
    EXPECT_EQ(definicao("cdsDespesXML"), nullptr); // by table name only
}
