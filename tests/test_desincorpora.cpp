// The disincorporation on a small consolidated database: the checks and the
// two questions, the guard against later incorporated periods, the period
// condition of the first day of the year, the January deletion, the revenue
// of 3237 allocations kept, the lock date and TU_VIEWLIQ, a refused row left
// for the next attempt, and any other failure undoing everything.
#include "common/Falhas.h"
#include "data/Gatilhos.h"
#include "incorporation/desincorporacao/Desincorpora.h"
#include "support/BaseExecucao.h"
#include "support/FotoBase.h"

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

// The person, with the wait window among what happens.
struct Pessoa : InteracaoTeste {
    std::vector<std::string> eventos; // "pergunta", "aguarde:texto", "fim-aguarde", "mensagem:texto"
    bool pergunta(const std::string& titulo, const std::string& texto) override {
        eventos.push_back("pergunta");
        return InteracaoTeste::pergunta(titulo, texto);
    }
    void mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) override {
        eventos.push_back("mensagem:" + texto);
        InteracaoTeste::mensagem(tipo, titulo, texto);
    }
    void aguarde(const std::string& texto) override { eventos.push_back("aguarde:" + texto); }
    void fimAguarde() override { eventos.push_back("fim-aguarde"); }
};

const char* const kSucesso = "Desincorporação efetuada com sucesso!";

// Target entity 1 with an incorporated year: commitments 501, 502 (January),
// 504 (February), the annulments 505 (incorporated) and 506 (not), the
// carried-over 507 dated before the year and 508 left at zero; their
// liquidations and sub-commitments, payment orders with links and a discount,
// budget changes, revenue entries (one on a 3237 allocation); and entity 2's
// commitment 601, order 901 and budget change 3, which nothing touches.
class Desincorpora : public BaseExecucao {
protected:
    Pessoa pessoa;
    std::unique_ptr<Incorporacao> des;

    void SetUp() override {
        BaseExecucao::SetUp();
        des = std::make_unique<Incorporacao>(*dm, pessoa);
        des->ctx = inc->ctx;
        sql("INSERT INTO CADDECRETO (DECRETO, DTLAN) VALUES (1, '2024-01-02')");
        sql("INSERT INTO RECDIS (FICHA, EMPRESA, CODRE, VINGRUPO, VINCODIGO, EXTRA, BALCO) "
            "VALUES (21, 1, '1.1.1', '001', '001', 'N', '323701')");
        empenho(504, 10, "2024-02-10", 50, 4);
        empenho(505, 10, "2024-02-15", -20, 5);
        empenho(506, 10, "2024-02-28", -5, Valor());
        empenho(507, 11, "2023-11-20", 80, 7);
        empenho(508, 11, "2023-10-01", 0, 8);
        liquidacao(501, 1, "2024-01-05", 60);
        liquidacao(502, 1, "2024-01-06", -5);
        liquidacao(504, 1, "2024-02-11", 50);
        liquidacao(507, 1, "2023-12-01", 80);
        liquidacao(508, 1, "2023-10-02", 0);
        subempenho(501, 1, "2024-01-10", 60);
        subempenho(501, 2, "2024-01-20", -10);
        subempenho(504, 1, "2024-02-12", 50);
        subempenho(508, 1, "2023-10-03", 0);
        ordem(900, 1, "2024-01-15", 60);
        ordem(901, 2, "2024-01-15", 40);
        ordem(902, 1, "2023-10-04", 0);
        ordem(903, 1, "2024-02-12", 50);
        for (auto [pkemp, numsub, ordpg] : {std::tuple{501, 1, 900}, {508, 1, 902}, {504, 1, 903}})
            sql("INSERT INTO SUBORD (PKEMP, NUMSUB, ORDPG, COMP) VALUES (?, ?, ?, 'S')", {pkemp, numsub, ordpg});
        sql("INSERT INTO DESCSUB (FICHA, PKEMP, NUMSUB, VALOR) VALUES (20, 501, 1, 3)");
        sql("INSERT INTO DESPESITEM (PKEMP, ITEM, QTD, VLUNIT, VLTOTAL) VALUES (505, 1, 2, -10, -20)");
        sql("INSERT INTO DESPESITEM (PKEMP, ITEM, QTD, VLUNIT, VLTOTAL) VALUES (507, 1, 1, 80, 80)");
        sql("INSERT INTO VIEWLIQ_ITEM (PKEMP, NUMLIQ, ITEM, QTD, VLUNIT, VLTOTAL) VALUES (507, 1, 1, 1, 80, 80)");
        for (auto [nlanc, ficha, valor, dtlan] : {std::tuple{1, 10, 200, "2024-01-20"}, {2, 10, -30, "2024-02-20"},
                                                  {3, 30, 40, "2024-01-20"}})
            sql("INSERT INTO DESALD (NLANC, FICHA, DECRETO, VALOR, DTLAN) VALUES (?, ?, 1, ?, ?)", {nlanc, ficha, valor, dtlan});
        for (auto [nlanc, ficha, valor, dtlan] : {std::tuple{1, 20, 100, "2024-01-10"}, {2, 21, 70, "2024-01-11"}})
            sql("INSERT INTO RECEIT (NLANC, FICHA, CONTA, DTLAN, VAREC) VALUES (?, ?, '1111', ?, ?)", {nlanc, ficha, dtlan, valor});
    }

    void empenho(int pkemp, int ficha, const char* datae, double vadem, const Valor& pkempUg) {
        sql("INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, FICHA, CODIF, VINGRUPO, VINCODIGO, VADEM, VAPAG, EMAED, SATUA, "
            "EMPRESA_UG, PKEMP_UG) VALUES (?, 1, 'OR', ?, ?, 1, '001', '001', ?, ?, ?, ?, 7, ?)",
            {pkemp, datae, ficha, vadem, vadem, vadem, vadem, pkempUg});
    }
    void liquidacao(int pkemp, int numsub, const char* datae, double vadem) {
        sql("INSERT INTO VIEWLIQ (PKEMP, NUMSUB, DATAE, DTPAG, VADEM, VAPAG, ANULA, SATUA, SUBEMPENHADO, EMPRESA_UG, PKEMP_UG) "
            "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, 7, ?)",
            {pkemp, numsub, datae, datae, vadem, vadem, vadem, vadem, pkemp - 500});
    }
    void subempenho(int pkemp, int numsub, const char* datae, double vadem) {
        sql("INSERT INTO DESSUB (PKEMP, NUMSUB, NUMLIQ, PARCELA, DATAE, VADEM, VAPAG, ANULA, SATUA, EMAED, NUMSUBA, "
            "EMPRESA_UG, PKEMP_UG) VALUES (?, ?, 1, 1, ?, ?, ?, 0, ?, ?, 1, 7, ?)",
            {pkemp, numsub, datae, vadem, vadem, vadem, vadem, pkemp - 500});
    }
    void ordem(int ordpg, int empresa, const char* datae, double valor) {
        sql("INSERT INTO ORDPAG (ORDPG, CODIF, DATAE, DTPAG, VALOR, COMP, EMPRESA) VALUES (?, 1, ?, ?, ?, 'S', ?)",
            {ordpg, datae, datae, valor, empresa});
    }

    ResultadoDesincorporacao desincorpora(const std::string& de, const std::string& ate, bool sim = true) {
        pessoa.respostas = {sim, sim};
        pessoa.mensagens.clear();
        pessoa.eventos.clear();
        return incorp::desincorpora(*des, {de, ate, "CÂMARA"});
    }

    double num(const std::string& s, const std::vector<Valor>& p = {}) { return valor(s, p).comoDouble(); }
    double vademDespes(int pkemp) { return num("SELECT VADEM FROM DESPES WHERE PKEMP = ?", {pkemp}); }
    std::string trava() { return valor("SELECT TRAVA FROM CADCLI").comoTexto(); }
    std::vector<std::string> textos() const {
        std::vector<std::string> r;
        for (const auto& m : pessoa.mensagens) r.push_back(m.texto);
        return r;
    }
};

} // namespace

// Every check refuses before any question, with its message and the input to
// go back to; No to either question ends without a word. Nothing is written.
TEST_F(Desincorpora, ChecagensEPerguntas) {
    const FotoBase antes = fotografa(dm->Conexao);
    struct Caso {
        std::string de, ate, empresa;
        std::deque<bool> respostas;
        FimDesincorporacao fim;
        CampoDesincorporacao foco;
        std::string mensagem; // "" = none
        size_t perguntas;
    };
    const Caso casos[] = {
        {"  /  /    ", "31/03/2024", "1", {}, FimDesincorporacao::Recusada, CampoDesincorporacao::DataInicial,
         "Digite a data Inicial para Desincorporação da Entidade!", 0},
        {"01/01/2024", "", "1", {}, FimDesincorporacao::Recusada, CampoDesincorporacao::DataFinal,
         "Digite a data Final para Desincorporação da Entidade!", 0},
        {"01/04/2024", "31/03/2024", "1", {}, FimDesincorporacao::Recusada, CampoDesincorporacao::DataInicial,
         "Data Inicial deve ser menor que a Data Final!", 0},
        {"31/02/2024", "31/03/2024", "1", {}, FimDesincorporacao::Recusada, CampoDesincorporacao::DataInicial,
         "'31/02/2024' não é uma data válida!", 0},
        {"01/01/2024", "31/03/2024", " ", {}, FimDesincorporacao::Recusada, CampoDesincorporacao::Nenhum,
         "Entidade para Desincorporação deve ser Informada!", 0},
        {"01/01/2024", "31/03/2024", "1", {false}, FimDesincorporacao::NaoConfirmada, CampoDesincorporacao::Nenhum, "", 1},
        {"01/01/2024", "31/03/2024", "1", {true, false}, FimDesincorporacao::NaoConfirmada, CampoDesincorporacao::Nenhum, "", 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.de + " " + c.ate + " [" + c.empresa + "]");
        des->ctx.EMPRESA = c.empresa;
        pessoa.respostas = c.respostas;
        pessoa.mensagens.clear();
        pessoa.perguntas.clear();
        pessoa.eventos.clear();
        const ResultadoDesincorporacao r = incorp::desincorpora(*des, {c.de, c.ate, "CÂMARA"});
        EXPECT_EQ(r.fim, c.fim);
        EXPECT_EQ(r.foco, c.foco);
        EXPECT_EQ(textos(), c.mensagem.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.mensagem});
        if (!c.mensagem.empty()) {
            EXPECT_EQ(pessoa.mensagens[0].tipo, TipoMensagem::Erro);
            EXPECT_EQ(pessoa.mensagens[0].titulo, c.empresa == "1" ? "Data da Desincorporação" : "Entidade Desincorporação");
        }
        EXPECT_EQ(pessoa.perguntas.size(), c.perguntas);
        EXPECT_EQ(std::count(pessoa.eventos.begin(), pessoa.eventos.end(), "aguarde:Desincorporando"), 0);
    }
    EXPECT_EQ(pessoa.perguntas.size(), 2u);
    EXPECT_EQ(pessoa.perguntas[0], "Atenção|Deseja Desincorporar a Entidade: CÂMARA?");
    EXPECT_EQ(pessoa.perguntas[1], "Atenção|Será Desincorporado o Período de: 01/01/2024  até: 31/03/2024 da Entidade: "
                                   "CÂMARA, Deseja Realmente Continuar?");
    EXPECT_EQ(diferencas(antes, fotografa(dm->Conexao)), "");
}

// A commitment of the entity dated after the period blocks, and the message
// proposes the period from the day after to that commitment's date; one of a
// carried-over allocation, one of value 0 or one of another entity does not.
TEST_F(Desincorpora, GuardaContraPeriodosPosteriores) {
    struct Caso {
        int ficha;
        double vadem;
        bool recusa;
    };
    int pkemp = 700;
    for (const Caso& c : {Caso{11, 30, false}, Caso{10, 0, false}, Caso{30, 30, false}, Caso{10, 30, true}}) {
        SCOPED_TRACE(std::to_string(c.ficha) + " " + std::to_string(c.vadem));
        empenho(++pkemp, c.ficha, "2024-03-10", c.vadem, Valor());
        const FotoBase antes = fotografa(dm->Conexao);
        const ResultadoDesincorporacao r = desincorpora("01/02/2024", "29/02/2024");
        if (!c.recusa) {
            EXPECT_EQ(r.fim, FimDesincorporacao::Concluida) << r.erro;
            EXPECT_EQ(textos(), std::vector<std::string>{kSucesso});
            continue;
        }
        EXPECT_EQ(r.fim, FimDesincorporacao::Recusada);
        const std::string texto = "A Desincorporação não pode ser efetuada porque existem Incorporações até o Dia: "
                                  "\"10/03/2024\" para a empresa: CÂMARA. \r\n\r\nSOLUÇÃO: Desincorpore o Período de: "
                                  "\"01/03/2024\" até: \"10/03/2024\"";
        EXPECT_EQ(textos(), std::vector<std::string>{texto});
        EXPECT_EQ(pessoa.mensagens[0].titulo, "Atenção");
        EXPECT_EQ(pessoa.mensagens[0].tipo, TipoMensagem::Aviso);
        // Asked, then the wait window over the guard, closed after its box.
        EXPECT_EQ(pessoa.eventos, (std::vector<std::string>{"pergunta", "pergunta", "aguarde:Desincorporando",
                                                            "mensagem:" + texto, "fim-aguarde"}));
        EXPECT_EQ(diferencas(antes, fotografa(dm->Conexao)), "");
    }
}

// The first quarter: orders reversed, values at zero (rows dated before the
// year too, as the period starts on the first day of the year), links and
// discounts of the zeroed sub-commitments gone, items of the incorporated
// annulment zeroed, revenue of the 3237 allocation kept, the other entity
// untouched, the zero carried-over commitment kept (not a January period),
// the lock date lifted for the writes and put back, TU_VIEWLIQ active.
TEST_F(Desincorpora, PrimeiroTrimestre) {
    sql("UPDATE CADCLI SET TRAVA = '2024-01-31'");
    const ResultadoDesincorporacao r = desincorpora("01/01/2024", "31/03/2024");
    ASSERT_EQ(r.fim, FimDesincorporacao::Concluida) << r.erro;
    EXPECT_EQ(pessoa.eventos, (std::vector<std::string>{"pergunta", "pergunta", "aguarde:Desincorporando", "fim-aguarde",
                                                        std::string("mensagem:") + kSucesso}));
    EXPECT_EQ(pessoa.mensagens[0].titulo, "Atenção");

    // Orders have their own period condition: 902, dated before the year, stays.
    EXPECT_EQ(n("SELECT COUNT(*) FROM ORDPAG WHERE EMPRESA = 1 AND ORDPG <> 902 AND (VALOR <> 0 OR COMP <> 'N')"), 0);
    EXPECT_EQ(valor("SELECT COMP FROM ORDPAG WHERE ORDPG = 902").comoTexto(), "S");
    EXPECT_EQ(num("SELECT VALOR FROM ORDPAG WHERE ORDPG = 901"), 40);
    EXPECT_EQ(n("SELECT COUNT(*) FROM DESPES WHERE PKEMP < 600 AND (VADEM <> 0 OR VAPAG <> 0 OR SATUA <> 0 OR EMAED <> 0 "
                "OR SALDOSUB <> 0 OR SUBEMPENHADO <> 0 OR DTPAG IS NOT NULL OR NEMPG = 0)"),
              0);
    EXPECT_EQ(vademDespes(601), 100);
    EXPECT_EQ(n("SELECT COUNT(*) FROM VIEWLIQ WHERE VADEM <> 0 OR SATUA <> 0 OR VAPAG <> 0 OR DTPAG IS NOT NULL"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM DESSUB WHERE VADEM <> 0 OR SATUA <> 0 OR VAPAG <> 0 OR EMAED <> 0 OR NUMSUBA IS NOT NULL"), 0);
    EXPECT_EQ(linhasDe("SUBORD"), 0);
    EXPECT_EQ(linhasDe("DESCSUB"), 0);
    EXPECT_EQ(num("SELECT QTD + VLUNIT FROM DESPESITEM WHERE PKEMP = 505"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM DESALD WHERE FICHA = 10 AND VALOR <> 0"), 0);
    EXPECT_EQ(num("SELECT VALOR FROM DESALD WHERE NLANC = 3"), 40);
    EXPECT_EQ(num("SELECT VAREC FROM RECEIT WHERE NLANC = 1"), 0);
    EXPECT_EQ(num("SELECT VAREC FROM RECEIT WHERE NLANC = 2"), 70);
    EXPECT_EQ(linhasDe("DESPES", "PKEMP = 508"), 1);
    EXPECT_EQ(trava(), "31/01/2024");
    gatilhosAtivos({"TU_VIEWLIQ"});
}

// Periods are taken back from the latest: February and March first (the
// January rows and those dated before the year stay), then January, which
// also takes the rows dated before the year and then deletes the
// carried-over commitments it left at zero (503, 507 and 508, which was
// already at zero) with their liquidations, sub-commitments, links and
// items. A refused delete undoes the January deletes, is shown, and the next
// attempt completes them.
TEST_F(Desincorpora, PrimeiroDiaDoAnoEJaneiro) {
    struct Caso {
        const char* de;
        const char* ate;
        const char* falha;       // a delete refused, or null
        double v501, v504, v507; // commitment values after it (-1: deleted)
        int64_t restos;          // carried-over rows in DESPES, VIEWLIQ, DESSUB, SUBORD and the items
    };
    const Caso casos[] = {
        {"01/02/2024", "31/03/2024", nullptr, 100, 0, 80, 9},
        {"01/01/2024", "31/01/2024", "Delete from VIEWLIQ where", 0, 0, 0, 8},
        {"01/01/2024", "31/01/2024", nullptr, 0, 0, -1, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.de) + " a " + c.ate + (c.falha ? " recusando" : ""));
        if (c.falha) falhas::falhaNoTexto(c.falha, "violation of FOREIGN KEY constraint \"FK_TESTE\"");
        const ResultadoDesincorporacao r = desincorpora(c.de, c.ate);
        if (c.falha) {
            EXPECT_EQ(r.fim, FimDesincorporacao::Pendente);
            const auto t = textos();
            ASSERT_EQ(t.size(), 2u);
            EXPECT_EQ(t[0].rfind("O seguinte erro ocorreu:", 0), 0u) << t[0];
            EXPECT_EQ(t[1], "Ainda constam 1 registros com informações para desincorporar! Clique para desincorporar novamente!");
        } else {
            ASSERT_EQ(r.fim, FimDesincorporacao::Concluida) << r.erro;
        }
        EXPECT_EQ(vademDespes(501), c.v501);
        EXPECT_EQ(vademDespes(504), c.v504);
        if (c.v507 >= 0) {
            EXPECT_EQ(vademDespes(507), c.v507);
        }
        EXPECT_EQ(linhasDe("DESPES", "FICHA = 11") + linhasDe("VIEWLIQ", "PKEMP IN (507, 508)") +
                      linhasDe("DESSUB", "PKEMP IN (507, 508)") + linhasDe("SUBORD", "PKEMP IN (507, 508)") +
                      linhasDe("DESPESITEM", "PKEMP = 507") + linhasDe("VIEWLIQ_ITEM", "PKEMP = 507"),
                  c.restos);
    }
    EXPECT_EQ(linhasDe("DESPES", "PKEMP = 501"), 1);
    EXPECT_EQ(vademDespes(601), 100);
}

// Rows stamped with an hour on the period's last day belong to the period:
// the guard does not count them as a later period, the routines take them
// back, and the deposits of that day are balanced again; the preview counts
// them. A commitment of the next day still blocks.
TEST_F(Desincorpora, UltimoDiaComHora) {
    const char* const hora = "2024-02-29 15:30:00";
    empenho(510, 10, hora, 40, 10);
    liquidacao(510, 1, hora, 40);
    subempenho(510, 1, hora, 40);
    ordem(910, 1, hora, 40);
    sql("INSERT INTO SUBORD (PKEMP, NUMSUB, ORDPG, COMP) VALUES (510, 1, 910, 'S')");
    sql("INSERT INTO DESALD (NLANC, FICHA, DECRETO, VALOR, DTLAN) VALUES (4, 10, 1, 25, ?)", {hora});
    sql("INSERT INTO RECEIT (NLANC, FICHA, CONTA, DTLAN, VAREC) VALUES (3, 20, '1111', ?, 15)", {hora});
    sql("UPDATE DESCON SET EMPRESA = 1 WHERE CONTA = '1111'");
    sql("INSERT INTO ORDCRE (ORDCRE, CONTA, DTLAN, NOME, VALOR) VALUES (1, '1111', ?, 'DEPOSITO', 15)", {hora});

    ResultadoDesincorporacao r = previaDesincorporacao(*des, {"01/02/2024", "29/02/2024", "CÂMARA"});
    ASSERT_EQ(r.fim, FimDesincorporacao::NaoConfirmada) << r.erro;
    const std::vector<std::pair<std::string, int64_t>> previstas = {
        {"ESTORNA_PAGAMENTOS_MES", 2}, {"ZERA_SUBEMPENHOS_POSITIVOS", 2}, {"ZERA_LIQUIDACOES_POSITIVAS", 2},
        {"ZERA_EMPENHOS_POSITIVOS", 2}, {"ZERA_EMPENHOS_NEGATIVOS", 1}, {"ZERA_LIQUIDACOES_NEGATIVA", 0},
        {"ZERA_SUBEMPENHO_NEGATIVO", 0}, {"ZERA_EMPENHOS_NEGATIVOS_SEM_LIQUIDACAO", 2}, {"DESALD", 2}, {"RECEIT", 1}};
    EXPECT_EQ(r.linhas, previstas);

    r = desincorpora("01/02/2024", "29/02/2024");
    ASSERT_EQ(r.fim, FimDesincorporacao::Concluida) << r.erro;
    EXPECT_EQ(textos(), std::vector<std::string>{kSucesso});
    EXPECT_EQ(vademDespes(510), 0);
    EXPECT_EQ(num("SELECT VADEM FROM VIEWLIQ WHERE PKEMP = 510"), 0);
    EXPECT_EQ(num("SELECT VADEM FROM DESSUB WHERE PKEMP = 510"), 0);
    EXPECT_EQ(linhasDe("SUBORD", "PKEMP = 510"), 0);
    EXPECT_EQ(valor("SELECT COMP FROM ORDPAG WHERE ORDPG = 910").comoTexto(), "N");
    EXPECT_EQ(num("SELECT VALOR FROM DESALD WHERE NLANC = 4"), 0);
    EXPECT_EQ(num("SELECT VAREC FROM RECEIT WHERE NLANC = 3"), 0);
    // The day's deposit no longer has revenue behind it: cancelled.
    EXPECT_EQ(num("SELECT SUM(VALOR) FROM ORDCRE WHERE CONTA = '1111' AND CAST(DTLAN AS DATE) = '2024-02-29'"), 0);

    empenho(511, 10, "2024-03-01 00:00:00", 10, 11);
    r = desincorpora("01/02/2024", "29/02/2024");
    EXPECT_EQ(r.fim, FimDesincorporacao::Recusada);
}

// A row the database refuses is undone alone (all its statements), shown,
// and counted in the final message; the rest is committed, and the next
// attempt takes it back.
TEST_F(Desincorpora, LinhaRecusadaFicaParaAProxima) {
    struct Caso {
        const char* trecho;
        const char* consulta; // the refused row's value, unchanged
        double valor;
        bool mostrada;        // shown as "O seguinte erro ocorreu:"
    };
    const Caso casos[] = {
        {"UPDATE DESSUB SET EMAED=0", "SELECT VADEM FROM DESSUB WHERE PKEMP = 501 AND NUMSUB = 1", 60, true},
        {"UPDATE VIEWLIQ SET SATUA=0, DTPAG=NULL", "SELECT VADEM FROM VIEWLIQ WHERE PKEMP = 501", 60, true},
        {"UPDATE RECEIT SET VAREC=0", "SELECT VAREC FROM RECEIT WHERE NLANC = 1", 100, false},
        {"UPDATE DESALD SET VALOR=0 WHERE VALOR>0", "SELECT VALOR FROM DESALD WHERE NLANC = 1", 200, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.trecho);
        TearDown();
        SetUp();
        falhas::falhaNoTexto(c.trecho, "violation of FOREIGN KEY constraint \"FK_TESTE\"");
        ResultadoDesincorporacao r = desincorpora("01/01/2024", "31/03/2024");
        EXPECT_EQ(r.fim, FimDesincorporacao::Pendente) << r.erro;
        ASSERT_EQ(r.pendencias.size(), 1u);
        EXPECT_EQ(num(c.consulta), c.valor);
        EXPECT_EQ(vademDespes(504), 0); // the rest is done
        const auto t = textos();
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back(), "Ainda constam 1 registros com informações para desincorporar! Clique para desincorporar novamente!");
        EXPECT_EQ(t.size(), c.mostrada ? 2u : 1u);
        if (c.mostrada) {
            EXPECT_EQ(t[0].rfind("O seguinte erro ocorreu:", 0), 0u) << t[0];
        }
        gatilhosAtivos({"TU_VIEWLIQ"});

        r = desincorpora("01/01/2024", "31/03/2024");
        EXPECT_EQ(r.fim, FimDesincorporacao::Concluida) << r.erro;
        EXPECT_EQ(num(c.consulta), 0);
        EXPECT_EQ(textos(), std::vector<std::string>{kSucesso});
    }
}

// Anything else (a refused payment order, a failure anywhere, an exception
// from below) rolls the whole disincorporation back: every table, the lock
// date and TU_VIEWLIQ as before; the error is shown after the wait window closed.
TEST_F(Desincorpora, FalhaDesfazTudo) {
    sql("UPDATE CADCLI SET TRAVA = '2024-01-31'");
    const FotoBase antes = fotografa(dm->Conexao);
    struct Caso {
        const char* trecho; // a statement that fails, or
        int linha;          // the row (of any routine) where an exception comes from below
    };
    for (const Caso& c : {Caso{"UPDATE ORDPAG SET COMP='N'", 0}, Caso{"SELECT VIEWLIQ.PKEMP", 0}, Caso{nullptr, 5}}) {
        SCOPED_TRACE(c.trecho ? c.trecho : "ponto");
        if (c.trecho) {
            falhas::falhaNoTexto(c.trecho, "lock conflict on no wait transaction");
            const ResultadoDesincorporacao r = desincorpora("01/01/2024", "31/03/2024");
            EXPECT_EQ(r.fim, FimDesincorporacao::Falhou);
            EXPECT_NE(r.erro.find("lock conflict"), std::string::npos) << r.erro;
            ASSERT_FALSE(pessoa.eventos.empty());
            EXPECT_EQ(pessoa.eventos[pessoa.eventos.size() - 2], "fim-aguarde");
            EXPECT_NE(pessoa.eventos.back().find("A desincorporação foi desfeita"), std::string::npos);
        } else {
            falhas::armaPonto("linha-DESINCORPORA", c.linha, falhas::AcaoPonto::Lanca);
            EXPECT_THROW(desincorpora("01/01/2024", "31/03/2024"), falhas::PontoAtingido);
        }
        EXPECT_EQ(diferencas(antes, fotografa(dm->Conexao)), "");
        EXPECT_EQ(trava(), "31/01/2024");
        gatilhosAtivos({"TU_VIEWLIQ"});
    }
}
