// Guards of temporary changes (triggers switched off, the lock date lifted),
// the trigger recovery journal, and the fault injection that tests them: a
// step that fails half-way, in this process or killed in a child, leaves
// triggers on, the lock date in place and nothing half-written.
#include "common/Falhas.h"
#include "data/Bloqueios.h"
#include "data/Gatilhos.h"
#include "dm/BaseDados.h"
#include "support/BaseTeste.h"
#include "support/InteracaoTeste.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kGatilhos = {"TI_DESALD_SALDOFICHA", "TU_DESALD_SALDOFICHA"};

// A consolidated database closed up to 31/03/2024 with one allocation and one
// decree: a budget change dated in February is refused unless the lock date
// is lifted, and raises the allocation's ALTDO unless the triggers are off.
struct Guardas : ::testing::Test {
    InteracaoTeste ui;
    std::unique_ptr<TDM> dm;
    std::string banco;

    void SetUp() override {
        falhas::desarma();
        banco = criaBaseTeste("guardas_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        dm = std::make_unique<TDM>(ui, false);
        dm->conectaEm(banco);
        auto& c = dm->Conexao;
        c.executa("INSERT INTO TABPODER (PODER, NOME) VALUES ('01', 'Executivo')");
        c.executa("INSERT INTO TABORGAO (PODER, ORGAO, NOME) VALUES ('01', '001', 'Gabinete')");
        c.executa("INSERT INTO TABUNIDADE (PODER, ORGAO, UNIDADE, NOME) VALUES ('01', '001', '01', 'Gabinete')");
        c.executa("INSERT INTO DESDIS (FICHA, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, EXTRA, ALTDO) "
                  "VALUES (1, '01', '001', '01', '110', '000', 'N', 0)");
        c.executa("INSERT INTO CADDECRETO (DECRETO, DTLAN) VALUES (1, ?)", {Valor(Data::deAMD(2024, 1, 10))});
        c.executa("UPDATE CADCLI SET TRAVA = ?", {Valor(Data::deAMD(2024, 3, 31))});
    }
    void TearDown() override { falhas::desarma(); }

    bool ativo(const std::string& g) { return bd::gatilhoAtivo(dm->Conexao, g); }
    Valor trava() { return dm->Conexao.valor("SELECT TRAVA FROM CADCLI"); }
    int64_t alteracoes() { return dm->Conexao.valor("SELECT COUNT(*) FROM DESALD").comoInteiro(); }
    double altdo() { return dm->Conexao.valor("SELECT ALTDO FROM DESDIS WHERE FICHA = 1").comoDouble(); }
    std::string diario() { return bd::arquivoDiarioGatilhos(dm->Conexao.parametros().banco); }
    std::string textoDiario() {
        std::ifstream f(diario());
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    void alteracao(bd::Transacao& t, int nlanc) {
        dm->qrAtualiza(t, "INSERT INTO DESALD (NLANC, FICHA, DECRETO, VALOR, DTLAN) VALUES (?, 1, 1, ?, ?)",
                       {Valor(nlanc), Valor(Decimal{10050, 2}), Valor(Data::deAMD(2024, 2, 15))});
    }
};

} // namespace

TEST_F(Guardas, PassoCompletoGravaComGatilhosDesligadosETravaDeVolta) {
    {
        bd::GatilhosDesligados g(dm->Conexao, kGatilhos, ui);
        EXPECT_FALSE(ativo("TI_DESALD_SALDOFICHA"));
        bd::Transacao t(dm->Conexao);
        {
            bd::TravaLevantada trava(t);
            EXPECT_TRUE(dm->qrAtualizaValor(t, "SELECT TRAVA FROM CADCLI").nulo());
            alteracao(t, 1);
        }
        EXPECT_EQ(dm->qrAtualizaValor(t, "SELECT TRAVA FROM CADCLI").comoData(), Data::deAMD(2024, 3, 31));
        t.commit();
    }
    EXPECT_TRUE(ativo("TI_DESALD_SALDOFICHA"));
    EXPECT_TRUE(ativo("TU_DESALD_SALDOFICHA"));
    EXPECT_EQ(alteracoes(), 1);
    EXPECT_EQ(altdo(), 0.0); // written with the balance trigger off
    EXPECT_FALSE(fs::exists(diario()));
    EXPECT_TRUE(ui.mensagens.empty());
    // Without the guard the closed period refuses the change.
    bd::Transacao t(dm->Conexao);
    EXPECT_THROW(alteracao(t, 2), bd::ErroBanco);
}

TEST_F(Guardas, ObservadorSabeOsGatilhosQueAGuardaDesliga) {
    bd::alteraGatilho(dm->Conexao, "TU_DESALD_SALDOFICHA", false); // already off: the guard leaves it
    std::vector<std::string> ouvidos;
    bd::observaGatilhosDesligados([&](const std::string& n) { ouvidos.push_back(n); });
    { bd::GatilhosDesligados g(dm->Conexao, kGatilhos, ui); }
    bd::observaGatilhosDesligados({});
    { bd::GatilhosDesligados g(dm->Conexao, kGatilhos, ui); } // no observer any more
    EXPECT_EQ(ouvidos, std::vector<std::string>{"TI_DESALD_SALDOFICHA"});
    EXPECT_TRUE(ativo("TI_DESALD_SALDOFICHA"));
    EXPECT_FALSE(ativo("TU_DESALD_SALDOFICHA"));
}

TEST_F(Guardas, FalhaInjetadaNoMeioDoPassoNaoDeixaNadaPelaMetade) {
    // The second budget change of the step fails as the engine would refuse it.
    try {
        bd::GatilhosDesligados g(dm->Conexao, kGatilhos, ui);
        bd::Transacao t(dm->Conexao);
        bd::TravaLevantada trava(t);
        falhas::falhaNoComando(2); // the statement after the next one
        alteracao(t, 1);
        alteracao(t, 2);
        t.commit();
        FAIL() << "a falha injetada não ocorreu";
    } catch (const bd::ErroBanco& e) {
        EXPECT_NE(std::string(e.what()).find("falha injetada"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(ativo("TI_DESALD_SALDOFICHA"));
    EXPECT_TRUE(ativo("TU_DESALD_SALDOFICHA"));
    EXPECT_EQ(trava().comoData(), Data::deAMD(2024, 3, 31));
    EXPECT_EQ(alteracoes(), 0);
    EXPECT_EQ(dm->Conexao.transacoesAbertas(), 0);
    EXPECT_FALSE(fs::exists(diario()));
}

TEST_F(Guardas, TravaNulaFicaNulaECommitSemRestaurarRecolocaAData) {
    struct Caso { Valor antes; } casos[] = {{Valor()}, {Valor(Data::deAMD(2024, 3, 31))}};
    for (const auto& k : casos) {
        dm->Conexao.executa("UPDATE CADCLI SET TRAVA = ?", {k.antes});
        bd::Transacao t(dm->Conexao);
        bd::TravaLevantada fora(t);
        {
            bd::TravaLevantada dentro(t); // a nested lift finds NULL and leaves NULL
        }
        EXPECT_TRUE(dm->qrAtualizaValor(t, "SELECT TRAVA FROM CADCLI").nulo());
        t.commit(); // the guard is still alive: the commit puts the date back first
        EXPECT_EQ(trava(), k.antes) << k.antes.comoTexto();
    }
    // A date that cannot be put back keeps the unit of work from committing.
    dm->Conexao.executa("UPDATE CADCLI SET TRAVA = ?", {Valor(Data::deAMD(2024, 3, 31))});
    bd::Transacao t(dm->Conexao);
    {
        bd::TravaLevantada trava(t);
        alteracao(t, 1);
        falhas::falhaNoTexto("UPDATE CADCLI SET TRAVA = ?");
    }
    EXPECT_THROW(t.commit(), Erro);
    EXPECT_FALSE(t.ativa());
    EXPECT_EQ(trava().comoData(), Data::deAMD(2024, 3, 31));
    EXPECT_EQ(alteracoes(), 0);
}

TEST_F(Guardas, GatilhoNoDiarioAntesDeDesligarEReligarQueFalhaEAvisado) {
    // At the moment of the switch the journal already names the trigger.
    falhas::armaPonto("gatilho-no-diario", 1, falhas::AcaoPonto::Lanca);
    EXPECT_THROW(bd::GatilhosDesligados(dm->Conexao, kGatilhos, ui), falhas::PontoAtingido);
    // (the guard never switched it: the entry is dropped by the recovery)
    EXPECT_NE(textoDiario().find("\tTI_DESALD_SALDOFICHA\n"), std::string::npos) << textoDiario();
    EXPECT_NE(textoDiario().find("BANCO\t" + fs::weakly_canonical(banco).string()), std::string::npos);
    EXPECT_TRUE(ativo("TI_DESALD_SALDOFICHA"));

    // Switching one back on fails: the person is told, it stays off and in
    // the journal.
    {
        bd::GatilhosDesligados g(dm->Conexao, kGatilhos, ui);
        falhas::falhaNoTexto("ALTER TRIGGER TI_DESALD_SALDOFICHA ACTIVE");
    }
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_EQ(ui.mensagens[0].tipo, TipoMensagem::Erro);
    EXPECT_NE(ui.mensagens[0].texto.find("Não foi possível religar os gatilhos"), std::string::npos);
    EXPECT_NE(ui.mensagens[0].texto.find("TI_DESALD_SALDOFICHA: "), std::string::npos) << ui.mensagens[0].texto;
    EXPECT_FALSE(ativo("TI_DESALD_SALDOFICHA"));
    EXPECT_TRUE(ativo("TU_DESALD_SALDOFICHA"));

    // The recovery leaves the entries of a process that is still running (this
    // one) alone; another connection of the same data module after it ends
    // puts the trigger back and says so. Simulated here by rewriting the
    // journal's process as one that no longer exists and closing the
    // attachment that switched the trigger off.
    EXPECT_TRUE(bd::recuperaGatilhos(dm->Conexao, ui).empty());
    EXPECT_FALSE(ativo("TI_DESALD_SALDOFICHA"));
    std::string texto = textoDiario();
    for (size_t p = 0; (p = texto.find("\nG\t", p)) != std::string::npos; ++p) {
        size_t pid = texto.find('\t', texto.find('\t', p + 3) + 1) + 1; // machine, boot, then the PID
        texto.replace(pid, texto.find('\t', pid) - pid, "999999999");
    }
    std::ofstream(diario()) << texto;
    ui.mensagens.clear();
    dm->Conexao.fecha();
    InteracaoTeste outra;
    TDM nova(outra, false);
    nova.conectaEm(banco);
    dm->Conexao.abre(bd::ParametrosConexao{banco});
    EXPECT_TRUE(ativo("TI_DESALD_SALDOFICHA"));
    ASSERT_EQ(outra.mensagens.size(), 1u);
    EXPECT_EQ(outra.mensagens[0].titulo, "Atenção");
    EXPECT_NE(outra.mensagens[0].texto.find("Foram religados:\nTI_DESALD_SALDOFICHA"), std::string::npos)
        << outra.mensagens[0].texto;
    EXPECT_FALSE(fs::exists(diario()));
}

TEST_F(Guardas, GatilhosDesligadosDentroDeUmaTransacaoAberta) {
    // The step's unit of work may already be open when the triggers go off:
    // its later statements run without them.
    bd::Transacao t(dm->Conexao);
    bd::TravaLevantada trava(t);
    {
        bd::GatilhosDesligados g(dm->Conexao, {"TI_DESALD_SALDOFICHA"}, ui);
        alteracao(t, 1);
    }
    alteracao(t, 2);
    t.commit();
    EXPECT_DOUBLE_EQ(altdo(), 100.5); // only the second change went through the trigger
}

TEST(Falhas, ComandoPorNumeroOuTextoEPontoNomeado) {
    bd::ParametrosConexao p;
    p.banco = criaBaseScript("falhas", "mini.sql");
    bd::Conexao c(p);
    falhas::falhaNoComando(2, "violation of FOREIGN KEY constraint \"FK_X\" on table \"T\"");
    EXPECT_NO_THROW(c.valor("SELECT 1 FROM RDB$DATABASE"));
    try {
        c.valor("SELECT 2 FROM RDB$DATABASE");
        ADD_FAILURE();
    } catch (const bd::ErroBanco& e) {
        EXPECT_EQ(e.textoMotor(), "violation of FOREIGN KEY constraint \"FK_X\" on table \"T\"");
    }
    EXPECT_NO_THROW(c.valor("SELECT 3 FROM RDB$DATABASE")); // once only
    falhas::falhaNoTexto("TIPOS");
    EXPECT_NO_THROW(c.valor("SELECT 1 FROM RDB$DATABASE"));
    EXPECT_THROW(c.valor("SELECT COUNT(*) FROM TIPOS"), bd::ErroBanco);
    EXPECT_NO_THROW(c.valor("SELECT COUNT(*) FROM TIPOS"));
    falhas::armaPonto("aqui", 2, falhas::AcaoPonto::Lanca);
    EXPECT_NO_THROW(falhas::pontoDeMorte("aqui"));
    EXPECT_NO_THROW(falhas::pontoDeMorte("ali"));
    EXPECT_THROW(falhas::pontoDeMorte("aqui"), falhas::PontoAtingido);
    EXPECT_NO_THROW(falhas::pontoDeMorte("aqui"));
}

// A process killed in the middle of the step: its unit of work is gone, its
// triggers stay off until the next program run on that database (here
// quorvel-cli) puts them back and says so.
TEST_F(Guardas, ProcessoMortoNoMeioDoPassoTemGatilhosReligadosNaProximaExecucao) {
    Saida morto = roda("tests/filho_passo", banco, "QUORVEL_MATA_EM=meio-do-passo");
    EXPECT_EQ(morto.sinal, SIGKILL) << morto.rc << "\n" << morto.texto;
    EXPECT_EQ(morto.texto.find("passo concluído"), std::string::npos);
    dm->Conexao.fecha();
    dm->Conexao.abre(bd::ParametrosConexao{banco});
    EXPECT_FALSE(ativo("TI_DESALD_SALDOFICHA"));
    EXPECT_FALSE(ativo("TU_DESALD_SALDOFICHA"));
    EXPECT_EQ(trava().comoData(), Data::deAMD(2024, 3, 31));
    EXPECT_EQ(alteracoes(), 0);
    dm->Conexao.fecha();

    Saida cli = roda("tools/quorvel-cli", "--base " + banco + " verificar --ate-mes 01");
    EXPECT_NE(cli.texto.find("Foram religados:\nTI_DESALD_SALDOFICHA\nTU_DESALD_SALDOFICHA"), std::string::npos)
        << cli.texto;
    dm->Conexao.abre(bd::ParametrosConexao{banco});
    EXPECT_TRUE(ativo("TI_DESALD_SALDOFICHA"));
    EXPECT_TRUE(ativo("TU_DESALD_SALDOFICHA"));
    EXPECT_FALSE(fs::exists(diario()));

    // Killed after the second trigger was written to the journal but before
    // it was switched off: only the first is put back; nothing else is said.
    Saida meio = roda("tests/filho_passo", banco, "QUORVEL_MATA_EM=gatilho-no-diario:2");
    EXPECT_EQ(meio.sinal, SIGKILL) << meio.texto;
    dm->Conexao.fecha();
    Saida cli2 = roda("tools/quorvel-cli", "--base " + banco + " verificar --ate-mes 01");
    EXPECT_NE(cli2.texto.find("Foram religados:\nTI_DESALD_SALDOFICHA\n"), std::string::npos) << cli2.texto;
    EXPECT_EQ(cli2.texto.find("TU_DESALD_SALDOFICHA"), std::string::npos) << cli2.texto;

    // A statement made to fail in the child: the step ends with the error,
    // everything put back by the guards.
    Saida falha = roda("tests/filho_passo", banco, "QUORVEL_FALHA_TEXTO='INSERT INTO DESALD'");
    EXPECT_EQ(falha.rc, 1) << falha.texto;
    EXPECT_NE(falha.texto.find("falha injetada"), std::string::npos) << falha.texto;
    // and without any: the step completes
    Saida ok = roda("tests/filho_passo", banco);
    EXPECT_EQ(ok.rc, 0) << ok.texto;
    dm->Conexao.abre(bd::ParametrosConexao{banco});
    EXPECT_TRUE(ativo("TI_DESALD_SALDOFICHA"));
    EXPECT_EQ(trava().comoData(), Data::deAMD(2024, 3, 31));
    EXPECT_EQ(alteracoes(), 1);
    EXPECT_EQ(altdo(), 0.0);
}
