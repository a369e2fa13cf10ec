// The schema script against the real engine: it applies cleanly, every column
// of the exchange tables that belongs to its database table is there with a
// compatible type and width, the named triggers and generators exist, the
// program's user can switch triggers and move generators through a server,
// switching a trigger has a visible effect, and the database refuses invalid
// writes. The metadata is read through the database layer from a database made
// by the creation routine; the privilege and write tests use databases that
// SYSDBA makes with isql, so that the program's user is not their owner.
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "data/RecordSet.h"
#include "exchange/Definicoes.h"
#include "tests/support/BaseTeste.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kimb;

namespace {

// Reads a whole file as raw bytes. A file that cannot be opened yields an empty string.
std::string leArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Reads the test server's port from the file "porta" in the folder that the environment names, and
// strips trailing newlines and spaces. Returns empty when the variable is unset or empty.
std::string portaServidor() {
    const char* d = std::getenv("QUORVEL_FBTESTE");
    if (!d || !*d) return {};
    std::string p = leArquivo(std::string(d) + "/porta");
    while (!p.empty() && (p.back() == '\n' || p.back() == ' ')) p.pop_back();
    return p;
}

struct Usuario {
    const char* nome;
    const char* senha;
};
// The owner account and the program's account. BaseEsquema compares user names with the program's
// to decide whether the database is created embedded or through the server.
const Usuario kDono{"SYSDBA", "masterkey"};
const Usuario kPrograma{"XTQRPDU0", "tlaw"};

// A database made from schema/kimb.sql by `dono`, reached through the test server.
class BaseEsquema {
public:
    // The program's user may not create databases through the server: as
    // owner it creates and builds its database in this process (embedded).
    explicit BaseEsquema(const std::string& nome, Usuario dono = kDono) {
        // The process-wide counter, together with the pid and the name, gives every database its
        // own file. This holds when test processes run in parallel and when one name is used twice
        // in a process.
        static int seq = 0;
        pasta_ = teste::pastaTemporaria();
        arquivo_ = pasta_ + "/esquema_" + std::to_string(getpid()) + "_" + std::to_string(++seq) + "_" + nome + ".fdb";
        // Removes any leftover file, so an earlier run cannot make CREATE DATABASE fail on an
        // existing file.
        std::filesystem::remove(arquivo_);
        // The DSN has the form host/port:path and uses the port read from the test server's
        // folder.
        dsn_ = "127.0.0.1/" + portaServidor() + ":" + arquivo_;
        const bool embutido = std::string(dono.nome) == kPrograma.nome;
        const std::string local = embutido ? arquivo_ : dsn_;
        // isql runs with no database argument, because the CREATE DATABASE statement itself names
        // the target, the user and the password.
        saidaCriacao_ = isqlSemBase("CREATE DATABASE '" + local + "' USER '" + dono.nome + "' PASSWORD '" + dono.senha +
                                    "' DEFAULT CHARACTER SET WIN1252;\n");
        // Scratch database: no forced writes, or every DDL commit waits for the disk.
        std::system(("gfix -write async '" + local + "' -user " + dono.nome + " -password " + dono.senha +
                     " > /dev/null 2>&1").c_str());
        // The schema is applied by the database's owner without the role. Its output is kept so
        // the tests can require it to be empty.
        saidaEsquema_ = executaArquivo(teste::pastaFontes() + "/schema/kimb.sql", local, dono, false);
    }
    // Only the database file is removed. The scratch .sql and .out files stay and are overwritten
    // by later calls.
    ~BaseEsquema() {
        std::filesystem::remove(arquivo_);
    }

    const std::string& saidaCriacao() const { return saidaCriacao_; }
    const std::string& saidaEsquema() const { return saidaEsquema_; }

    // Runs an SQL text (statements ending in ";") as `u` with the program's
    // role; returns what isql printed (errors included).
    std::string isql(const std::string& sql, Usuario u = kPrograma) {
        std::string arq = pasta_ + "/esquema_" + std::to_string(getpid()) + ".sql";
        // The temporary stream is flushed and closed at the end of this statement, so isql sees
        // the whole script.
        std::ofstream(arq, std::ios::binary) << sql << "\n";
        return executaArquivo(arq, dsn_, u, true);
    }

    // Rows of a query, one text per row (cells joined by "|" in the query itself).
    std::vector<std::string> linhas(const std::string& select, Usuario u = kPrograma) {
        // SET HEADING OFF drops the column titles, so each printed line is data. Lines are trimmed
        // at both ends and blank ones dropped; for example, "      1004  " becomes "1004". Any
        // error text isql prints comes back as rows too.
        std::string saida = isql("SET HEADING OFF;\n" + select + ";\n", u);
        std::vector<std::string> r;
        std::istringstream in(saida);
        for (std::string l; std::getline(in, l);) {
            while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
            size_t i = l.find_first_not_of(' ');
            if (i == std::string::npos) continue;
            r.push_back(l.substr(i));
        }
        return r;
    }

private:
    // Runs isql-fb quietly with the script file against banco as user u, adding the role when
    // papel is set. Stderr goes to the same file, so error messages are part of the returned text
    // and an empty result means a clean run.
    std::string executaArquivo(const std::string& arq, const std::string& banco, Usuario u, bool papel) {
        std::string saida = pasta_ + "/esquema_" + std::to_string(getpid()) + ".out";
        std::string cmd = "isql-fb -q -i '" + arq + "' '" + banco + "' -user " + u.nome + " -password " + u.senha +
                          (papel ? " -role RoleName" : "") + " > '" + saida + "' 2>&1";
        std::system(cmd.c_str());
        return leArquivo(saida);
    }
    // Used only for CREATE DATABASE: there is no database to connect to yet, so no user is passed
    // on the command line.
    std::string isqlSemBase(const std::string& sql) {
        std::string arq = pasta_ + "/esquema_" + std::to_string(getpid()) + "_cria.sql";
        std::string saida = pasta_ + "/esquema_" + std::to_string(getpid()) + "_cria.out";
        std::ofstream(arq, std::ios::binary) << sql;
        std::system(("isql-fb -q -i '" + arq + "' > '" + saida + "' 2>&1").c_str());
        return leArquivo(saida);
    }

    std::string pasta_, arquivo_, dsn_, saidaCriacao_, saidaEsquema_;
};

// Column description as the system tables hold it.
struct ColunaBanco {
    // These mirror the RDB$FIELDS values read by colunasDoBanco. A value the engine leaves null
    // arrives as 0 through COALESCE.
    int tipo = 0, subtipo = 0, comprimento = 0, precisao = 0, escala = 0;
    bool naoNulo = false;
};

// Rows of a query as texts, through the database layer.
std::vector<std::vector<std::string>> consulta(bd::Conexao& c, const std::string& sql) {
    // Reads every stored row and every field as text, in query order.
    RecordSet rs;
    bd::abreConsulta(c, rs, sql);
    std::vector<std::vector<std::string>> r;
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
        std::vector<std::string> linha;
        for (size_t j = 0; j < rs.quantidadeCampos(); ++j) linha.push_back(rs.valor(i, static_cast<int>(j)).comoTexto());
        r.push_back(std::move(linha));
    }
    return r;
}

// A database made by the creation routine, opened through the test server as
// the program's user.
struct BaseCriada {
    bd::Conexao c;
    // The connection stays open for the object's lifetime, and the metadata queries run through
    // it.
    explicit BaseCriada(const std::string& nome) {
        bd::ParametrosConexao p;
        p.banco = teste::servidorTeste() + teste::criaBaseTeste(nome);
        c.abre(p);
    }
};

// Keys are "TABLE.COLUMN", trimmed because the system tables hold padded names. Only relations
// without a system flag are read. The column's own null flag takes precedence over its domain's,
// and a missing flag counts as nullable. The length is in characters, which is what the exchange
// widths are compared with.
std::map<std::string, ColunaBanco> colunasDoBanco(bd::Conexao& c) {
    std::map<std::string, ColunaBanco> r;
    auto ls = consulta(c,
        "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
        "COALESCE(F.RDB$FIELD_SUB_TYPE, 0), COALESCE(F.RDB$CHARACTER_LENGTH, 0), "
        "COALESCE(F.RDB$FIELD_PRECISION, 0), COALESCE(F.RDB$FIELD_SCALE, 0), "
        "COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
        "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0");
    for (const auto& p : ls) {
        // Only a null flag of exactly "1" counts as NOT NULL.
        ColunaBanco col{std::stoi(p[2]), std::stoi(p[3]), std::stoi(p[4]), std::stoi(p[5]), std::stoi(p[6]),
                        p[7] == "1"};
        r[p[0] + "." + p[1]] = col;
    }
    return r;
}

// Empty when the database column can hold the exchange column; else what differs.
std::string confere(const Campo& f, const ColunaBanco& c) {
    std::ostringstream e;
    // A subtype of -1 means any subtype is accepted.
    auto tipo = [&](int t, int sub = -1) { return c.tipo == t && (sub < 0 || c.subtipo == sub); };
    switch (f.tipo) {
    case TipoCampo::Texto:
        if (!tipo(37) || c.comprimento != f.tamanho) e << "esperado VARCHAR(" << f.tamanho << ")";
        break;
    case TipoCampo::TextoFixo:
        if (!tipo(14) || c.comprimento != f.tamanho) e << "esperado CHAR(" << f.tamanho << ")";
        break;
    case TipoCampo::SmallInt:
        if (!tipo(7) || c.escala != 0) e << "esperado SMALLINT";
        break;
    case TipoCampo::Inteiro:
        if (!tipo(8) || c.escala != 0) e << "esperado INTEGER";
        break;
    case TipoCampo::BigInt:
        if (!tipo(16) || c.escala != 0) e << "esperado BIGINT";
        break;
    case TipoCampo::Double:
        if (!tipo(27)) e << "esperado DOUBLE PRECISION";
        break;
    // A decimal may be stored as any of the three integer codes, but it needs a nonzero subtype, a
    // precision equal to tamanho, and a scale equal to minus decimais. For example, NUMERIC(15,2)
    // needs precision 15 and scale -2.
    case TipoCampo::Decimal:
        if (!(tipo(7) || tipo(8) || tipo(16)) || c.subtipo == 0 || c.precisao != f.tamanho ||
            c.escala != -f.decimais)
            e << "esperado NUMERIC(" << f.tamanho << "," << f.decimais << ")";
        break;
    case TipoCampo::Data:
        if (!tipo(12)) e << "esperado DATE";
        break;
    case TipoCampo::Hora:
        if (!tipo(13)) e << "esperado TIME";
        break;
    case TipoCampo::DataHora:
        if (!tipo(35)) e << "esperado TIMESTAMP";
        break;
    case TipoCampo::Memo:
        if (!tipo(261, 1)) e << "esperado BLOB SUB_TYPE TEXT";
        break;
    case TipoCampo::Blob:
        if (!tipo(261, 0)) e << "esperado BLOB SUB_TYPE 0";
        break;
    }
    // Nullability must match both ways. The "; " separator is added only when a type message was
    // already written.
    if (f.requerido != c.naoNulo) e << (e.tellp() ? "; " : "") << (f.requerido ? "esperado NOT NULL" : "esperado anulavel");
    // The actual column is described only on a mismatch, so a match returns exactly "".
    if (!e.str().empty())
        e << " (tipo " << c.tipo << "/" << c.subtipo << ", comprimento " << c.comprimento << ", precisao " << c.precisao
          << ", escala " << c.escala << ")";
    return e.str();
}

// Exchange columns that the export takes from a joined table or computes:
// they are not columns of the database table.
const std::map<std::string, std::set<std::string>> kSoDaJuncao = {
    {"DESDIS", {"NOME"}},
    {"RECDIS", {"NOMRE"}},
    {"RECEIT", {"EMPRESA"}},
    {"RESERVA", {"EMPRESA"}},
    {"DESPES", {"EMPRESA", "BALCO", "PROCESSADO", "CODLO", "NOMECODLO"}},
    {"DESPESITEM", {"EMPRESA"}},
    {"DESPESAD", {"EMPRESA"}},
    {"DESPESADDOC", {"EMPRESA"}},
    {"DESPESADDOC_TEMP", {"EMPRESA"}},
    {"VIEWLIQ", {"FICHA", "EMPRESA"}},
    {"VIEWLIQ_ITEM", {"EMPRESA"}},
    {"DESSUB", {"FICHA", "EMPRESA"}},
    {"SUBORD", {"EMPRESA"}},
    {"DESCSUB", {"NOMRE", "BALCO", "EMPRESA"}},
    {"CHEQORD", {"EMPRESA"}},
    {"TRANSFERENCIA", {"EMPRESA"}},
};

// The exchange definition CADFUNDOXML is checked against the CADFUNDO table. Every other name is
// used as it stands.
std::string tabelaDoBanco(const std::string& tabelaTroca) {
    return tabelaTroca == "CADFUNDOXML" ? "CADFUNDO" : tabelaTroca;
}

// Base rows for the write tests: a unit, allocations, supplier, account,
// revenue allocation, decree, commitments with liquidations, sub-commitments,
// discounts and payment orders.
const char* kPreparo = R"(
INSERT INTO TABPODER (PODER, NOME) VALUES ('01', 'LEGISLATIVO');
INSERT INTO TABORGAO (PODER, ORGAO, NOME) VALUES ('01', '001', 'CAMARA');
INSERT INTO TABUNIDADE (PODER, ORGAO, UNIDADE, NOME) VALUES ('01', '001', '01', 'SECRETARIA');
INSERT INTO DESFOR (CODIF, NOME) VALUES (1, 'FORNECEDOR');
INSERT INTO BANCOS (BANCO, NOME) VALUES ('001', 'BANCO');
INSERT INTO DESCON (BANCO, CONTA, BALCO, VINGRUPO, VINCODIGO, EMPRESA) VALUES ('001', '100', '111110', '001', '001', 1);
INSERT INTO DESCON (BANCO, CONTA, BALCO, VINGRUPO, VINCODIGO, EMPRESA) VALUES ('001', '200', '111120', '001', '001', 1);
INSERT INTO RECTAB (CODRE, NOMRE, NIVEL) VALUES ('1.1', 'RECEITA', 1);
INSERT INTO RECDIS (FICHA, CODRE, VINGRUPO, VINCODIGO, EXTRA) VALUES (500, '1.1', '001', '001', 'N');
INSERT INTO CADDECRETO (DECRETO, DTLAN) VALUES (1, '2015-01-02');
INSERT INTO DESDIS (FICHA, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, EXTRA, DOTAC, ALTDO)
  SELECT F, '01', '001', '01', '001', '001', 'N', 1000, 0 FROM (
  SELECT 21 F FROM RDB$DATABASE UNION ALL SELECT 22 FROM RDB$DATABASE UNION ALL
  SELECT 31 FROM RDB$DATABASE UNION ALL SELECT 32 FROM RDB$DATABASE UNION ALL
  SELECT 51 FROM RDB$DATABASE UNION ALL SELECT 52 FROM RDB$DATABASE UNION ALL
  SELECT 61 FROM RDB$DATABASE UNION ALL SELECT 62 FROM RDB$DATABASE);
INSERT INTO DESALD (NLANC, FICHA, DECRETO, VALOR, DTLAN) VALUES (31, 31, 1, 0, '2015-01-03');
INSERT INTO DESALD (NLANC, FICHA, DECRETO, VALOR, DTLAN) VALUES (32, 32, 1, 0, '2015-01-03');
INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, FICHA, CODIF, VINGRUPO, VINCODIGO, VADEM, SUBEMPENHADO)
  SELECT P, P, 'OR', '2015-01-05', 21, 1, '001', '001', 500, 0 FROM (
  SELECT 71 P FROM RDB$DATABASE UNION ALL SELECT 72 FROM RDB$DATABASE UNION ALL
  SELECT 81 FROM RDB$DATABASE UNION ALL SELECT 82 FROM RDB$DATABASE UNION ALL
  SELECT 91 FROM RDB$DATABASE UNION ALL SELECT 92 FROM RDB$DATABASE);
INSERT INTO VIEWLIQ (PKEMP, NUMSUB, DATAE, VADEM, SUBEMPENHADO) SELECT PKEMP, 1, '2015-01-06', 300, 0 FROM DESPES WHERE PKEMP >= 81;
INSERT INTO DESSUB (PKEMP, NUMSUB, NUMLIQ, PARCELA, DATAE, VADEM, DESCO) SELECT PKEMP, 1, 1, 1, '2015-01-07', 300, 7 FROM DESPES WHERE PKEMP IN (81, 82);
INSERT INTO DESSUB (PKEMP, NUMSUB, NUMLIQ, PARCELA, DATAE, VADEM, DESCO) SELECT PKEMP, 1, 1, 1, '2015-01-07', 300, 0 FROM DESPES WHERE PKEMP IN (91, 92);
INSERT INTO DESCSUB (PKEMP, NUMSUB, FICHA, VALOR) SELECT PKEMP, 1, 500, 5 FROM DESPES WHERE PKEMP IN (91, 92);
INSERT INTO ORDPAG (ORDPG, CODIF, DATAE, DESCO, COMP)
  SELECT O, 1, '2015-01-08', 0, 'N' FROM (
  SELECT 101 O FROM RDB$DATABASE UNION ALL SELECT 102 FROM RDB$DATABASE UNION ALL
  SELECT 111 FROM RDB$DATABASE UNION ALL SELECT 112 FROM RDB$DATABASE);
INSERT INTO SUBORD (PKEMP, NUMSUB, ORDPG, COMP) VALUES (81, 1, 111, 'N');
INSERT INTO SUBORD (PKEMP, NUMSUB, ORDPG, COMP) VALUES (82, 1, 112, 'N');
UPDATE ORDPAG SET DESCO = 99 WHERE ORDPG IN (111, 112);
COMMIT;
)";

std::string substitui(std::string s, char marca, const std::string& por) {
    // Searching resumes after the inserted text. For example, "10#" with "1" gives "101" and with
    // "2" gives "102", which are the payment orders kPreparo creates.
    for (size_t i = s.find(marca); i != std::string::npos; i = s.find(marca, i + por.size())) s.replace(i, 1, por);
    return s;
}

std::optional<double> numero(const std::vector<std::string>& ls) {
    // No row, several rows, or isql's <null> all give nullopt, so a column the trigger never
    // filled matches an expected nullopt.
    if (ls.size() != 1 || ls[0] == "<null>") return std::nullopt;
    return std::stod(ls[0]);
}

} // namespace

TEST(Esquema, AplicaSemMensagensComoDonoOuComoUsuarioDoPrograma) {
    // The schema is applied both ways: by the owner through the server, and by the program's user
    // embedded. Creation and schema must both print nothing.
    for (Usuario dono : {kDono, kPrograma}) {
        BaseEsquema b("aplica", dono);
        EXPECT_EQ(b.saidaCriacao(), "") << dono.nome;
        EXPECT_EQ(b.saidaEsquema(), "") << dono.nome;
        // The role passed at connect need not exist.
        EXPECT_EQ(b.linhas("SELECT TRIM(CURRENT_USER) || '|' || TRIM(CURRENT_ROLE) FROM RDB$DATABASE"),
                  std::vector<std::string>{"XTQRPDU0|NONE"});
    }
}

TEST(Esquema, ColunasDasTabelasDeTroca) {
    BaseCriada b("esquema_colunas");
    auto colunas = colunasDoBanco(b.c);
    ASSERT_FALSE(colunas.empty());
    // The number of exchange definitions is fixed at 62, so adding or removing a definition
    // requires updating this count.
    ASSERT_EQ(troca::definicoes().size(), 62u);
    size_t conferidas = 0, total = 0, daJuncao = 0;
    for (const auto& d : troca::definicoes()) {
        std::string tabela = tabelaDoBanco(d.tabela);
        auto ex = kSoDaJuncao.find(tabela);
        // Columns that the export takes from a join or computes must be absent from the table, not
        // merely allowed.
        std::set<std::string> juncao = ex == kSoDaJuncao.end() ? std::set<std::string>{} : ex->second;
        std::set<std::string> nomes;
        total += d.campos.size();
        daJuncao += juncao.size();
        for (const auto& f : d.campos) {
            nomes.insert(f.nome);
            std::string chave = tabela + "." + f.nome;
            auto c = colunas.find(chave);
            if (juncao.count(f.nome)) {
                EXPECT_EQ(c, colunas.end()) << chave << " vem de uma junção e não deveria ser coluna da tabela";
                continue;
            }
            if (c == colunas.end()) {
                ADD_FAILURE() << chave << " não existe";
                continue;
            }
            EXPECT_EQ(confere(f, c->second), "") << chave;
            ++conferidas;
        }
        // Every listed join column must appear in the definition, so an entry left in kSoDaJuncao
        // without a matching field fails here.
        for (const auto& j : juncao) EXPECT_TRUE(nomes.count(j)) << tabela << "." << j << " não está na definição";
    }
    // This holds only when no column was missing and every join entry matched a field. It confirms
    // that every other field went through confere.
    EXPECT_EQ(conferidas, total - daJuncao);
}

TEST(Esquema, ColunasETabelasForaDoArquivoDeTroca) {
    BaseCriada b("esquema_extras");
    auto colunas = colunasDoBanco(b.c);
    const char* esperadas[] = {
        "CADCLI.EMPRESA", "CADCLI.CLNT1", "CADCLI.ENDERE", "CADCLI.CGC", "CADCLI.EST", "CADCLI.MEXER",
        "CADCLI.TRAVA", "CADCLI.TRAVADIARIO", "CADCLI.BLOQBANCO", "CADCLI.BLOQNOME", "CADCLI.BLOQMSG",
        "CADCLI.BAIXA", "VERSAO.NROSCRIPT", "PARAMORC.EXECUCAO", "LOGO.LOGO", "LOGO.MOSTRA",
        "TIPO_DOC_FINANCEIRO.CODIGO", "TIPO_DOC_FINANCEIRO.REGPADRAO", "TABEMPRESA.EMPRESA_UG",
        "DESFOR.EMPRESA_UG", "DESCSUB.CODRE", "DESCSUB.VINGRUPO", "DESCSUB.VINCODIGO", "DESCSUB.FONGRUPO",
        "RATEIO_PAGAMENTO.ID", "RATEIO_PAGAMENTO.ORDPG", "RATEIO_PAGAMENTO.ITEM", "RATEIO_PAGAMENTO.PKEMP",
        "RATEIO_PAGAMENTO.NEMPG", "RATEIO_PAGAMENTO.NUMSUB", "RATEIO_PAGAMENTO.DESCO", "RATEIO_PAGAMENTO.ANULA",
        "RATEIO_PAGAMENTO.CONTA", "RATEIO_PAGAMENTO.CHEQN", "RATEIO_PAGAMENTO.VALOR", "RATEIO_PAGAMENTO.DTLAN",
        "RATEIO_PAGAMENTO.EMPRESA", "RATEIO_PAGAMENTO.ORDPGSEQ", "RATEIO_PAGAMENTO.TIPODOCFINAN",
        "RATEIO_PAGAMENTO.CHEQORDR", "RATEIO_PAGAMENTO.FICHAREC", "SALDO_EXTRA.EMPRESA", "SALDO_EXTRA.EXTRA",
        "SALDO_EXTRA.SALDO",
    };
    for (const char* c : esperadas) EXPECT_TRUE(colunas.count(c)) << c;
    // These type codes are the ones confere names DATE (12), BLOB (261) and CHAR (14).
    EXPECT_EQ(colunas["CADCLI.TRAVA"].tipo, 12);
    EXPECT_EQ(colunas["LOGO.LOGO"].tipo, 261);
    EXPECT_EQ(colunas["LOGO.MOSTRA"].tipo, 14);
    EXPECT_EQ(colunas["RATEIO_PAGAMENTO.CHEQN"].comprimento, 8);
}

TEST(Esquema, GatilhosEGeradoresNomeados) {
    BaseCriada b("esquema_nomes");
    std::set<std::string> gatilhos;
    // Each row is "name|table|inactive flag", so every expected entry also checks the trigger's
    // table and that it is active right after creation.
    for (const auto& l : consulta(b.c, "SELECT TRIM(RDB$TRIGGER_NAME) || '|' || TRIM(RDB$RELATION_NAME) || '|' || "
                                       "COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS "
                                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        gatilhos.insert(l[0]);
    const char* esperados[] = {
        "TI_DESALD_SALDOFICHA|DESALD|0",       "TU_DESALD_SALDOFICHA|DESALD|0",
        "TI_DESDIS_SALDOFICHA|DESDIS|0",       "TU_DESDIS_SALDOFICHA|DESDIS|0",
        "TU_DESDIS_SALDOFICHARESERVA|DESDIS|0", "TU_DESPES_SALDO_SUBEMPENHAR|DESPES|0",
        "TI_SUBORD_DESCO|SUBORD|0",            "TU_SUBORD_DESCO|SUBORD|0",
        "TU_DESCSUB|DESCSUB|0",                "TU_VIEWLIQ_SALDO_SUBEMPENHAR|VIEWLIQ|0",
        "TU_VIEWLIQ|VIEWLIQ|0",
    };
    for (const char* g : esperados) EXPECT_TRUE(gatilhos.count(g)) << g;

    std::set<std::string> geradores;
    for (const auto& l :
         consulta(b.c, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        geradores.insert(l[0]);
    // Only the existence of these generators is checked here; moving them is tested below.
    for (const char* g : {"GEN_DESPES", "GEN_ORDPAG", "GEN_CHEQORD", "GEN_ORDCRE"}) EXPECT_TRUE(geradores.count(g)) << g;
}

// Through the server, as the program's user (not the owner): switch each named
// trigger off, write, see no effect; switch it on, write, see the effect.
TEST(Esquema, GatilhosDesligadosELigadosPeloUsuarioDoPrograma) {
    BaseEsquema b("gatilhos");
    ASSERT_EQ(b.saidaEsquema(), "");
    // The base rows must load as the program's user without any output.
    ASSERT_EQ(b.isql(kPreparo), "");

    struct Caso {
        const char* gatilho;
        const char* acao;  // '#' becomes 1 with the trigger off, 2 with it on
        const char* sonda; // one number (or <null>)
        // The expected probe values are given with the trigger off and with it on. nullopt stands
        // where the column stays null with the trigger off.
        std::optional<double> desligado, ligado;
    };
    const Caso casos[] = {
        {"TI_DESALD_SALDOFICHA", "INSERT INTO DESALD (NLANC, FICHA, DECRETO, VALOR, DTLAN) VALUES (0, 2#, 1, 100, '2015-02-01')",
         "SELECT ALTDO FROM DESDIS WHERE FICHA = 2#", 0.0, 100.0},
        {"TU_DESALD_SALDOFICHA", "UPDATE DESALD SET VALOR = 10 WHERE NLANC = 3#",
         "SELECT ALTDO FROM DESDIS WHERE FICHA = 3#", 0.0, 10.0},
        {"TI_DESDIS_SALDOFICHA",
         "INSERT INTO DESDIS (FICHA, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, EXTRA, DOTAC) "
         "VALUES (4#, '01', '001', '01', '001', '001', 'N', 700)",
         "SELECT SATUA FROM DESDIS WHERE FICHA = 4#", std::nullopt, 700.0},
        {"TU_DESDIS_SALDOFICHA", "UPDATE DESDIS SET DOTAC = 1500 WHERE FICHA = 5#",
         "SELECT SATUA FROM DESDIS WHERE FICHA = 5#", 1000.0, 1500.0},
        {"TU_DESDIS_SALDOFICHARESERVA", "UPDATE DESDIS SET TOTRESERVA = 200 WHERE FICHA = 6#",
         "SELECT SALDO_RESERVA FROM DESDIS WHERE FICHA = 6#", 1000.0, 800.0},
        {"TU_DESPES_SALDO_SUBEMPENHAR", "UPDATE DESPES SET VADEM = 600 WHERE PKEMP = 7#",
         "SELECT SALDOSUB FROM DESPES WHERE PKEMP = 7#", std::nullopt, 600.0},
        {"TU_VIEWLIQ_SALDO_SUBEMPENHAR", "UPDATE VIEWLIQ SET VADEM = 400 WHERE PKEMP = 8#",
         "SELECT SATUA FROM VIEWLIQ WHERE PKEMP = 8#", std::nullopt, 400.0},
        {"TU_VIEWLIQ", "UPDATE VIEWLIQ SET VADEM = 400 WHERE PKEMP = 9#",
         "SELECT SUBEMPENHADO FROM DESPES WHERE PKEMP = 9#", 0.0, 400.0},
        {"TU_DESCSUB", "UPDATE DESCSUB SET VALOR = 15 WHERE PKEMP = 9#",
         "SELECT DESCO FROM DESSUB WHERE PKEMP = 9#", 0.0, 15.0},
        {"TI_SUBORD_DESCO", "INSERT INTO SUBORD (PKEMP, NUMSUB, ORDPG, COMP) VALUES (8#, 1, 10#, 'N')",
         "SELECT DESCO FROM ORDPAG WHERE ORDPG = 10#", 0.0, 7.0},
        {"TU_SUBORD_DESCO", "UPDATE SUBORD SET COMP = 'S' WHERE ORDPG = 11#",
         "SELECT DESCO FROM ORDPAG WHERE ORDPG = 11#", 99.0, 7.0},
    };
    for (const auto& c : casos) {
        // Step 1 (off) writes the rows whose key ends in 1, and step 2 (on) those ending in 2, so
        // each step starts from equally prepared rows. For example, the DESALD insert goes to
        // ficha 21, whose ALTDO stays 0, and then to ficha 22, whose ALTDO becomes 100.
        for (int passo : {1, 2}) {
            const bool ligado = passo == 2;
            std::string n = std::to_string(passo);
            // The ALTER is committed before the write, so the write runs with the new trigger
            // state.
            std::string saida = b.isql(std::string("ALTER TRIGGER ") + c.gatilho + (ligado ? " ACTIVE" : " INACTIVE") +
                                       ";\nCOMMIT;\n" + substitui(c.acao, '#', n) + ";\nCOMMIT;\n");
            EXPECT_EQ(saida, "") << c.gatilho << " passo " << passo;
            // The flag is read back ("1" inactive, "0" active) to show that the program's user
            // really switched the trigger, not only that isql printed nothing.
            auto estado = b.linhas(std::string("SELECT RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '") +
                                   c.gatilho + "'");
            EXPECT_EQ(estado, std::vector<std::string>{ligado ? "0" : "1"}) << c.gatilho;
            auto valor = numero(b.linhas(substitui(c.sonda, '#', n)));
            EXPECT_EQ(valor, ligado ? c.ligado : c.desligado) << c.gatilho << (ligado ? " ligado" : " desligado");
        }
    }
}

TEST(Esquema, GeradoresMovidosPeloUsuarioDoPrograma) {
    BaseEsquema b("geradores");
    ASSERT_EQ(b.saidaEsquema(), "");
    for (const char* g : {"GEN_DESPES", "GEN_ORDPAG", "GEN_CHEQORD", "GEN_ORDCRE"}) {
        // The program's user sets each generator to 1004. GEN_ID with step 0 then reads the
        // current value without changing it.
        EXPECT_EQ(b.isql(std::string("SET GENERATOR ") + g + " TO 1004;\nCOMMIT;\n"), "") << g;
        EXPECT_EQ(b.linhas(std::string("SELECT GEN_ID(") + g + ", 0) FROM RDB$DATABASE"),
                  std::vector<std::string>{"1004"})
            << g;
    }
}

// Rows inserted with key 0 or null are numbered from the table's generator;
// when its value is already taken by a key written by hand, numbering goes on
// after the highest key.
TEST(Esquema, NumeracaoDeLinhasComChaveZero) {
    BaseEsquema b("numeracao");
    ASSERT_EQ(b.saidaEsquema(), "");
    ASSERT_EQ(b.isql(kPreparo), "");
    struct Caso {
        const char* tabela;
        const char* chave;
        const char* insercao; // '#' becomes the key: 1 and 5 by hand, then 0, then NULL
    };
    const Caso casos[] = {
        {"DESALD", "NLANC", "INSERT INTO DESALD (NLANC, FICHA, DECRETO, VALOR, DTLAN) VALUES (#, 21, 1, 1, '2015-03-01')"},
        {"RESERVA", "RESERVA", "INSERT INTO RESERVA (RESERVA, FICHA, VALOR) VALUES (#, 21, 1)"},
        {"TRANSFERENCIA", "NTRANSF",
         "INSERT INTO TRANSFERENCIA (NTRANSF, CONTAORIGEM, CONTADESTINO, DTLAN, VALOR) VALUES (#, '100', '200', '2015-03-01', 1)"},
        {"CONDIA_TCE", "SEQUENCIA", "INSERT INTO CONDIA_TCE (SEQUENCIA, UG, DEBIT) VALUES (#, 1, 1)"},
        {"ORDCRE", "ORDCRE", "INSERT INTO ORDCRE (ORDCRE, CONTA, DTLAN, VALOR) VALUES (#, '100', '2015-03-01', 1)"},
        {"RATEIO_PAGAMENTO", "ID", "INSERT INTO RATEIO_PAGAMENTO (ID, VALOR) VALUES (#, 1)"},
        {"DESPES", "PKEMP",
         "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, CODIF, VINGRUPO, VINCODIGO) VALUES (#, 1, 'OR', '2015-03-01', 1, '001', '001')"},
        {"ORDPAG", "ORDPG", "INSERT INTO ORDPAG (ORDPG, CODIF) VALUES (#, 1)"},
        {"CHEQORD", "CHEQORD", "INSERT INTO CHEQORD (ORDPG, CHEQORD, CONTA) VALUES (101, #, '100')"},
    };
    for (const auto& c : casos) {
        // Keys 1 and 5 are written by hand first.
        ASSERT_EQ(b.isql(substitui(c.insercao, '#', "1") + ";\n" + substitui(c.insercao, '#', "5") + ";\nCOMMIT;\n"), "")
            << c.tabela;
        // The cast makes every key type print as a plain integer that stol can read.
        const std::string maior = std::string("SELECT CAST(MAX(") + c.chave + ") AS BIGINT) FROM " + c.tabela;
        auto antes = b.linhas(maior);
        ASSERT_EQ(antes.size(), 1u) << c.tabela;
        // m is the highest key so far. It is 5 unless kPreparo rows are higher; for DESPES, m is
        // 92.
        const long m = std::stol(antes[0]);
        EXPECT_EQ(b.isql(substitui(c.insercao, '#', "0") + ";\n" + substitui(c.insercao, '#', "NULL") + ";\nCOMMIT;\n"),
                  "")
            << c.tabela;
        auto novas = b.linhas(std::string("SELECT CAST(") + c.chave + " AS BIGINT) FROM " + c.tabela + " WHERE " +
                              c.chave + " > " + std::to_string(m) + " ORDER BY 1");
        // The 0 insert and the NULL insert must get m+1 and m+2. For DESPES that is 93 and 94; for
        // CHEQORD it is 6 and 7.
        EXPECT_EQ(novas, (std::vector<std::string>{std::to_string(m + 1), std::to_string(m + 2)})) << c.tabela;
    }
}

TEST(Esquema, EscritasRecusadas) {
    BaseEsquema b("recusas");
    ASSERT_EQ(b.saidaEsquema(), "");
    ASSERT_EQ(b.isql(kPreparo), "");
    struct Caso {
        const char* descricao;
        const char* sql;
        const char* erro;
    };
    const Caso casos[] = {
        {"coluna obrigatória", "INSERT INTO RECEIT (NLANC, FICHA, DTLAN, CONTA) VALUES (900, 500, '2015-01-05', NULL)",
         "validation error for column \"RECEIT\".\"CONTA\""},
        {"chave repetida", "INSERT INTO TABPODER (PODER, NOME) VALUES ('01', 'OUTRO')",
         "violation of PRIMARY or UNIQUE KEY constraint \"PK_TABPODER\""},
        {"ficha inexistente no empenho",
         "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, FICHA, CODIF, VINGRUPO, VINCODIGO) "
         "VALUES (900, 1, 'OR', '2015-01-05', 9999, 1, '001', '001')",
         "violation of FOREIGN KEY constraint \"FK_DESPES_FICHA\""},
        {"conta inexistente na receita",
         "INSERT INTO RECEIT (NLANC, FICHA, DTLAN, CONTA) VALUES (901, 500, '2015-01-05', '999')",
         "violation of FOREIGN KEY constraint \"FK_RECEIT_CONTA\""},
        {"desconto sem ficha de receita",
         "INSERT INTO DESCSUB (PKEMP, NUMSUB, FICHA, VALOR) VALUES (81, 1, NULL, 1)",
         "validation error for column \"DESCSUB\".\"FICHA\""},
        {"unidade inexistente na ficha",
         "INSERT INTO DESDIS (FICHA, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, EXTRA) "
         "VALUES (900, '02', '001', '01', '001', '001', 'N')",
         "violation of FOREIGN KEY constraint \"FK_DESDIS_CODLO\""},
        {"ficha extra fora de S/N", "UPDATE DESDIS SET EXTRA = 'X' WHERE FICHA = 21",
         "Operation violates CHECK constraint CK_DESDIS_EXTRA"},
    };
    for (const auto& c : casos) {
        // Each write must fail, and the expected message is looked for anywhere in isql's output.
        std::string saida = b.isql(std::string(c.sql) + ";\nCOMMIT;\n");
        EXPECT_NE(saida.find(c.erro), std::string::npos) << c.descricao << ": " << saida;
    }
}

// Budget changes dated up to the lock date are refused until the lock is lifted.
TEST(Esquema, TravaRecusaAlteracaoOrcamentariaDoPeriodoEncerrado) {
    BaseEsquema b("trava");
    ASSERT_EQ(b.saidaEsquema(), "");
    ASSERT_EQ(b.isql(kPreparo), "");
    // Sets the lock date on the first day of the exercise's closing period.
    ASSERT_EQ(b.isql("INSERT INTO CADCLI (EMPRESA, TRAVA) VALUES (1, '2015-01-31');\nCOMMIT;\n"), "");
    // The time falls on the lock date itself, so the refusal shows that the lock covers that whole
    // day.
    const std::string insere =
        "INSERT INTO DESALD (NLANC, FICHA, DECRETO, VALOR, DTLAN) VALUES (0, 22, 1, 5, '2015-01-31 10:00:00');\nCOMMIT;\n";
    EXPECT_NE(b.isql(insere).find("E_PERIODO_ENCERRADO"), std::string::npos);
    // Changing a row dated before the lock date (NLANC 31, 2015-01-03) is refused as well.
    EXPECT_NE(b.isql("UPDATE DESALD SET VALOR = 1 WHERE NLANC = 31;\nCOMMIT;\n").find("E_PERIODO_ENCERRADO"),
              std::string::npos);
    // A write dated the day after the lock date is accepted.
    EXPECT_EQ(b.isql("INSERT INTO DESALD (NLANC, FICHA, DECRETO, VALOR, DTLAN) VALUES (0, 22, 1, 5, '2015-02-01');\n"
                     "COMMIT;\n"),
              "");
    // Lifting the lock in the same script lets the insert that was refused before go through.
    EXPECT_EQ(b.isql("UPDATE CADCLI SET TRAVA = NULL;\nCOMMIT;\n" + insere), "");
    // Ficha 22 ends with the 2015-02-01 row and the row written after the lock was lifted.
    EXPECT_EQ(b.linhas("SELECT COUNT(*) FROM DESALD WHERE FICHA = 22"), std::vector<std::string>{"2"});
}
