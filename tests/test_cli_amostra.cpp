// quorvel-cli on sample years: exit status and messages of each command.
#include "support/BaseTeste.h"
#include "tools/exemplo/Exemplo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

using namespace kimb;
namespace fs = std::filesystem;

namespace {

using teste::Saida;

Saida roda(const std::string& args) { return teste::roda("tools/quorvel-cli", args); }

// One consistent and one inconsistent sample, made once for the program.
struct Amostras {
    std::string boa, ruim, pastaBoa;
    Amostras() {
        std::string raiz = teste::pastaTemporaria() + "/cli_amostra";
        fs::remove_all(raiz);
        exemplo::OpcoesExemplo o;
        o.script = teste::pastaFontes() + "/schema/kimb.sql";
        o.pasta = raiz + "/boa";
        boa = exemplo::geraExemplo(o).entidade;
        pastaBoa = o.pasta + "/entidade";
        o.pasta = raiz + "/ruim";
        o.inconsistente = true;
        ruim = exemplo::geraExemplo(o).entidade;
    }
};
Amostras& amostras() {
    static Amostras a;
    return a;
}

} // namespace

TEST(Cli, VerificarRecusaAmostraInconsistente) {
    Saida ok = roda("--base " + amostras().boa + " verificar --ate-mes 03");
    EXPECT_EQ(ok.rc, 0) << ok.texto;
    EXPECT_NE(ok.texto.find("Nenhuma inconsistência encontrada."), std::string::npos);
    Saida ruim = roda("--base " + amostras().ruim + " verificar --ate-mes 12");
    EXPECT_EQ(ruim.rc, 2) << ruim.texto;
    EXPECT_NE(ruim.texto.find("LANÇAMENTOS DE ROTINA NÃO ENCONTRADOS!"), std::string::npos);
    EXPECT_NE(ruim.texto.find("FORNECEDOR COM CPF/CNPJ DUPLICADO!"), std::string::npos);
    // gerar-xml is refused while the check reports problems, and writes nothing.
    std::string pasta = teste::pastaTemporaria() + "/cli_amostra/recusa/";
    Saida gerar = roda("--base " + amostras().ruim + " gerar-xml --ate-mes 12 --pasta " + pasta);
    EXPECT_EQ(gerar.rc, 2) << gerar.texto;
    EXPECT_FALSE(fs::exists(pasta + "INCORP_DETALHADA.XML"));
}

TEST(Cli, GerarELerXmlPeloArquivoDeConfiguracao) {
    std::string pasta = teste::pastaTemporaria() + "/cli_amostra/xml/";
    Saida gerar = roda("--ini " + amostras().pastaBoa + " gerar-xml --ate-mes 03 --pasta " + pasta);
    ASSERT_EQ(gerar.rc, 0) << gerar.texto;
    EXPECT_NE(gerar.texto.find("XML Gerado com Sucesso!"), std::string::npos);
    Saida ler = roda("ler-xml --arquivo " + pasta + "INCORP_DETALHADA.XML");
    EXPECT_EQ(ler.rc, 0) << ler.texto;
    EXPECT_NE(ler.texto.find("Entidades:"), std::string::npos);
    EXPECT_NE(ler.texto.find("DESPES"), std::string::npos);
}

TEST(Cli, ErrosDeUsoEDeEntrada) {
    EXPECT_EQ(roda("").rc, 64);
    EXPECT_EQ(roda("verificar --desconhecida 1").rc, 64);
    Saida mes = roda("--base " + amostras().boa + " gerar-xml --ate-mes 13 --pasta /tmp/x/");
    EXPECT_EQ(mes.rc, 1);
    EXPECT_NE(mes.texto.find("Mês inválido"), std::string::npos);
    Saida base = roda("--base /nao/existe.fdb verificar");
    EXPECT_EQ(base.rc, 1);
    EXPECT_NE(base.texto.find("Não foi possível abrir a base de dados"), std::string::npos) << base.texto;
    std::string lixo = teste::pastaTemporaria() + "/cli_amostra/lixo.xml";
    FILE* f = fopen(lixo.c_str(), "w");
    fputs("<nada", f);
    fclose(f);
    Saida xml = roda("ler-xml --arquivo " + lixo);
    EXPECT_EQ(xml.rc, 1);
    EXPECT_NE(xml.texto.find("lixo.xml"), std::string::npos) << xml.texto;
}
