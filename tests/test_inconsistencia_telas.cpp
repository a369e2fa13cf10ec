// Pictures for the documentation, taken on a real X server (Xvfb): disabled by
// default; run with --gtest_also_run_disabled_tests, QT_QPA_PLATFORM=xcb and
// DISPLAY set. Each grabs the whole screen with ImageMagick's import.
#include "common/Texto.h"
#include "dm/BaseDados.h"
#include "export/janelas/PainelErro.h"
#include "export/janelas/RelInconsistencia.h"
#include "export/janelas/UOpenDiretorio.h"
#include "support/BaseTeste.h"
#include "support/InteracaoTeste.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>

#include <gtest/gtest.h>

using namespace kimb;
using kimb::teste::InteracaoTeste;

namespace {
// Produces the documentation pictures. exemplo builds a small database with routine months missing
// and three suppliers sharing one number, runs the panel's check for April and returns the lines.
// The disabled tests place those lines in a panel, open the directory chooser, and render the
// report, writing each image under the docs folder of the source tree that docs returns.
QString docs() { return QString::fromStdString(teste::pastaFontes()) + "/docs/"; }

// Keeps processing events for `ms` milliseconds, so windows are painted before the screen is
// grabbed.
void espera(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void captura(const QString& arquivo) {
    // ImageMagick's import with -window root grabs the whole screen into the docs folder; a
    // nonzero exit fails the test.
    espera(700);
    EXPECT_EQ(QProcess::execute("import", {"-window", "root", docs() + arquivo}), 0);
}

std::vector<std::string> exemplo() {
    InteracaoTeste ui;
    TDM dm(ui, false);
    dm.conectaEm(teste::criaBaseTeste("inc_telas", 2));
    auto exec = [&](const std::string& sql, std::vector<Valor> p = {}) { dm.Conexao.executa(sql, p); };
    exec("INSERT INTO TABEMPRESA (EMPRESA, TIPO, NOME, MOSTRA_WEB) VALUES (2, 3, ?, 'N')",
         {Valor(utf8ParaWin1252("Câmara Municipal"))});
    int seq = 0;
    // Entity 1 posts in January, February and April, so March is missing for April; entity 2 posts
    // only in January, so February to April are missing.
    for (int m : {1, 2, 4})
        exec("INSERT INTO CONDIA_TCE (SEQUENCIA, UG, IE, DATAE) VALUES (?, 1, 4, ?)",
             {Valor(++seq), Valor(DataHora{Data::deAMD(2024, m, 10), Hora{}})});
    exec("INSERT INTO CONDIA_TCE (SEQUENCIA, UG, IE, DATAE) VALUES (?, 2, 4, ?)",
         {Valor(++seq), Valor(DataHora{Data::deAMD(2024, 1, 10), Hora{}})});
    for (auto [c, n] : std::vector<std::pair<int, const char*>>{
             {10, "Padaria São João Ltda"}, {11, "Padaria Sao Joao"}, {12, "Padaria S. João"}})
        exec("INSERT INTO DESFOR (CODIF, INSMF, NOME) VALUES (?, '12.345.678/0001-90', ?)",
             {Valor(c), Valor(utf8ParaWin1252(n))});
    PainelErro painel(nullptr, dm);
    painel.setMes(4);
    painel.btnverificaClick();
    std::vector<std::string> r;
    // The lines are copied out before the local panel and database are destroyed on return.
    for (const QString& l : painel.linhas()) r.push_back(l.toStdString());
    return r;
}
} // namespace

TEST(InconsistenciaTelas, DISABLED_Painel) {
    auto linhas = exemplo();
    InteracaoTeste ui;
    TDM dm(ui, false);
    // An unconnected TDM is enough here: only the memo is filled with the collected lines, and no
    // check runs.
    PainelErro painel(nullptr, dm);
    QStringList l;
    for (auto& s : linhas) l << QString::fromStdString(s);
    painel.MEMO1->setPlainText(l.join('\n'));
    painel.setGeometry(0, 0, 1280, 800);
    painel.show();
    captura("painel-inconsistencias.png");
}

TEST(InconsistenciaTelas, DISABLED_Diretorio) {
    const QString pasta = QString::fromStdString(teste::pastaTemporaria()) + "/Exportacao/Incorporacao 2024";
    QDir().mkpath(pasta);
    TFrmOpenDiretorio f;
    f.setGeometry(390, 120, 500, 560);
    f.show();
    f.iniciaEm(pasta);
    captura("selecione-diretorio.png");
}

TEST(InconsistenciaTelas, DISABLED_Relatorio) {
    QStringList l;
    for (auto& s : exemplo()) l << QString::fromStdString(s);
    const QString pdf = QString::fromStdString(teste::pastaTemporaria()) + "/relatorio-inconsistencias.pdf";
    ASSERT_EQ(RelInconsistencia::salvaPdf(pdf, l), 1);
    // pdftoppm renders page 1 alone at 60 dpi, and -singlefile writes
    // relatorio-inconsistencias.png without a page suffix.
    EXPECT_EQ(QProcess::execute("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf,
                                             docs() + "relatorio-inconsistencias"}),
              0);
}
