// Before a run, on the sample year: the file loading (checks, vivirar.ini),
// the target entity (by code and name, by name, by tax number, created or
// refused), the four matching sets, the manual relation and its removal, and
// "Gravar".
#include "common/Texto.h"
#include "config/Caminhos.h"
#include "config/Ini.h"
#include "dm/BaseDados.h"
#include "exchange/Pacote.h"
#include "incorporation/carga/Carga.h"
#include "incorporation/Incorpora.h"
#include "support/AmostraIncorporacao.h"
#include "support/InteracaoTeste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <deque>
#include <functional>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

const std::string kCamara = "CÂMARA MUNICIPAL DE RIBEIRÃO CLARO DO SUL";

std::string w(const std::string& utf8) { return utf8ParaWin1252(utf8); }

struct Fichas : ::testing::Test {
    InteracaoTeste ui;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Incorporacao> inc;
    std::string pasta;

    void SetUp() override {
        const std::string nome = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        pasta = pastaTemporaria() + "/fichas_" + nome + "/";
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        definePastaPrograma(pasta);
        dm = std::make_unique<TDM>(ui, false);
        dm->conectaEm(copiaPrefeitura("fichas_" + nome));
        inc = std::make_unique<Incorporacao>(*dm, ui);
        inc->preparaJanela();
    }
    void TearDown() override { definePastaPrograma(""); }

    void carrega() { ASSERT_TRUE(inc->CARREGA_ENTIDADE(amostraIncorporacao().xml)); }
    RecordSet& emp() { return inc->pacote().tabela("TABEMPRESA"); }
    // The file's row of entity `codigo`.
    size_t linhaArquivo(int codigo) {
        for (size_t i = 0; i < emp().linhasArmazenadas(); ++i)
            if (emp().valor(i, emp().campo("EMPRESA")).comoInteiro() == codigo) return i;
        ADD_FAILURE() << "entidade " << codigo << " fora do arquivo";
        return 0;
    }
    void poe(RecordSet& rs, size_t i, const char* campo, Valor v) { rs.define(i, rs.campo(campo), std::move(v)); }
    int64_t numero(const std::string& sql, std::vector<Valor> p = {}) { return dm->Conexao.valor(sql, p).comoInteiro(); }
    void prepara() {
        carrega();
        ASSERT_EQ(inc->carregaArquivo(w(kCamara)), Incorporacao::ResultadoCarga::Pronta);
    }
    // Row of a matching set by source allocation; npos when absent.
    size_t porOrigem(ClasseFicha c, int fichaUg) {
        RecordSet& m = inc->fichas(c);
        for (size_t i = 0; i < m.linhasArmazenadas(); ++i)
            if (!m.valor(i, m.campo("FICHA_UG")).nulo() && m.valor(i, m.campo("FICHA_UG")).comoInteiro() == fichaUg) return i;
        return static_cast<size_t>(-1);
    }
    Valor campo(ClasseFicha c, size_t i, const char* f) { return inc->fichas(c).valor(i, inc->fichas(c).campo(f)); }
};

} // namespace

TEST(Carga, NomeDoArquivoPeriodoEMeses) {
    struct Caso { const char* caminho; bool valido; };
    for (const Caso& c : {Caso{"/dados/INCORP_DETALHADA.XML", true}, Caso{"/dados/incorp_detalhada/entidade.xml", true},
                          Caso{"/dados/INC_2015.XML", false}, Caso{"/dados/incorp.xml", false}})
        EXPECT_EQ(arquivoIncorporacaoValido(c.caminho), c.valido) << c.caminho;
    EXPECT_EQ(mensagemArquivoInvalido(), "Atenção o arquivo de incorporação é inválido! No inicío do nome do arquivo deve existir "
                                         "a palavra \"INC\" e ter a extensão \".XML\"");
    struct Mes { int mes, ano; const char* inicio; const char* fim; };
    for (const Mes& m : {Mes{1, 2024, "01/01/2024", "31/01/2024"}, Mes{2, 2024, "01/02/2024", "29/02/2024"},
                         Mes{2, 2023, "01/02/2023", "28/02/2023"}, Mes{12, 2024, "01/12/2024", "31/12/2024"}}) {
        EXPECT_EQ(Valor(inicioDoMes(m.mes, m.ano)).comoTexto(), m.inicio);
        EXPECT_EQ(Valor(fimDoMes(m.mes, m.ano)).comoTexto(), m.fim);
    }
    ASSERT_EQ(mesesDoPeriodo().size(), 12u);
    EXPECT_EQ(mesesDoPeriodo()[2], "03-Março");
}

TEST_F(Fichas, CargaDoArquivoEVivirarIni) {
    // Without vivirar.ini the path is never remembered, and no file is made.
    carrega();
    EXPECT_FALSE(fs::exists(pasta + kArquivoIniIncorporacao));
    EXPECT_EQ(caminhoLembrado(), "");
    // The file lists the exporting entities (the consolidating one is left out).
    EXPECT_EQ(dm->cdsLookEntidade.linhas(), 2u);
    EXPECT_EQ(win1252ParaUtf8(dm->cdsLookEntidade.valor(0, 1).comoTexto()), kCamara);
    // With it the path is written on loading and read back in upper case.
    std::ofstream(pasta + kArquivoIniIncorporacao) << "[QUORVELA]\r\nCAMINHO=\r\n";
    carrega();
    EXPECT_EQ(leIni(pasta + kArquivoIniIncorporacao, "QUORVELA", "CAMINHO"), amostraIncorporacao().xml);
    EXPECT_EQ(caminhoLembrado(), maiusculasAscii(amostraIncorporacao().xml));
    // The upper-cased path still finds the file.
    EXPECT_TRUE(inc->CARREGA_ENTIDADE(caminhoLembrado()));
    EXPECT_TRUE(ui.mensagens.empty());

    // A file that is not there, and a folder that cannot be read.
    EXPECT_FALSE(inc->CARREGA_ENTIDADE(pasta + "INCORP_DETALHADA.XML"));
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_EQ(ui.mensagens[0].titulo, "Atenção");
    EXPECT_EQ(ui.mensagens[0].texto, "Arquivo de importação não foi encontrado no caminho \"" + pasta + "INCORP_DETALHADA.XML\"!");
    EXPECT_EQ(inc->arquivo(), pasta + "INCORP_DETALHADA.XML");
    EXPECT_FALSE(inc->CARREGA_ENTIDADE("/nao/existe/INCORP_DETALHADA.XML"));
    EXPECT_EQ(ui.mensagens.back().texto, "Arquivo não foi encontrado no caminho \"/nao/existe\"!");
    // The entity list of the last good load stays.
    EXPECT_EQ(dm->cdsLookEntidade.linhas(), 2u);
}

TEST_F(Fichas, EntidadeDeDestino) {
    // The file's entity 2 (the autarchy) is made into the entity each case
    // needs; entity 1 is the Council, code 2 in the consolidated database.
    struct Caso {
        const char* nome;
        std::function<void(Fichas&)> prepara;
        int origem;          // the entity chosen in the file
        std::deque<bool> respostas;
        bool resultado;
        int empresa;         // expected EMPRESA (0: none)
        bool perguntou;
    };
    const std::string saude = "SAÚDE D'OESTE";
    auto arquivo = [&](Fichas& f, const std::string& nome, const char* cgc, int tipo) {
        const size_t i = f.linhaArquivo(2);
        f.poe(f.emp(), i, "EMPRESA", 9);
        f.poe(f.emp(), i, "NOME", w(nome));
        f.poe(f.emp(), i, "CGC", cgc ? Valor(cgc) : Valor());
        f.poe(f.emp(), i, "TIPO", tipo);
    };
    const std::vector<Caso> casos = {
        {"por código e nome",
         [&](Fichas& f) {
             f.dm->Conexao.executa("INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, MOSTRA_WEB) VALUES (9, ?, 3, 'N')", {w(saude)});
             arquivo(f, saude, "11.111.111/0001-11", 3);
         },
         9, {}, true, 9, false},
        {"por nome, outro código", [](Fichas&) {}, 1, {}, true, 2, false},
        {"por nome, letras minúsculas acentuadas",
         [&](Fichas& f) { arquivo(f, "Câmara Municipal de Ribeirão Claro do Sul", nullptr, 2); }, 9, {}, true, 2, false},
        {"por CGC", [&](Fichas& f) { arquivo(f, "CAMARA MUN. RIB. CLARO", "45.111.222/0001-10", 5); }, 9, {}, true, 2, false},
        {"CGC vazio não é tomado por outro vazio",
         [&](Fichas& f) {
             f.dm->Conexao.executa("INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, MOSTRA_WEB, CGC) VALUES (7, 'FUNDO', 4, 'N', '')");
             arquivo(f, saude, "  ", 3);
         },
         9, {false}, false, 0, true},
        {"criada no Sim", [&](Fichas& f) { arquivo(f, saude, nullptr, 3); }, 9, {true}, true, 3, true},
        {"recusada no Não", [&](Fichas& f) { arquivo(f, saude, nullptr, 3); }, 9, {false}, false, 0, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        ui = InteracaoTeste{};
        carrega();
        c.prepara(*this);
        ui.respostas = c.respostas;
        const std::string nome = emp().valor(linhaArquivo(c.origem), emp().campo("NOME")).comoTexto();
        const int64_t antes = numero("SELECT COUNT(*) FROM TABEMPRESA");
        EXPECT_EQ(inc->ENTIDADE(nome), c.resultado);
        EXPECT_EQ(inc->ctx.EMPRESA_UG, std::to_string(c.origem));
        if (c.empresa) {
            EXPECT_EQ(inc->ctx.EMPRESA, std::to_string(c.empresa));
        }
        ASSERT_EQ(ui.perguntas.size(), c.perguntou ? 1u : 0u);
        if (c.perguntou) {
            EXPECT_EQ(ui.perguntas[0], "Atenção|Entidade: " + saude + " não encontrada na base da Prefeitura, Deseja Criar?");
        }
        const bool criou = c.perguntou && c.resultado;
        EXPECT_EQ(numero("SELECT COUNT(*) FROM TABEMPRESA"), antes + (criou ? 1 : 0));
        if (criou) {
            EXPECT_EQ(numero("SELECT EMPRESA_UG FROM TABEMPRESA WHERE EMPRESA = 3"), 9);
            EXPECT_EQ(dm->Conexao.valor("SELECT NOME FROM TABEMPRESA WHERE EMPRESA = 3").comoTexto(), w(saude));
        }
    }
}

TEST_F(Fichas, EntidadeComApostrofoCarregaResolveECorresponde) {
    // The Council renamed in both databases; the file written anew.
    const std::string nome = w("SAÚDE D'OESTE");
    carrega();
    poe(emp(), linhaArquivo(1), "NOME", nome);
    const std::string arquivo = pasta + "INCORP_DETALHADA.XML";
    troca::salvaPacote(inc->pacote(), arquivo);
    dm->Conexao.executa("UPDATE TABEMPRESA SET NOME = ? WHERE EMPRESA = 2", {nome});
    ASSERT_TRUE(inc->CARREGA_ENTIDADE(arquivo));
    EXPECT_EQ(dm->cdsLookEntidade.valor(0, 1).comoTexto(), nome);
    ASSERT_EQ(inc->carregaArquivo(nome), Incorporacao::ResultadoCarga::Pronta);
    EXPECT_EQ(inc->ctx.EMPRESA, "2");
    EXPECT_EQ(inc->fichas(ClasseFicha::DespesaOR).linhas(), 16u);
    EXPECT_EQ(inc->fichasSemDestino().size(), 5u);
}

TEST_F(Fichas, CorrespondenciaDaAmostra) {
    // The target allocation 24 was related to source allocation 3 in an
    // earlier run; its classification changed since.
    dm->Conexao.executa("UPDATE DESDIS SET EMPRESA_UG = 1, FICHA_UG = 3, DOTAC = 1 WHERE FICHA = 24");
    prepara();
    EXPECT_EQ(inc->ctx.EMPRESA, "2");
    EXPECT_EQ(inc->ctx.EMPRESA_UG, "1");
    // Two source allocations (6 and 15 ...) have no classification twin: red,
    // and the load says so.
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_EQ(ui.mensagens[0].titulo, "Fichas");
    EXPECT_TRUE(inc->avisoFicha);

    struct Caso {
        ClasseFicha classe;
        int origem;
        int destino;     // 0: none (red)
        EstadoFicha estado;
        const char* relacionado;
    };
    for (const Caso& c : {Caso{ClasseFicha::DespesaOR, 1, 22, EstadoFicha::Automatica, ""},     // classification twin
                          Caso{ClasseFicha::DespesaOR, 3, 24, EstadoFicha::Automatica, ""},     // provenance
                          Caso{ClasseFicha::DespesaOR, 6, 0, EstadoFicha::SemDestino, "N"},     // no twin
                          Caso{ClasseFicha::DespesaOR, 16, 37, EstadoFicha::Automatica, ""},
                          Caso{ClasseFicha::ReceitaOR, 33, 38, EstadoFicha::Automatica, ""},
                          Caso{ClasseFicha::ReceitaEX, 7002, 7508, EstadoFicha::Automatica, ""},
                          Caso{ClasseFicha::ReceitaEX, 9001, 7511, EstadoFicha::Automatica, ""}}) {
        SCOPED_TRACE(std::to_string(c.origem));
        const size_t i = porOrigem(c.classe, c.origem);
        ASSERT_NE(i, static_cast<size_t>(-1));
        EXPECT_EQ(campo(c.classe, i, "FICHA").comoInteiro(), c.destino);
        EXPECT_EQ(campo(c.classe, i, "FICHA").nulo(), c.destino == 0);
        EXPECT_EQ(inc->estadoFicha(c.classe, i), c.estado);
        EXPECT_EQ(campo(c.classe, i, "RELACIONADO").comoTexto(), c.relacionado);
    }
    // Every source allocation is listed once; target allocations that
    // nothing relates to are gone.
    EXPECT_EQ(inc->fichas(ClasseFicha::DespesaOR).linhas(), 16u);
    EXPECT_EQ(inc->fichas(ClasseFicha::ReceitaOR).linhas(), 1u);
    EXPECT_EQ(inc->fichas(ClasseFicha::ReceitaEX).linhas(), 4u);
    EXPECT_EQ(inc->fichas(ClasseFicha::DespesaEX).linhas(), 0u);
    EXPECT_EQ(inc->fichasSemDestino().size(), 4u);
    // The target's allocations without a twin (27, 30, 33, 36) are not listed.
    for (size_t i = 0; i < inc->fichas(ClasseFicha::DespesaOR).linhasArmazenadas(); ++i)
        for (int alvo : {27, 30, 33, 36}) EXPECT_NE(campo(ClasseFicha::DespesaOR, i, "FICHA").comoInteiro(), alvo);
    // The expense rows show the file's description; extra revenue too.
    EXPECT_EQ(win1252ParaUtf8(campo(ClasseFicha::DespesaOR, porOrigem(ClasseFicha::DespesaOR, 1), "NOME").comoTexto()),
              "CÂMARA MUNICIPAL");
    EXPECT_EQ(campo(ClasseFicha::ReceitaEX, porOrigem(ClasseFicha::ReceitaEX, 7002), "NOMRE").comoTexto(), "INSS RETIDO");
}

TEST_F(Fichas, DuasOrigensComAMesmaClassificacaoFicamNaPrimeiraGemea) {
    carrega();
    // Source allocation 2 takes the classification of 1.
    RecordSet& desdis = inc->pacote().tabela("DESDIS");
    size_t um = 0, dois = 0;
    for (size_t i = 0; i < desdis.linhasArmazenadas(); ++i) {
        if (desdis.valor(i, desdis.campo("EMPRESA")).comoInteiro() != 1) continue;
        const int64_t f = desdis.valor(i, desdis.campo("FICHA")).comoInteiro();
        if (f == 1) um = i;
        if (f == 2) dois = i;
    }
    for (const char* f : {"PODER", "ORGAO", "UNIDADE", "FUNCAO", "SUBFUNCAO", "PROGRAMA", "PROJATIV", "ACAO", "CATEGORIA",
                          "GRUPO", "MODALIDADE", "ELEMENTO", "DESDOBRO", "VINGRUPO", "VINCODIGO", "FONGRUPO", "FONCODIGO", "DOTAC"})
        poe(desdis, dois, f, desdis.valor(um, desdis.campo(f)));
    ASSERT_EQ(inc->carregaArquivo(w(kCamara)), Incorporacao::ResultadoCarga::Pronta);
    // Both landed on 22; the later number stays, the first one is no longer listed.
    const size_t i = porOrigem(ClasseFicha::DespesaOR, 2);
    ASSERT_NE(i, static_cast<size_t>(-1));
    EXPECT_EQ(campo(ClasseFicha::DespesaOR, i, "FICHA").comoInteiro(), 22);
    EXPECT_EQ(porOrigem(ClasseFicha::DespesaOR, 1), static_cast<size_t>(-1));
    // 23 (the twin of 2 before) is related to nothing now.
    for (size_t k = 0; k < inc->fichas(ClasseFicha::DespesaOR).linhasArmazenadas(); ++k)
        EXPECT_NE(campo(ClasseFicha::DespesaOR, k, "FICHA").comoInteiro(), 23);
}

TEST_F(Fichas, RelacaoManualRemocaoEGravar) {
    prepara();
    const ClasseFicha d = ClasseFicha::DespesaOR;
    const size_t tres = porOrigem(d, 3), seis = porOrigem(d, 6), um = porOrigem(d, 1);
    // A related row offers nothing; a red one offers the target's allocations
    // of the same unit, nature and programme.
    EXPECT_FALSE(inc->abreLocaliza(d, um));
    ASSERT_TRUE(inc->abreLocaliza(d, tres));
    TConjunto& l = inc->conjuntoLocaliza(d);
    ASSERT_EQ(l.linhas(), 1u);
    EXPECT_EQ(l.valor(0, l.campo("FICHA")).comoInteiro(), 24);
    // No: nothing changes; Yes: related by hand, the notice goes.
    ui.respostas = {false, true};
    EXPECT_FALSE(inc->confirmaRelacao(d, tres, 0));
    EXPECT_EQ(inc->estadoFicha(d, tres), EstadoFicha::SemDestino);
    EXPECT_TRUE(inc->confirmaRelacao(d, tres, 0));
    EXPECT_EQ(ui.perguntas.back(), "Atenção|Deseja Realmente relacionar a ficha: 24?, Se esta ficha já estiver relacionada a "
                                   "outra ficha, exclua o outro relacionamento primeiro");
    EXPECT_EQ(inc->estadoFicha(d, tres), EstadoFicha::Manual);
    EXPECT_FALSE(inc->avisoFicha);
    // Delete takes it back to red; RELACIONADO stays.
    inc->removeRelacao(d, tres);
    EXPECT_EQ(inc->estadoFicha(d, tres), EstadoFicha::SemDestino);
    EXPECT_EQ(campo(d, tres, "RELACIONADO").comoTexto(), "S");
    inc->relaciona(d, tres, 24);
    // 6 goes to a number the target does not have: a new allocation; an
    // extra revenue likewise, which belongs to the target entity.
    inc->relaciona(d, seis, 9000);
    inc->relaciona(ClasseFicha::ReceitaEX, porOrigem(ClasseFicha::ReceitaEX, 9001), 7600);
    inc->Gravar();
    EXPECT_TRUE(inc->recusas().empty());
    struct Linha { int ficha, empresa, fichaUg; };
    for (const Linha& e : {Linha{22, 2, 1}, Linha{24, 2, 3}, Linha{9000, 2, 6}, Linha{38, 2, 33}, Linha{7508, 2, 7002},
                           Linha{7600, 2, 9001}}) {
        SCOPED_TRACE(std::to_string(e.ficha));
        const char* tabela = e.ficha == 38 || (e.ficha >= 7500 && e.ficha < 8000) ? "RECDIS" : "DESDIS";
        EXPECT_EQ(numero(std::string("SELECT COUNT(*) FROM ") + tabela +
                             " WHERE FICHA = ? AND EMPRESA = ? AND EMPRESA_UG = 1 AND FICHA_UG = ?",
                         {e.ficha, e.empresa, e.fichaUg}),
                  1);
    }
    // The new allocation was not given the unit's code or the balances of the file.
    EXPECT_TRUE(dm->Conexao.valor("SELECT FICHA_EXTRA FROM DESDIS WHERE FICHA = 9000").nulo());
    // Red rows are not saved.
    EXPECT_EQ(numero("SELECT COUNT(*) FROM DESDIS WHERE EMPRESA_UG = 1 AND FICHA_UG IN (9, 12, 15)"), 0);

    // The next matching finds the saved relations by provenance.
    ui.mensagens.clear();
    inc->montaFichas();
    EXPECT_EQ(campo(d, porOrigem(d, 3), "FICHA").comoInteiro(), 24);
    EXPECT_EQ(campo(d, porOrigem(d, 6), "FICHA").comoInteiro(), 9000);
    EXPECT_EQ(inc->fichasSemDestino().size(), 3u);
}

TEST_F(Fichas, LocalizaDaReceitaOfereceAClasseDaLinha) {
    prepara();
    // The budget-revenue row loses its target: the lookup offers the
    // target's budget allocations (EXTRA <> 'S'), those "Gravar" looks in.
    const size_t r = porOrigem(ClasseFicha::ReceitaOR, 33);
    inc->removeRelacao(ClasseFicha::ReceitaOR, r);
    ASSERT_TRUE(inc->abreLocaliza(ClasseFicha::ReceitaOR, r));
    TConjunto& l = inc->conjuntoLocaliza(ClasseFicha::ReceitaOR);
    ASSERT_EQ(l.linhas(), 1u);
    EXPECT_EQ(l.valor(0, l.campo("FICHA")).comoInteiro(), 38);
    EXPECT_EQ(l.valor(0, l.campo("NOMRE")).comoTexto().empty(), false);
    // The extra-revenue lookup offers the target's extra allocations.
    const size_t x = porOrigem(ClasseFicha::ReceitaEX, 7002);
    inc->removeRelacao(ClasseFicha::ReceitaEX, x);
    ASSERT_TRUE(inc->abreLocaliza(ClasseFicha::ReceitaEX, x));
    EXPECT_EQ(l.linhas(), 4u);
    ui.respostas = {true};
    EXPECT_TRUE(inc->confirmaRelacao(ClasseFicha::ReceitaEX, x, 1));
    EXPECT_EQ(ui.perguntas.back(), "Atenção|Deseja Realmente relacionar a ficha: " + l.valor(1, l.campo("FICHA")).comoTexto() + "?");
}
