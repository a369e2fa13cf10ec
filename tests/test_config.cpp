/*
 * Tests of the settings layer: reading and writing INI files, turning Windows-style paths into
 * native ones, the folder codes that CaminhoDB resolves from Kimb.ini, and the per-user copy of
 * the INI file. Each test works in its own temporary root. The fixture points the program folder
 * at that root, maps drives C and K to subfolders of it, clears APPDATA and redirects
 * XDG_CONFIG_HOME. TearDown resets those settings. Files are written with grava and read back with
 * le, both in binary mode, so CRLF endings and Win1252 bytes are compared exactly as stored.
 */
#include "common/Erro.h"
#include "common/Texto.h"
#include "config/Caminhos.h"
#include "config/Ini.h"
#include "support/BaseTeste.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kimb;
namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, so a file can be written below a folder that does not exist
// yet; binary mode keeps "\r\n" and Win1252 bytes as given.
void grava(const std::string& arquivo, const std::string& conteudo) {
    fs::create_directories(fs::path(arquivo).parent_path());
    std::ofstream(arquivo, std::ios::binary) << conteudo;
}

// Reads the whole file in binary mode, so the comparisons see exact bytes, including "\r\n" and
// Win1252 characters.
std::string le(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    std::ostringstream os;
    os << f.rdbuf();
    return os.str();
}

// A program folder of its own, an empty drive C: and no APPDATA.
class Config : public ::testing::Test {
protected:
    // The root is named after the suite and the test, so no two tests share files; remove_all
    // clears what an earlier run left there.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        raiz = teste::pastaTemporaria() + "/config_" + info->test_suite_name() + "_" + info->name();
        fs::remove_all(raiz);
        programa = raiz + "/programa/";
        fs::create_directories(programa);
        // The paths below are resolved against these roots: "C:\..." lands under raiz/c and
        // "K:\..." under raiz/k.
        definePastaPrograma(programa);
        defineRaizUnidade('C', raiz + "/c");
        defineRaizUnidade('K', raiz + "/k");
        // The per-user tests set APPDATA themselves; every other test runs without it.
        unsetenv("APPDATA");
        setenv("XDG_CONFIG_HOME", (raiz + "/xdg").c_str(), 1);
    }
    // Resets the program folder and drive roots to empty and clears both variables, so later tests
    // in the binary do not inherit this test's root.
    void TearDown() override {
        definePastaPrograma("");
        defineRaizUnidade('C', "");
        defineRaizUnidade('K', "");
        unsetenv("APPDATA");
        unsetenv("XDG_CONFIG_HOME");
    }
    // Later calls ask for "KIMB.INI" while this file is "Kimb.ini"; the lookup ignores case, as
    // the "A.INI" check below shows.
    void kimbIni(const std::string& conteudo) { grava(programa + "Kimb.ini", conteudo); }

    std::string raiz, programa;
};

} // namespace

// Sections and keys match without regard to case, and repeated section headers are merged; within
// a section the first occurrence of a key wins.
TEST_F(Config, IniSemCaixaComentariosAspasEPadroes) {
    grava(raiz + "/a.ini",
          "; comentario\r\n[outra]\r\nano=1999\r\n[kimb]\r\n  ANO =  2015  \r\n# ano=1\r\nservidor=\"srv 01\"\r\n"
          "ano=2020\r\nvazio=\r\nsemigual\r\n[KIMB]\r\nDLL=fbclient.dll\r\n");
    ArquivoIni ini(raiz + "/a.ini");
    EXPECT_TRUE(ini.existe());
    EXPECT_EQ(ini.le("KIMB", "ano"), "2015");      // first one counts, blanks dropped
    EXPECT_EQ(ini.le("Kimb", "Servidor"), "srv 01"); // enclosing quotes dropped
    EXPECT_EQ(ini.le("KIMB", "DLL"), "fbclient.dll"); // a second [KIMB] is read too
    EXPECT_EQ(ini.le("KIMB", "vazio", "x"), "");     // present but empty: not the default
    EXPECT_EQ(ini.le("KIMB", "semigual", "p"), "p");
    EXPECT_EQ(ini.le("OUTRA", "ano"), "1999");
    EXPECT_EQ(ini.le("KIMB", "falta", "padrao"), "padrao");
    EXPECT_FALSE(ini.temChave("KIMB", "falta"));

    // A missing file is not an error: every read returns the default that was passed.
    ArquivoIni nenhum(raiz + "/nao-existe.ini");
    EXPECT_FALSE(nenhum.existe());
    EXPECT_EQ(nenhum.le("KIMB", "ano", "2007"), "2007");
    // the file name itself is found without regard to case
    EXPECT_EQ(leIni(raiz + "/A.INI", "KIMB", "ano"), "2015");
}

// Trace of the saved file: an existing key is rewritten in place with the spelling passed to
// escreve ("PASTA"), while the section header keeps the file's own spelling ([QUORVEL]). A new key
// goes after the section's last key, before its blank line. A new section is appended at the end,
// after a blank line.
TEST_F(Config, IniWin1252EGravacao) {
    grava(raiz + "/b.ini", "[QUORVEL]\r\nPasta=" + utf8ParaWin1252("C:\\Exportação\\") + "\r\n\r\n[X]\r\na=1\r\n");
    ArquivoIni ini(raiz + "/b.ini");
    EXPECT_EQ(ini.le("QUORVEL", "pasta"), "C:\\Exportação\\");
    ini.escreve("quorvel", "PASTA", "D:\\Saída\\");
    ini.escreve("QUORVEL", "Novo", "1");
    ini.escreve("NOVA", "chave", "v");
    ini.salva();
    EXPECT_EQ(le(raiz + "/b.ini"), utf8ParaWin1252("[QUORVEL]\r\nPASTA=D:\\Saída\\\r\nNovo=1\r\n\r\n[X]\r\na=1\r\n\r\n"
                                                   "[NOVA]\r\nchave=v\r\n"));
    // escreve and salva create a file that did not exist; the new file is read back with a
    // different case for both section and key.
    ArquivoIni novo(raiz + "/c.ini");
    novo.escreve("S", "k", "ç");
    novo.salva();
    EXPECT_EQ(ArquivoIni(raiz + "/c.ini").le("s", "K"), "ç");
}

// An unset variable reads as an empty string.
TEST_F(Config, VariavelDeAmbiente) {
    setenv("QUORVEL_TESTE_VAR", "valor 1", 1);
    EXPECT_EQ(GetEnvVarValue("QUORVEL_TESTE_VAR"), "valor 1");
    unsetenv("QUORVEL_TESTE_VAR");
    EXPECT_EQ(GetEnvVarValue("QUORVEL_TESTE_VAR"), "");
}

// With an empty program folder, the folder of the running executable is used (taken from
// /proc/self/exe). A folder that was set explicitly gets a trailing "/".
TEST_F(Config, PastaDoProgramaReal) {
    definePastaPrograma("");
    std::string p = pastaPrograma();
    EXPECT_EQ(p, fs::read_symlink("/proc/self/exe").parent_path().string() + "/");
    definePastaPrograma("/opt/kimb");
    EXPECT_EQ(pastaPrograma(), "/opt/kimb/");
}

// Each existing path component takes its on-disk spelling. ".." is not resolved. "\\server"
// becomes "/server", and relative paths stay relative.
TEST_F(Config, CaminhoNativo) {
    fs::create_directories(raiz + "/c/Kimb_8/Arq2015");
    grava(raiz + "/c/Kimb_8/Arq2015/KIMB2015.fdb", "x");
    struct Caso { std::string entrada, saida; } casos[] = {
        {"C:\\KIMB_8\\ARQ2015\\KIMB2015.FDB", raiz + "/c/Kimb_8/Arq2015/KIMB2015.fdb"}, // case look-up
        {"c:\\kimb_8\\arq2015\\", raiz + "/c/Kimb_8/Arq2015/"},
        {"C:\\KIMB_8\\FALTA\\Sub\\", raiz + "/c/Kimb_8/FALTA/Sub/"}, // missing parts kept as written
        {"/usr/../usr/bin", "/usr/../usr/bin"},
        {"\\\\servidor\\pasta\\a.ini", "/servidor/pasta/a.ini"},
        {"relativo\\a.txt", "relativo/a.txt"},
    };
    for (const auto& c : casos) EXPECT_EQ(caminhoNativo(c.entrada), c.saida) << c.entrada;
    // a drive without a chosen root goes to "/"
    EXPECT_EQ(caminhoNativo("Q:\\usr\\"), "/usr/");
    // QUORVEL_UNIDADE_Q supplies a root for drive Q, which has no root set through
    // defineRaizUnidade.
    setenv("QUORVEL_UNIDADE_Q", (raiz + "/q").c_str(), 1);
    EXPECT_EQ(caminhoNativo("Q:\\a\\"), raiz + "/q/a/");
    unsetenv("QUORVEL_UNIDADE_Q");
    EXPECT_TRUE(existeCaminho("C:\\KIMB_8\\ARQ2015\\kimb2015.FDB"));

    // A "server:path" form is returned untouched, even when the path after the server is a Windows
    // path; only local paths are translated.
    EXPECT_EQ(caminhoConexao("srv01:/dados/KIMB2015.FDB"), "srv01:/dados/KIMB2015.FDB");
    EXPECT_EQ(caminhoConexao("127.0.0.1/3051:/d/K.FDB"), "127.0.0.1/3051:/d/K.FDB");
    EXPECT_EQ(caminhoConexao("srv:C:\\KIMB\\K.FDB"), "srv:C:\\KIMB\\K.FDB");
    EXPECT_EQ(caminhoConexao("C:\\KIMB_8\\ARQ2015\\KIMB2015.FDB"), raiz + "/c/Kimb_8/Arq2015/KIMB2015.fdb");
    EXPECT_EQ(caminhoConexao("/dados/x.fdb"), "/dados/x.fdb");
}

// Cuts the path after its KIMB_8 component, upper-cases that component and drops the trailing
// separator. A path without KIMB_8 is returned unchanged, and so is an empty one.
TEST_F(Config, RaizKimb8) {
    EXPECT_EQ(raizKimb8("C:\\kimb_8\\Cidades\\X\\"), "C:\\KIMB_8");
    EXPECT_EQ(raizKimb8("/dados/Kimb_8/"), "/dados/KIMB_8");
    EXPECT_EQ(raizKimb8("D:\\outro\\"), "D:\\outro\\");
    EXPECT_EQ(raizKimb8(""), "");
}

// Server mode (Servidor set, SO_Servidor=LINUX). B codes give "server:" plus Caminho_Base_Dados
// with "/" separators; BK codes give the same path without the server. D codes use
// Diretorio_Servidor with "\". The digit counts years back: DA3 gives 2015-3=2012, B2A gives 2013,
// and a plain A means one year. Lower-case codes work too ("de"), and an unknown code gives an
// empty string.
TEST_F(Config, CodigosModoServidor) {
    fs::create_directories(raiz + "/k/kimb_8/ARQ2015");
    kimbIni("[KIMB]\r\nAno=2015\r\nServidor=srv01\r\nCaminho_Base_Dados=/dados/kimb_8/\r\nSO_Servidor=LINUX\r\n"
            "Diretorio_Servidor=K:\\kimb_8\\\r\n");
    struct Caso { const char* codigo; const char* resultado; } casos[] = {
        {"D", "K:\\kimb_8\\ARQ2015\\"},
        {"B", "srv01:/dados/kimb_8/ARQ2015/"},
        {"DA", "K:\\kimb_8\\ARQ2014\\"},
        {"DA3", "K:\\kimb_8\\ARQ2012\\"},
        {"BA", "srv01:/dados/kimb_8/ARQ2014/"},
        {"BA2", "srv01:/dados/kimb_8/ARQ2013/"},
        {"B2A", "srv01:/dados/kimb_8/ARQ2013/"},
        {"B3A", "srv01:/dados/kimb_8/ARQ2012/"},
        {"B4A", "srv01:/dados/kimb_8/ARQ2011/"},
        {"TD", "K:\\KIMB_8\\KORVEN\\"},
        {"TB", "srv01:/dados/KIMB_8/KORVEN/"},
        {"BK", "/dados/kimb_8/ARQ2015/"},
        {"BKA", "/dados/kimb_8/ARQ2014/"},
        {"BKT", "/dados/kimb_8/ARQ2015/TEMP/"},
        {"BKAD", "K:\\kimb_8\\ARQ2015\\BCK\\"},
        {"BKAB", "/dados/kimb_8/ARQ2015/BCK/"},
        {"AP", "K:\\kimb_8\\"},
        {"TPD", "K:\\kimb_8\\ARQ2015\\TEMP\\"},
        {"TPB", "/dados/kimb_8/ARQ2015/TEMP/"},
        {"DE", "K:\\kimb_8\\ARQ2015\\EXPORTA\\"},
        {"de", "K:\\kimb_8\\ARQ2015\\EXPORTA\\"},
        {"DI", "K:\\kimb_8\\ARQ2015\\IMPORTA\\"},
        {"RTM", "K:\\kimb_8\\RTM\\"},
        {"EXE", "K:\\KIMB_8\\"},
        {"XYZ", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(CaminhoDB(c.codigo), c.resultado) << c.codigo;
    // Resolving the codes above created these subfolders under drive K's root.
    for (const char* criada : {"ARQ2015/BCK", "ARQ2015/TEMP", "ARQ2015/EXPORTA", "ARQ2015/IMPORTA", "RTM"})
        EXPECT_TRUE(fs::is_directory(raiz + "/k/kimb_8/" + criada)) << criada;
}

// Local mode (no Servidor): B, D and BK all build on Caminho_Base_Dados, and Diretorio_Servidor is
// ignored. EXE, the KORVEN codes, BKA, BKT and unknown codes give C:\KIMB_8\..., the KIMB_8 root
// of the base path.
TEST_F(Config, CodigosModoLocal) {
    fs::create_directories(raiz + "/c/kimb_8/Cidades/X/ARQ2015");
    kimbIni("[KIMB]\nAno=2015\nCaminho_Base_Dados=C:\\kimb_8\\Cidades\\X\\\nDiretorio_Servidor=K:\\ignorado\\\n");
    const std::string cam = "C:\\kimb_8\\Cidades\\X\\";
    struct Caso { const char* codigo; std::string resultado; } casos[] = {
        {"B", cam + "ARQ2015\\"},      {"D", cam + "ARQ2015\\"},      {"BK", cam + "ARQ2015\\"},
        {"BA", cam + "ARQ2014\\"},     {"BA2", cam + "ARQ2013\\"},    {"DA", cam + "ARQ2014\\"},
        {"DA3", cam + "ARQ2012\\"},    {"B2A", cam + "ARQ2013\\"},    {"B3A", cam + "ARQ2012\\"},
        {"B4A", cam + "ARQ2011\\"},    {"AP", cam},                   {"BKAD", cam + "ARQ2015\\BCK\\"},
        {"BKAB", cam + "ARQ2015\\BCK\\"}, {"TPB", cam + "ARQ2015\\TEMP\\"}, {"TPD", cam + "ARQ2015\\TEMP\\"},
        {"DE", cam + "ARQ2015\\EXPORTA\\"}, {"DI", cam + "ARQ2015\\IMPORTA\\"}, {"RTM", cam + "RTM\\"},
        {"EXE", "C:\\KIMB_8\\"},       {"TD", "C:\\KIMB_8\\KORVEN\\"}, {"TB", "C:\\KIMB_8\\KORVEN\\"},
        {"BKA", "C:\\KIMB_8\\KORVEN\\"}, {"BKT", "C:\\KIMB_8\\KORVEN\\"}, {"xyz", "C:\\KIMB_8\\KORVEN\\"},
    };
    for (const auto& c : casos) EXPECT_EQ(CaminhoDB(c.codigo), c.resultado) << c.codigo;
    for (const char* criada : {"ARQ2015/BCK", "ARQ2015/TEMP", "ARQ2015/EXPORTA", "ARQ2015/IMPORTA", "RTM"})
        EXPECT_TRUE(fs::is_directory(raiz + "/c/kimb_8/Cidades/X/" + criada)) << criada;
}

// Key names match in any case. The KORVEN codes read their own server, base path and folder keys.
TEST_F(Config, ChavesSemCaixaSeparadorEPastasDoKorven) {
    kimbIni("[kimb]\nANO=2015\nservidor=srv01\nso_servidor=linux\ncaminho_base_dados=D:\\dados\\kimb_8\\\n"
            "SERVIDORKORVEN=srvk\nCAMINHO_BASE_DADOS_KORVEN=E:\\korv\\\nDiretorio_Servidor=K:\\kimb_8\\\n"
            "Diretorio_Servidor_KORVEN=   \n");
    EXPECT_EQ(CaminhoDB("B"), "srv01:D:\\dados\\kimb_8\\ARQ2015\\"); // "linux" is not "LINUX"
    EXPECT_EQ(CaminhoDB("TB"), "srvk:E:\\korv\\KORVEN\\");          // no second "\"
    EXPECT_EQ(CaminhoDB("TD"), "K:\\KIMB_8\\KORVEN\\");             // blank KORVEN folder: Diretorio_Servidor
    kimbIni("[KIMB]\nAno=2015\nServidor=srv01\nSO_Servidor=LINUX\nCaminho_Base_Dados=/d/kimb_8/\n"
            "Caminho_Base_Dados_KORVEN=/k/\nDiretorio_Servidor=K:\\kimb_8\\\nDiretorio_Servidor_KORVEN=T:\\x\\Kimb_8\\y\n");
    EXPECT_EQ(CaminhoDB("TB"), "srv01:/k//KORVEN/");
    // The KIMB_8 root of Diretorio_Servidor_KORVEN ("T:\x\Kimb_8\y" becomes "T:\x\KIMB_8") plus
    // "\KORVEN\".
    EXPECT_EQ(CaminhoDB("TD"), "T:\\x\\KIMB_8\\KORVEN\\");
}

TEST_F(Config, ArquivoAusenteAnoInvalidoEPastaQueNaoSeCria) {
    // no settings file: local mode with every value empty
    EXPECT_EQ(CaminhoDB("B"), "ARQ\\");
    EXPECT_EQ(CaminhoDB("AP"), "");
    EXPECT_EQ(CaminhoDB("TB"), "\\KORVEN\\");
    // With an empty year there is no number to subtract from, so a code that goes back a year
    // throws.
    EXPECT_THROW(CaminhoDB("BA"), Erro);

    kimbIni("[KIMB]\nAno=20x5\nServidor=srv\nCaminho_Base_Dados=/d/\nDiretorio_Servidor=K:\\kimb_8\\\n");
    // A non-numeric year is still written out as is when no year arithmetic is needed; DA and BKA
    // do need it and throw.
    EXPECT_EQ(CaminhoDB("D"), "K:\\kimb_8\\ARQ20x5\\");
    EXPECT_THROW(CaminhoDB("DA"), Erro);
    EXPECT_THROW(CaminhoDB("BKA"), Erro);

    // the year folder does not exist: only the last level is ever created
    kimbIni("[KIMB]\nAno=2015\nServidor=srv\nCaminho_Base_Dados=/d/\nDiretorio_Servidor=K:\\kimb_8\\\n");
    // ARQ2015 is missing under drive K, so creating BCK below it fails with Erro naming the full
    // path, and no intermediate folder is made.
    try {
        CaminhoDB("BKAD");
        FAIL() << "sem erro";
    } catch (const Erro& e) {
        EXPECT_STREQ(e.what(), "Não é possível criar o diretório: K:\\kimb_8\\ARQ2015\\BCK\\");
    }
    EXPECT_THROW(CaminhoDB("TPB"), Erro);
    EXPECT_FALSE(fs::exists(raiz + "/k/kimb_8/ARQ2015"));
}

TEST_F(Config, CopiaPorUsuario) {
    // Only "S" after trimming turns on the per-user copy; a lower-case "s", "N" or a missing key
    // keep the program folder.
    struct Caso { const char* ts; bool porUsuario; } casos[] = {
        {"S", true}, {" S ", true}, {"s", false}, {"N", false}, {nullptr, false}};
    for (const auto& c : casos) {
        // Removed for each case, so checking whether the copy exists reflects this case alone.
        fs::remove_all(raiz + "/appdata");
        std::string ini = "[KIMB]\r\nAno=2015\r\n";
        if (c.ts) ini += std::string("TERMINAL_SERVICES=") + c.ts + "\r\n";
        kimbIni(ini);
        setenv("APPDATA", (raiz + "/appdata").c_str(), 1);
        const std::string usuario = raiz + "/appdata/Brelmont/KIMB_8/";
        EXPECT_EQ(camIniUsuario("KIMB.INI", false), c.porUsuario ? usuario : programa) << (c.ts ? c.ts : "(sem)");
        EXPECT_EQ(fs::exists(usuario + "KIMB.INI"), c.porUsuario);
    }
}

// Once the per-user copy exists it is not overwritten, and CaminhoDB takes the year from it
// (2016), not from the program folder's file (2017).
TEST_F(Config, CopiaPorUsuarioSoNaPrimeiraVez) {
    kimbIni("[KIMB]\nTERMINAL_SERVICES=S\nAno=2015\nCaminho_Base_Dados=C:\\base\\\n");
    // This APPDATA is a Windows path, so its copy lands under drive C's root.
    setenv("APPDATA", "C:\\Users\\ana\\AppData\\Roaming", 1); // no "/": "\" separators
    const std::string usuario = "C:\\Users\\ana\\AppData\\Roaming\\Brelmont\\KIMB_8\\";
    EXPECT_EQ(camIniUsuario("KIMB.INI"), usuario);
    const std::string copia = raiz + "/c/Users/ana/AppData/Roaming/Brelmont/KIMB_8/KIMB.INI";
    ASSERT_TRUE(fs::exists(copia));
    // the user's copy rules the folders; the program folder's file changes no more
    grava(copia, "[KIMB]\nAno=2016\nCaminho_Base_Dados=C:\\base\\\n");
    kimbIni("[KIMB]\nTERMINAL_SERVICES=S\nAno=2017\nCaminho_Base_Dados=C:\\base\\\n");
    EXPECT_EQ(camIniUsuario("KIMB.INI"), usuario);
    EXPECT_EQ(le(copia), "[KIMB]\nAno=2016\nCaminho_Base_Dados=C:\\base\\\n");
    EXPECT_EQ(CaminhoDB("D"), "C:\\base\\ARQ2016\\");
}

// When the user folder cannot be used, or when the program folder has no file to copy, the program
// folder is returned instead.
TEST_F(Config, PorUsuarioFalhaVoltaAoPrograma) {
    kimbIni("[KIMB]\nTERMINAL_SERVICES=S\n");
    grava(raiz + "/arquivo", "x"); // a file where the user folder should go
    setenv("APPDATA", (raiz + "/arquivo").c_str(), 1);
    EXPECT_EQ(camIniUsuario("KIMB.INI"), programa);
    // nothing to copy: the program folder has no such file
    setenv("APPDATA", (raiz + "/appdata").c_str(), 1);
    EXPECT_EQ(camIniUsuario("OUTRO.INI"), programa);
    // without APPDATA the user folder is under XDG_CONFIG_HOME
    unsetenv("APPDATA");
    EXPECT_EQ(camIniUsuario("KIMB.INI"), raiz + "/xdg/Brelmont/KIMB_8/");
}
