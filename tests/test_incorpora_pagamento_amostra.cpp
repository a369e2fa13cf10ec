// The advances, liquidations and payments of the sample year's first quarter
// in the consolidated database: every row the steps take is there with its
// provenance and the file's value, none is lost, and a second run adds no row.
#include "common/Texto.h"
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "dm/BaseDados.h"
#include "exchange/Pacote.h"
#include "incorporation/Etapa.h"
#include "incorporation/Incorpora.h"
#include "incorporation/Passos.h"
#include "support/AmostraIncorporacao.h"
#include "support/InteracaoTeste.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

const char* const kTabelas[] = {"DESPES",  "DESPESAD", "DESPESADDOC", "DESPESADDOC_TEMP", "VIEWLIQ", "VIEWLIQ_ITEM",
                                "DESSUB",  "ORDPAG",   "CHEQORD",     "DESCSUB",          "SUBORD"};

using Chave = std::vector<int64_t>;

struct PagamentoAmostra : ::testing::Test {
    InteracaoTeste ui;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Incorporacao> inc;

    void SetUp() override {
        dm = std::make_unique<TDM>(ui, false);
        dm->conectaEm(copiaPrefeitura("pagamento_amostra"));
        inc = std::make_unique<Incorporacao>(*dm, ui);
        inc->preparaJanela();
        ASSERT_TRUE(inc->CARREGA_ENTIDADE(amostraIncorporacao().xml, false));
        ASSERT_EQ(inc->carregaArquivo(utf8ParaWin1252("CÂMARA MUNICIPAL DE RIBEIRÃO CLARO DO SUL")),
                  Incorporacao::ResultadoCarga::Pronta);
        inc->ctx.DATAINICIAL = Data::deAMD(2024, 1, 1);
        inc->ctx.DATAFINAL = Data::deAMD(2024, 3, 31);
        inc->ctx.INCORPORA_RESTOS = true; // the target has no carried-over commitments yet
    }

    // The movement steps up to the payments, in run order.
    void incorpora() {
        bool movimento = false;
        for (const PassoIncorporacao& p : passosIncorporacao()) {
            movimento = movimento || std::string(p.nome) == "DESDIS";
            if (!movimento) continue;
            ASSERT_NE(p.rotina, nullptr) << p.nome;
            p.rotina(*inc);
            if (std::string(p.nome) == "PAGAMENTO") break;
        }
    }
    std::map<std::string, int64_t> linhas() {
        std::map<std::string, int64_t> r;
        for (const char* t : kTabelas) r[t] = dm->Conexao.valor(std::string("SELECT COUNT(*) FROM ") + t).comoInteiro();
        return r;
    }
    const RecordSet& arquivo(const char* t) { return inc->pacote().tabela(t); }
    // Keys (source values of `campos`) of the file rows of the source entity that `quer` accepts.
    std::set<Chave> doArquivo(const char* t, const std::vector<const char*>& campos, const std::function<bool(size_t)>& quer = {}) {
        const RecordSet& a = arquivo(t);
        std::set<Chave> r;
        for (size_t i : linhasDaEntidade(a, inc->ctx, "EMPRESA"))
            if (!quer || quer(i)) {
                Chave k;
                for (const char* c : campos) k.push_back(a.valor(i, a.campo(c)).comoInteiro());
                r.insert(k);
            }
        return r;
    }
    // Keys and values of the consolidated rows a statement gives (keys first, the value last).
    std::map<Chave, Valor> daBase(const std::string& sql) {
        RecordSet rs;
        bd::abreConsulta(dm->Conexao, rs, sql, {Valor(inc->ctx.EMPRESA_UG)});
        std::map<Chave, Valor> r;
        const int n = static_cast<int>(rs.quantidadeCampos());
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
            Chave k;
            for (int c = 0; c + 1 < n; ++c) k.push_back(rs.valor(i, c).comoInteiro());
            r[k] = rs.valor(i, n - 1);
        }
        return r;
    }
    // The file's value of the row with source key `k`.
    Valor valorNoArquivo(const char* t, const std::vector<const char*>& campos, const Chave& k, const char* campoValor) {
        const RecordSet& a = arquivo(t);
        for (size_t i : linhasDaEntidade(a, inc->ctx, "EMPRESA")) {
            bool igual = true;
            for (size_t c = 0; c < campos.size() && igual; ++c) igual = a.valor(i, a.campo(campos[c])).comoInteiro() == k[c];
            if (igual) return a.valor(i, a.campo(campoValor));
        }
        return Valor("ausente");
    }
    bool noPeriodoArq(const char* t, size_t i, const char* campo) {
        return noPeriodo(arquivo(t).valor(i, arquivo(t).campo(campo)), inc->ctx.DATAINICIAL, inc->ctx.DATAFINAL);
    }
};

} // namespace

TEST_F(PagamentoAmostra, TudoComProcedenciaEValorDoArquivoESegundaVezNenhumaLinha) {
    incorpora();
    // The source commitments incorporated into the target entity.
    std::set<Chave> empenhos;
    for (const auto& [k, v] : daBase("SELECT PKEMP_UG, FICHA_UG, PKEMP FROM DESPES WHERE EMPRESA_UG = ?")) empenhos.insert({k[0]});
    ASSERT_FALSE(empenhos.empty());
    std::set<Chave> ordens;
    for (const auto& [k, v] : daBase("SELECT ORDPG_UG, ORDPG FROM ORDPAG WHERE EMPRESA_UG = ?")) ordens.insert(k);
    auto doEmpenho = [&](const char* t) {
        return [&, t](size_t i) { return empenhos.count({arquivo(t).valor(i, arquivo(t).campo("PKEMP")).comoInteiro()}) > 0; };
    };

    struct Caso {
        const char* tabela;
        std::vector<const char*> chaveArquivo;
        const char* valorArquivo;
        std::string sql; // keys by provenance, then the value, of the source entity's rows
        std::function<bool(size_t)> esperada;
    };
    const std::vector<Caso> casos = {
        {"DESPESAD", {"PKEMP", "NUMSUB"}, "TOTALPRESTACAO",
         "SELECT PKEMP_UG, NUMSUB, TOTALPRESTACAO FROM DESPESAD WHERE EMPRESA_UG = ?",
         [&](size_t i) { return doEmpenho("DESPESAD")(i) && noPeriodoArq("DESPESAD", i, "DTPRESTACAO"); }},
        {"DESPESADDOC", {"PKEMP", "NUMSUB", "ITEM"}, "TOTAL",
         "SELECT PKEMP_UG, NUMSUB, ITEM, TOTAL FROM DESPESADDOC WHERE EMPRESA_UG = ?", {}},
        {"VIEWLIQ", {"PKEMP", "NUMSUB"}, "VADEM", "SELECT PKEMP_UG, NUMSUB, VADEM FROM VIEWLIQ WHERE EMPRESA_UG = ?",
         doEmpenho("VIEWLIQ")},
        {"VIEWLIQ_ITEM", {"PKEMP", "NUMLIQ", "ITEM"}, "VLTOTAL",
         "SELECT PKEMP_UG, NUMLIQ, ITEM, VLTOTAL FROM VIEWLIQ_ITEM WHERE EMPRESA_UG = ?", doEmpenho("VIEWLIQ_ITEM")},
        {"DESSUB", {"PKEMP", "NUMSUB"}, "VADEM", "SELECT PKEMP_UG, NUMSUB, VADEM FROM DESSUB WHERE EMPRESA_UG = ?",
         [&](size_t i) {
             return doEmpenho("DESSUB")(i) &&
                    (noPeriodoArq("DESSUB", i, "DATAE") || !arquivo("DESSUB").valor(i, arquivo("DESSUB").campo("DTPAG")).nulo());
         }},
        {"ORDPAG", {"ORDPG"}, "VALOR", "SELECT ORDPG_UG, VALOR FROM ORDPAG WHERE EMPRESA_UG = ?",
         [&](size_t i) { return noPeriodoArq("ORDPAG", i, "DATAE"); }},
        {"CHEQORD", {"ORDPG", "CHEQORD"}, "VALOR",
         "SELECT C.ORDPG_UG, C.CHEQORD_UG, C.VALOR FROM CHEQORD C JOIN ORDPAG O ON O.ORDPG = C.ORDPG WHERE O.EMPRESA_UG = ?",
         [&](size_t i) {
             return noPeriodoArq("CHEQORD", i, "DTLAN") && ordens.count({arquivo("CHEQORD").valor(i, arquivo("CHEQORD").campo("ORDPG")).comoInteiro()});
         }},
        {"DESCSUB", {"PKEMP", "NUMSUB", "FICHA"}, "VALOR",
         "SELECT PKEMP_UG, NUMSUB, FICHA_UG, VALOR FROM DESCSUB WHERE EMPRESA_UG = ?", {}},
        {"SUBORD", {"PKEMP", "NUMSUB", "ORDPG"}, "NUMSUB",
         "SELECT PKEMP_UG, NUMSUB, ORDPG_UG, NUMSUB FROM SUBORD WHERE EMPRESA_UG = ?", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabela);
        const std::map<Chave, Valor> base = daBase(c.sql);
        EXPECT_FALSE(base.empty());
        // Each row there is a row of the file, with the file's value.
        Decimal somaBase, somaArquivo;
        for (const auto& [k, v] : base) {
            const Valor a = valorNoArquivo(c.tabela, c.chaveArquivo, k, c.valorArquivo);
            if (std::string(c.tabela) == "ORDPAG" && v == Valor(0.0)) continue; // not paid in the period: written without value
            EXPECT_EQ(v, a) << k[0] << "/" << (k.size() > 1 ? k[1] : 0);
            somaBase = somaBase + v.comoDecimal();
            somaArquivo = somaArquivo + a.comoDecimal();
        }
        EXPECT_EQ(somaBase, somaArquivo);
        // No row the step takes is missing.
        if (c.esperada) {
            for (const Chave& k : doArquivo(c.tabela, c.chaveArquivo, c.esperada)) EXPECT_TRUE(base.count(k)) << k[0];
        }
    }
    // The orders paid in the period carry their value; a link's order is the renumbered one.
    EXPECT_EQ(dm->Conexao.valor("SELECT COUNT(*) FROM SUBORD S JOIN ORDPAG O ON O.ORDPG = S.ORDPG "
                                "WHERE S.EMPRESA_UG = ? AND O.ORDPG_UG IS DISTINCT FROM S.ORDPG_UG",
                                {Valor(inc->ctx.EMPRESA_UG)})
                  .comoInteiro(),
              0);

    // Again: no row is added anywhere.
    const auto antes = linhas();
    incorpora();
    EXPECT_EQ(linhas(), antes);
}
