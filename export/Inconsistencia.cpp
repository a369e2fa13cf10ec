#include "export/Inconsistencia.h"

#include "common/Erro.h"
#include "common/Texto.h"
#include "dm/BaseDados.h"
#include "data/Comando.h"
#include "data/Transacao.h"

#include <array>
#include <memory>

namespace kimb::exporta {

const std::string SEPARADOR_INCONSISTENCIA(121, '*');

namespace {

const char* const SQL_ENTIDADES = "SELECT B.EMPRESA, B.NOME FROM TABEMPRESA B WHERE TIPO <> 1 ORDER BY B.EMPRESA";
const char* const SQL_LANCAMENTOS_ROTINA =
    "SELECT COUNT(*) VALOR FROM CONDIA_TCE A WHERE A.IE = 4 AND UG = ? AND EXTRACT(MONTH FROM A.DATAE) = ?";
const char* const SQL_DUPLICADOS =
    "SELECT INSMF, COUNT(*) FROM DESFOR WHERE (BLOQ_OPCAO = 'S' OR BLOQ_OPCAO IS NULL) AND INSMF IS NOT NULL "
    "GROUP BY INSMF HAVING COUNT(*) > 1 ORDER BY INSMF";
// The suppliers of one duplicated number. The number is bound exactly as the
// grouping returned it: the engine compares text ignoring trailing blanks, as
// the grouping does, so the rows found are the rows counted. Trimming it
// first would send a number stored with leading blanks to another group's
// suppliers. Suppliers outside the count (BLOQ_OPCAO other than 'S' or null)
// are left out here too, so that neither the list nor the correction touches
// them.
const char* const SQL_FORNECEDORES_DO_NUMERO =
    "SELECT CODIF, INSMF, NOME FROM DESFOR WHERE INSMF = ? AND (BLOQ_OPCAO = 'S' OR BLOQ_OPCAO IS NULL) "
    "ORDER BY CODIF";
const char* const SQL_EXCLUI_FORNECEDOR = "DELETE FROM DESFOR WHERE CODIF = ?";

// Tables whose rows refer to a supplier, in the order they are examined.
constexpr std::array<const char*, 8> TABELAS_REFERENCIA = {"CADCONV", "CONDIA_TCE", "CONTRATOS", "DESPES",
                                                           "EXTRA",   "ORDPAG",     "RECEIT",    "TABEMPRESA"};

// Name of a row for the panel: capitals (letters a to z only), in UTF-8.
std::string nomeMaiusculo(const std::string& win1252) { return win1252ParaUtf8(maiusculasAscii(win1252)); }

bd::Conexao& conexao(TDM& dm) {
    if (!dm.Conexao.aberta()) throw Erro("Conexão com o banco de dados não está aberta.");
    return dm.Conexao;
}

struct Duplicado {
    Valor numero;     // as the grouping returned it
};

std::vector<Duplicado> duplicados(bd::Transacao& t) {
    std::vector<Duplicado> r;
    bd::Comando c(t, SQL_DUPLICADOS);
    c.abre();
    while (c.proxima()) r.push_back({c.valor(0)});
    return r;
}

} // namespace

std::vector<std::string> verifica_inconsistencia(TDM& dm, int mes) {
    std::vector<std::string> linhas;
    bd::Transacao t(conexao(dm));

    // Check 1: routine postings of the general ledger, per entity and month.
    struct Entidade {
        int64_t empresa;
        std::string nome;
    };
    std::vector<Entidade> entidades;
    {
        bd::Comando c(t, SQL_ENTIDADES);
        c.abre();
        while (c.proxima()) entidades.push_back({c.inteiro(0), c.texto(1)});
    }
    bool achou = false;
    {
        bd::Comando conta(t, SQL_LANCAMENTOS_ROTINA);
        for (const Entidade& e : entidades) {
            for (int m = 1; m <= mes; ++m) {
                conta.abreCom(e.empresa, m);
                int64_t n = conta.proxima() ? conta.inteiro(0) : 0;
                conta.fechaCursor();
                if (n != 0) continue;
                if (!achou) {
                    achou = true;
                    linhas.push_back(SEPARADOR_INCONSISTENCIA);
                    linhas.push_back("LANÇAMENTOS DE ROTINA NÃO ENCONTRADOS!");
                    linhas.push_back("SOLUÇÃO 1: REALIZAR LANÇAMENTOS DE ROTINA NO MÓDULO DIÁRIO RAZÃO PARA OS MESES "
                                     "E ENTIDADES ABAIXO:");
                    linhas.push_back(" ");
                }
                linhas.push_back("MÊS " + std::to_string(m) + ": " + std::to_string(e.empresa) + " - " +
                                 nomeMaiusculo(e.nome));
            }
        }
    }
    if (achou) {
        linhas.push_back(SEPARADOR_INCONSISTENCIA);
        linhas.push_back(" ");
    }

    // Check 2: suppliers sharing one tax number.
    std::vector<Duplicado> dups = duplicados(t);
    if (!dups.empty()) {
        linhas.push_back(SEPARADOR_INCONSISTENCIA);
        linhas.push_back("FORNECEDOR COM CPF/CNPJ DUPLICADO!");
        linhas.push_back("SOLUÇÃO 1: Entrar no cadastro de fornecedores, localizar o fornecedor duplicado e excluir.");
        linhas.push_back(
            "SOLUÇÃO 2: Clicar no botão CORRIGIR INCONSISTÊNCIAS para que o sistema tente excluir "
            "automaticamente(Corrige apenas fornecedores que não estão relacionados com nenhum [convenio, diário, "
            "contrato, empenho, ficha extra, ordem de pagamento, receita, cadastro de entidades]). Se após clicar no "
            "botão CORRIGIR INCONSISTÊNCIAS tiver fornecedores na lista é porque este fornecedor tem algum "
            "relacionamento.");
        linhas.push_back(" ");
        bd::Comando fornecedores(t, SQL_FORNECEDORES_DO_NUMERO);
        for (const Duplicado& d : dups) {
            fornecedores.abre({d.numero});
            while (fornecedores.proxima())
                linhas.push_back(std::to_string(fornecedores.inteiro(0)) + " - " +
                                 nomeMaiusculo(fornecedores.texto(2)));
        }
        linhas.push_back(SEPARADOR_INCONSISTENCIA);
        linhas.push_back(" ");
    }
    t.commit();
    return linhas;
}

int corrige_inconsistencia(TDM& dm) {
    bd::Transacao t(conexao(dm));
    std::vector<Duplicado> dups = duplicados(t);
    if (dups.empty()) {
        t.commit();
        return 0;
    }
    std::vector<std::unique_ptr<bd::Comando>> contagens;
    for (const char* tabela : TABELAS_REFERENCIA)
        contagens.push_back(
            std::make_unique<bd::Comando>(t, std::string("SELECT COUNT(*) VALOR FROM ") + tabela + " WHERE CODIF = ?"));
    bd::Comando fornecedores(t, SQL_FORNECEDORES_DO_NUMERO);
    bd::Comando exclui(t, SQL_EXCLUI_FORNECEDOR);

    int excluidos = 0;
    for (const Duplicado& d : dups) {
        // The suppliers of the number are read first, then examined: the
        // deletions do not run under an open cursor over the same rows.
        struct Fornecedor {
            int64_t codif;
            std::string nome;
        };
        std::vector<Fornecedor> lista;
        fornecedores.abre({d.numero});
        while (fornecedores.proxima()) lista.push_back({fornecedores.inteiro(0), fornecedores.texto(2)});
        // The first supplier (lowest CODIF) of each number is always kept.
        for (size_t i = 1; i < lista.size(); ++i) {
            bool referido = false;
            for (auto& c : contagens) {
                c->abreCom(lista[i].codif);
                int64_t n = c->proxima() ? c->inteiro(0) : 0;
                c->fechaCursor();
                if (n != 0) {
                    referido = true;
                    break;
                }
            }
            if (referido) continue;
            try {
                exclui.executaCom(lista[i].codif);
            } catch (const Erro& e) {
                // What was deleted before this supplier stays deleted (the
                // failed statement alone is undone).
                t.commit();
                throw Erro("Não foi possível excluir o fornecedor " + std::to_string(lista[i].codif) + " - " +
                           win1252ParaUtf8(lista[i].nome) + ":\n" + e.what());
            }
            ++excluidos;
        }
    }
    t.commit();
    return excluidos;
}

} // namespace kimb::exporta
