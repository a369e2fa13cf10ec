// Export run on a large entity database: rows and megabytes per second, and
// the run's time against the floor it stands on, measured in the same run:
// a raw fetch of the same 59 statements (every value of every row read from
// the cursor) plus a save of the same packet.
//
// The database is made once in the bench scratch folder and kept between
// runs (bench_exporta_grande.fdb): commitments with items, liquidations and
// installments over two years, payment orders, suppliers and journal postings.
#include "common/Interacao.h"
#include "data/BaseDados.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Transacao.h"
#include "exchange/Pacote.h"
#include "export/GeraArquivo.h"
#include "tests/support/BaseTeste.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace kimb;
namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

constexpr int kEmpenhos = 60000;
constexpr int kDiario = 200000;
constexpr int kFornecedores = 5000;
constexpr int kOrdens = 30000;
constexpr int kFichas = 50;

double segundos(Relogio::time_point a, Relogio::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void preenche(bd::Conexao& c) {
    c.executa("UPDATE TABEMPRESA SET TIPO = 2 WHERE EMPRESA = 1");
    c.executa("INSERT INTO TABPODER (PODER, NOME) VALUES ('01', 'Legislativo')");
    c.executa("INSERT INTO TABORGAO (PODER, ORGAO, NOME) VALUES ('01', '001', 'Câmara Municipal')");
    c.executa("INSERT INTO TABUNIDADE (PODER, ORGAO, UNIDADE, NOME) VALUES ('01', '001', '01', 'Secretaria')");
    c.executa("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(kFornecedores) +
              ") DO BEGIN INSERT INTO DESFOR (CODIF, NOME, ENDER, INSMF, EMAIL, BAIRRO, UF, CEP) VALUES (:I, "
              "'FORNECEDOR DE MATERIAIS E SERVICOS ' || :I, 'RUA DAS FLORES, ' || :I, '12.345.678/0001-' || MOD(:I, 100), "
              "'contato' || :I || '@fornecedor.com.br', 'CENTRO', 'SP', '01000-000'); I = I + 1; END END");
    c.executa("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(kFichas) +
              ") DO BEGIN INSERT INTO DESDIS (FICHA, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, EXTRA, EMPRESA, BALCO) "
              "VALUES (:I, '01', '001', '01', '001', '000', 'N', 1, '331390'); I = I + 1; END END");
    c.executa("EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE D TIMESTAMP; BEGIN WHILE (I <= " +
              std::to_string(kEmpenhos) +
              ") DO BEGIN D = DATEADD(MOD(I, 700) DAY TO TIMESTAMP '2023-01-20 10:00:00'); "
              "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, CODIF, VINGRUPO, VINCODIGO, FICHA, DOCUM, PRODU, VENCI, "
              "DTPAG, TIPO) VALUES (:I, :I, 'OR', :D, MOD(:I, " + std::to_string(kFornecedores) + ") + 1, '001', '000', "
              "MOD(:I, " + std::to_string(kFichas) + ") + 1, 'NF ' || :I, 'Aquisição de material de consumo para "
              "manutenção das atividades da secretaria, conforme processo ' || :I, :D, :D, 'OR'); "
              "INSERT INTO DESPESITEM (PKEMP, ITEM, CADPRO, QTD, UND, DESCR, VLUNIT, VLTOTAL) VALUES (:I, 1, 'P' || :I, 10, "
              "'UN', 'Papel sulfite A4 resma com 500 folhas', 21.5, 215); "
              "INSERT INTO DESPESITEM (PKEMP, ITEM, CADPRO, QTD, UND, DESCR, VLUNIT, VLTOTAL) VALUES (:I, 2, 'Q' || :I, 3, "
              "'CX', 'Caneta esferográfica azul caixa com 50', 35.9, 107.7); "
              "INSERT INTO VIEWLIQ (PKEMP, NUMSUB, DATAE) VALUES (:I, 1, :D); "
              "INSERT INTO DESSUB (PKEMP, NUMSUB, NUMLIQ, PARCELA, DATAE, DTPAG) VALUES (:I, 1, 1, 1, :D, :D); "
              "I = I + 1; END END");
    c.executa("EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE D TIMESTAMP; BEGIN WHILE (I <= " +
              std::to_string(kOrdens) +
              ") DO BEGIN D = DATEADD(MOD(I, 340) DAY TO TIMESTAMP '2024-01-05 00:00:00'); "
              "INSERT INTO ORDPAG (ORDPG, CODIF, DATAE, DTPAG) VALUES (:I, 1, :D, :D); "
              "INSERT INTO SUBORD (PKEMP, NUMSUB, ORDPG) VALUES (:I, 1, :I); I = I + 1; END END");
    c.executa("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(kDiario) +
              ") DO BEGIN INSERT INTO CONDIA_TCE (SEQUENCIA, UG, BALCO, TITCO, DATAE, HISTO, DEBIT, CREDI, DISCRI, "
              "VINGRUPO, VINCODIGO, PKEMP) VALUES (:I, 1, '1.1.1.1.1.01.00.00.00', 'CAIXA', "
              "DATEADD(MOD(:I, 360) DAY TO TIMESTAMP '2024-01-01 00:00:00'), 100, MOD(:I, 977) * 1.25, 0, "
              "'Lançamento de empenho, liquidação e pagamento referente ao processo administrativo ' || :I, '001', "
              "'000', :I); I = I + 1; END END");
}

std::string baseGrande() {
    const std::string destino = teste::pastaTemporaria() + "/bench_exporta_grande.fdb";
    if (fs::exists(destino)) return destino;
    std::fprintf(stderr, "gerando %s...\n", destino.c_str());
    const std::string nova = teste::criaBaseTeste("bench_exporta_novo", 2, 2024);
    {
        bd::ParametrosConexao p;
        p.banco = nova;
        bd::Conexao c(p);
        preenche(c);
    }
    fs::rename(nova, destino);
    return destino;
}

// Every value of every row of the 59 statements, read and dropped.
size_t buscaCrua(bd::Conexao& c, int mes, int ano) {
    size_t linhas = 0;
    for (const auto& p : exporta::passos()) {
        std::vector<Valor> params;
        for (auto x : p.parametros) params.emplace_back(x == exporta::Parametro::Mes ? mes : ano);
        bd::Transacao t(c);
        bd::Comando q(t, p.sql);
        q.abre(params);
        while (q.proxima()) {
            std::vector<Valor> l = q.linha();
            linhas += !l.empty();
        }
        t.commit();
    }
    return linhas;
}

} // namespace

int main() {
    try {
        const std::string banco = baseGrande();
        InteracaoSilenciosa ui;
        TDM dm(ui, false);
        dm.conectaEm(banco);
        DM = &dm;
        const std::string pasta = teste::pastaTemporaria() + "/bench_exporta/";
        fs::create_directories(pasta);
        const int mes = 12, ano = 2024;

        buscaCrua(dm.Conexao, mes, ano); // warms the page cache for both sides

        // Best of three for each side (the machine is shared).
        double tBusca = 1e30, tGrava = 1e30, tExporta = 1e30;
        size_t linhas = 0;
        exporta::GeradorArquivo g(dm, ui);
        for (int volta = 0; volta < 3; ++volta) {
            auto a = Relogio::now();
            buscaCrua(dm.Conexao, mes, ano);
            auto b = Relogio::now();
            tBusca = std::min(tBusca, segundos(a, b));

            // The same packet, saved on its own.
            dm.cdsPrincipalAux.esvazia();
            for (const auto& p : exporta::passos()) g.copiaPasso(p, mes, ano);
            a = Relogio::now();
            troca::salvaPacote(dm.cdsPrincipalAux, pasta + "SO_GRAVACAO.XML");
            b = Relogio::now();
            tGrava = std::min(tGrava, segundos(a, b));
            dm.cdsPrincipalAux.esvazia();

            a = Relogio::now();
            auto r = g.executa(mes, pasta);
            b = Relogio::now();
            tExporta = std::min(tExporta, segundos(a, b));
            linhas = r.linhas;
        }
        const double mb = static_cast<double>(fs::file_size(pasta + troca::kNomeArquivoPacote)) / (1024.0 * 1024.0);
        {
            // The row counts the run asks first (for the step's bar).
            auto a = Relogio::now();
            for (const auto& p : exporta::passos()) {
                std::vector<Valor> params;
                for (auto x : p.parametros) params.emplace_back(x == exporta::Parametro::Mes ? mes : ano);
                bd::Transacao t(dm.Conexao);
                bd::Comando q(t, exporta::sqlContagem(p));
                q.abre(params);
                while (q.proxima()) {}
                t.commit();
            }
            std::printf("count_s: %.3f\n", segundos(a, Relogio::now()));
        }
        std::printf("export_rows: %zu\n", linhas);
        std::printf("export_file_mb: %.1f\n", mb);
        std::printf("export_s: %.3f\n", tExporta);
        std::printf("raw_fetch_s: %.3f\n", tBusca);
        std::printf("save_s: %.3f\n", tGrava);
        std::printf("export_rows_s: %.0f\n", static_cast<double>(linhas) / tExporta);
        std::printf("export_mb_s: %.1f\n", mb / tExporta);
        std::printf("export_ratio: %.3f\n", tExporta / (tBusca + tGrava));
        DM = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erro: %s\n", e.what());
        return 1;
    }
}
