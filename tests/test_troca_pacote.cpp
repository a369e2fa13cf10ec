/*
 * Tests the exchange packet, a set of 62 named tables that salvaPacote writes as a DATAPACKET XML
 * file and carregaPacote reads back into a Pacote. The file holds a METADATA part describing each
 * table and column, then one master ROW that contains each table's rows. Packets built in memory
 * by pacoteCompleto are saved, their raw text is searched, they are parsed again with pugixml, and
 * then they are reloaded and compared cell by cell. Hand-built files from pacoteCom and
 * metadataTrocando drive the reader through broken, foreign and oversized inputs; each test checks
 * the error text and that a refused load leaves the earlier Pacote as it was. Further tests cover
 * saving through a temporary file, cleanup of leftover temporaries, and bounded memory on a huge
 * unterminated value.
 */
#include "exchange/Pacote.h"

#include "exchange/Base64.h"

#include "common/Erro.h"
#include "common/Texto.h"
#include "tests/support/BaseTeste.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kimb;
using namespace kimb::troca;
namespace fs = std::filesystem;

namespace {

// Returns a scratch directory under the test's temporary folder. It is created on every call, so
// tests may run in any order; create_directories does nothing when the directory is already there.
std::string pasta() {
    std::string p = teste::pastaTemporaria() + "/troca";
    fs::create_directories(p);
    return p;
}

// Reads a whole file as raw bytes. Binary mode keeps CR/LF and WIN1252 bytes exactly as they are,
// so saved files can be compared byte for byte. A file that cannot be opened gives an empty
// string, not an exception.
std::string leArquivo(const std::string& c) {
    std::ifstream f(c, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

// Writes exactly the given bytes, and trunc discards any longer earlier content. This matters
// because PacoteDeOutroGerador rewrites the same path between two loads.
void gravaArquivo(const std::string& c, const std::string& conteudo) {
    std::ofstream f(c, std::ios::binary | std::ios::trunc);
    f << conteudo;
}

// Counts occurrences of t in s, overlapping ones included, because each search resumes one byte
// after the previous hit. For example, conta("aaa", "aa") finds positions 0 and 1 and returns 2.
// An empty t matches at every position from 0 to s.size(), so the result is s.size() + 1.
size_t conta(const std::string& s, const std::string& t) {
    size_t n = 0;
    for (size_t i = s.find(t); i != std::string::npos; i = s.find(t, i + 1)) ++n;
    return n;
}

// Builds a DataHora from calendar parts and time-of-day parts, with milliseconds last, so
// expectations can be written as plain numbers.
DataHora dh(int a, int m, int d, int h, int mi, int s, int ms) { return {Data::deAMD(a, m, d), Hora::deHMS(h, mi, s, ms)}; }

// Contains every character the writer has to escape inside an attribute: quote, apostrophe,
// ampersand, angle brackets, CR, LF, tab and backslash. The round-trip test checks both its
// escaped form in the file and that it reads back unchanged.
const std::string kTextoDificil = "aspas\" apóstrofo' e& menor< maior> \r\n linha\ttab \\barra";

// Sets a row's values by column name.
void define(RecordSet& rs, size_t linha, std::initializer_list<std::pair<const char*, Valor>> valores) {
    // Each name is resolved with rs.campo and the value is stored at that column index. Pairs are
    // applied in list order, so a name given twice ends with its last value.
    for (const auto& [n, v] : valores) rs.define(linha, rs.campo(n), v);
}

// A packet with a value of every column type.
Pacote pacoteCompleto() {
    // The first row packs boundary values into one row: the int32 limits, the NUL and high bytes
    // in OBS, the double 0.1+0.2, 1e-300, -DBL_MAX and the smallest subnormal 5e-324. It also has
    // a leap day, the times 23:59:59.999 and midnight, and texts longer than their columns.
    Pacote p;
    RecordSet& ad = p.tabela("DESPESAD");
    size_t l = ad.acrescenta();
    define(ad, l,
           {{"PKEMP", 2147483647},
            {"DTPRESTACAO", dh(2015, 1, 31, 14, 5, 7, 250)},
            {"OBS", std::string("\0\x01\xff<&>\"", 7)},
            {"TOTALPRESTACAO", 0.1 + 0.2},
            {"TIPO", ""},
            {"NUMBILH", std::string(35, 'n')},
            {"NOMESERV", kTextoDificil},
            {"NOMEEMI", utf8ParaWin1252("ação € “curvas” ‘simples’ ÇÃ")},
            {"DATABILH", Data::deAMD(2016, 2, 29)},
            {"MOTIVO", utf8ParaWin1252("memo com ç\r\nduas linhas")},
            {"HORASAI", Hora::deHMS(23, 59, 59, 999)},
            {"HORACHE", Hora::deHMS(0, 0, 0, 0)},
            {"VALORBILH", 1e-300},
            {"VLRUNIDIARIAS", -1.7976931348623157e308},
            {"VLRTOTALDIARIAS", 5e-324},
            {"QTDDIARIAS", -2147483647 - 1},
            {"NUMSUB", 1}});
    // The second row leaves most columns null, so nulls must survive the round trip. Its
    // DTNATUREZA of 1900-03-01 puts an early date through the date-time format.
    l = ad.acrescenta();
    define(ad, l, {{"PKEMP", 0}, {"NUMSUB", 2}, {"DTNATUREZA", dh(1900, 3, 1, 0, 0, 0, 0)}});

    RecordSet& c = p.tabela("cdsContratosXML");
    l = c.acrescenta();
    // Decimals are stored as an integer plus a scale. Decimal{-1234567890125, 2} is
    // -12345678901.25 and Decimal{-1, 2} is -0.01, which is the text checked in the saved file.
    define(c, l,
           {{"CODIGO", "C1"},
            {"TIPOCO", "AB"},
            {"VIGENI", Data::deAMD(2015, 1, 1)},
            {"VIGENF", Data::deAMD(2015, 12, 31)},
            {"EMPENHADOANT", Decimal{-1234567890125, 2}},
            {"EMPENHADO", Decimal{-1, 2}},
            {"LIQUIDADOANT", Decimal{0, 2}},
            {"LIQUIDADO", 12.345}, // a double is rounded to the column's two decimals
            {"OBJETO", std::string(70, 'x')}}); // width 60

    RecordSet& v = p.tabela("VIEWLIQ");
    l = v.acrescenta();
    // NEMPF gets -32768 and HISTO gets 32767, the two ends of the 16-bit range. The save-failure
    // test and the reader cases show that 40000 in NEMPF is refused.
    define(v, l, {{"PKEMP", 7}, {"NUMSUB", 1}, {"NEMPF", -32768}, {"HISTO", 32767}});
    return p;
}

// Reads one cell by table name and column name. The Valor is returned by value, so callers can
// keep it after the packet changes or goes away.
Valor val(const Pacote& p, const char* tabela, size_t linha, const char* campo) {
    const RecordSet& rs = p.tabela(tabela);
    return rs.valor(linha, rs.campo(campo));
}

} // namespace

// Checks that the 62 tables can be found by short or long name, that unknown names are handled,
// and that esvazia removes rows but keeps each table's columns.
TEST(TrocaPacote, AcessoPorTabelaOuRecordSet) {
    Pacote p;
    EXPECT_EQ(p.quantidadeTabelas(), 62u);
    // The short name in lower or upper case and the long name all reach the same RecordSet object.
    EXPECT_EQ(&p.tabela("despes"), &p.tabela("cdsDespesXML"));
    EXPECT_EQ(p.tabela("DESPES").nome(), "cdsDespesXML");
    EXPECT_EQ(p.tabela("DESPES").quantidadeCampos(), 134u);
    // procura is the lookup that does not throw: an unknown name gives nullptr, while tabela
    // throws Erro for the same name.
    EXPECT_EQ(p.procura("XYZ"), nullptr);
    EXPECT_THROW(p.tabela("XYZ"), Erro);
    p.tabela("DESHIS").acrescenta();
    EXPECT_FALSE(p.vazio());
    // esvazia clears rows only; the 4 columns checked afterwards show that the table description
    // survives.
    p.esvazia();
    EXPECT_TRUE(p.vazio());
    EXPECT_EQ(p.tabela("DESHIS").quantidadeCampos(), 4u);
}

TEST(TrocaPacote, IdaEVoltaDeTodosOsTipos) {
    const std::string arq = pasta() + "/INCORP_DETALHADA.XML";
    Pacote original = pacoteCompleto();
    // Saved under the exchange file's usual name; the text checks below match the exact formats
    // the writer produces.
    salvaPacote(original, arq);

    const std::string xml = leArquivo(arq);
    // The declaration must open the file and carry no encoding attribute. The text is written as
    // the stored WIN1252 bytes, which is why NOMEEMI is searched for as converted bytes below.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" standalone=\"yes\"?>", 0), 0u);
    EXPECT_EQ(xml.find("encoding"), std::string::npos);
    // Date-times are written as YYYYMMDD, then T, then HH:MM:SS followed by three millisecond
    // digits with no separator. So 14:05:07.250 becomes T14:05:07250.
    EXPECT_NE(xml.find("DTPRESTACAO=\"20150131T14:05:07250\""), std::string::npos);
    EXPECT_NE(xml.find("HORASAI=\"23:59:59999\""), std::string::npos);
    EXPECT_NE(xml.find("DATABILH=\"20160229\""), std::string::npos);
    // Doubles are written with enough digits to read back the same bits: 0.1+0.2 needs
    // 0.30000000000000004, while 1e-300 is not padded.
    EXPECT_NE(xml.find("TOTALPRESTACAO=\"0.30000000000000004\""), std::string::npos);
    EXPECT_NE(xml.find("VALORBILH=\"1e-300\""), std::string::npos);
    // Decimal text always shows the column's two places. -1 at scale 2 becomes -0.01, zero becomes
    // 0.00, and the double 12.345 given to the fixedFMT LIQUIDADO column was rounded to 12.35.
    EXPECT_NE(xml.find("EMPENHADOANT=\"-12345678901.25\" EMPENHADO=\"-0.01\" LIQUIDADOANT=\"0.00\" LIQUIDADO=\"12.35\""),
              std::string::npos);
    // NUMBILH was given 35 characters, but the file holds exactly 30, its width.
    EXPECT_NE(xml.find("NUMBILH=\"" + std::string(30, 'n') + "\""), std::string::npos); // cut to width 30
    // Quote, apostrophe, ampersand and angle brackets use named entities. CR, LF, tab and
    // backslash use three-digit decimal references, so raw line breaks never appear inside an
    // attribute.
    EXPECT_NE(xml.find("NOMESERV=\"aspas&quot; apóstrofo&apos; e&amp; menor&lt; maior&gt; &#013;&#010; linha&#009;tab &#092;barra\""),
              std::string::npos);
    EXPECT_NE(xml.find(" TIPO=\"\""), std::string::npos);                          // empty text
    // A null cell is left out entirely, while TIPO, an empty string, is written as TIPO="". This
    // keeps empty and null apart on reload.
    EXPECT_EQ(xml.find("DOCUMENTO="), std::string::npos); // null: absent
    EXPECT_NE(xml.find(utf8ParaWin1252("NOMEEMI=\"ação €")), std::string::npos);   // WIN1252 bytes as they are
    EXPECT_NE(xml.find("OBJETO=\"" + std::string(60, 'x') + "\""), std::string::npos);
    EXPECT_NE(xml.find("<ROW>"), std::string::npos);
    // Each table's rows are ROW<table> elements inside a <table> element, with a newline after the
    // table's opening tag.
    EXPECT_NE(xml.find("<DESPESAD>\n<ROWDESPESAD PKEMP=\"2147483647\""), std::string::npos);

    pugi::xml_document doc;
    // A separate XML parser must decode the escaped attribute back to the exact text, so the
    // escaping is standard XML and not only understood by carregaPacote.
    ASSERT_TRUE(doc.load_file(arq.c_str()));
    EXPECT_EQ(std::string(doc.document_element().child("ROWDATA").child("ROW").child("DESPESAD").first_child().attribute("NOMESERV").value()),
              "aspas\" apóstrofo' e& menor< maior> \r\n linha\ttab \\barra");

    Pacote lido;
    carregaPacote(lido, arq);
    // Tables and columns are compared by index, so the reloaded packet must keep the same order as
    // the original.
    for (size_t t = 0; t < original.quantidadeTabelas(); ++t) {
        const RecordSet& a = original.tabela(t);
        const RecordSet& b = lido.tabela(t);
        ASSERT_EQ(a.linhas(), b.linhas()) << a.nome();
        for (size_t i = 0; i < a.linhas(); ++i)
            for (size_t c = 0; c < a.quantidadeCampos(); ++c) {
                SCOPED_TRACE(a.nome() + "." + a.campos()[c].nome);
                const Valor& va = a.valor(i, static_cast<int>(c));
                const Valor& vb = b.valor(i, static_cast<int>(c));
                // Columns that were given too much text must read back as the original cut to the
                // column's tamanho.
                if (!va.nulo() && (a.campos()[c].nome == "OBJETO" || a.campos()[c].nome == "NUMBILH")) {
                    EXPECT_EQ(vb.texto(), va.texto().substr(0, static_cast<size_t>(a.campos()[c].tamanho)));
                } else if (a.nome() == "cdsContratosXML" && a.campos()[c].nome == "LIQUIDADO") {
                    EXPECT_TRUE(vb.ehDecimal());
                    EXPECT_EQ(std::get<Decimal>(vb.variante()).valor, 1235);
                } else {
                    EXPECT_EQ(va.nulo(), vb.nulo());
                    // Variant indexes 0 and 1 are folded together before comparing, so a cell may
                    // move between those two alternatives across the round trip. Any other
                    // alternative must match exactly.
                    EXPECT_EQ(va.variante().index() == 1 || va.variante().index() == 0 ? 0 : va.variante().index(),
                              vb.variante().index() == 1 || vb.variante().index() == 0 ? 0 : vb.variante().index());
                    EXPECT_TRUE(va == vb) << va.comoTexto() << " / " << vb.comoTexto();
                }
            }
    }
    // Bit-exact doubles and the texts that matter most.
    EXPECT_EQ(std::get<double>(val(lido, "DESPESAD", 0, "TOTALPRESTACAO").variante()), 0.1 + 0.2);
    EXPECT_EQ(std::get<double>(val(lido, "DESPESAD", 0, "VLRTOTALDIARIAS").variante()), 5e-324);
    EXPECT_EQ(val(lido, "DESPESAD", 0, "NOMESERV").texto(), kTextoDificil);
    EXPECT_EQ(win1252ParaUtf8(val(lido, "DESPESAD", 0, "NOMEEMI").texto()), "ação € “curvas” ‘simples’ ÇÃ");
    // The constructor with length 7 is needed because building from a char pointer alone would
    // stop at the leading NUL.
    EXPECT_EQ(val(lido, "DESPESAD", 0, "OBS").texto(), std::string("\0\x01\xff<&>\"", 7));
    // The empty string reads back as text and does not become null.
    EXPECT_TRUE(val(lido, "DESPESAD", 0, "TIPO").ehTexto());
    EXPECT_TRUE(val(lido, "DESPESAD", 0, "DOCUMENTO").nulo());
    EXPECT_EQ(val(lido, "DESPESAD", 0, "DTPRESTACAO").comoDataHora(), dh(2015, 1, 31, 14, 5, 7, 250));
    EXPECT_EQ(val(lido, "DESPESAD", 1, "DTNATUREZA").comoDataHora(), dh(1900, 3, 1, 0, 0, 0, 0));

    // Writing what was read gives the same file.
    const std::string arq2 = pasta() + "/INCORP_DETALHADA_2.XML";
    // Saving the reloaded packet must give the first file byte for byte, so for these values
    // reading and writing undo each other exactly.
    salvaPacote(lido, arq2);
    EXPECT_EQ(leArquivo(arq2), xml);
}

// A fresh Pacote with no rows still writes the full description: 62 nested table entries and an
// empty master row.
TEST(TrocaPacote, PacoteVazioListaAsSessentaEDuasTabelas) {
    const std::string arq = pasta() + "/vazio.xml";
    salvaPacote(Pacote(), arq);
    const std::string xml = leArquivo(arq);
    EXPECT_EQ(conta(xml, "fieldtype=\"nested\""), 62u);
    // Only two tags begin with <ROW: <ROWDATA> and the self-closing master <ROW/>. Empty tables
    // write no row elements at all.
    EXPECT_EQ(conta(xml, "<ROW"), 2u); // <ROWDATA> and the master <ROW/>
    EXPECT_NE(xml.find("<ROWDATA><ROW/></ROWDATA></DATAPACKET>"), std::string::npos);
    // One sample of each column mapping: required flags, WIDTH, the FixedChar subtype, fixedFMT
    // with DECIMALS, bin.hex with Text and Binary subtypes, time, i2, r8, SQLdateTime and date.
    for (const char* f : {"<FIELD attrname=\"EMPRESA\" fieldtype=\"i4\" required=\"true\"/>",
                          "<FIELD attrname=\"NOME\" fieldtype=\"string\" required=\"true\" WIDTH=\"80\"/>",
                          "<FIELD attrname=\"TIPOCO\" fieldtype=\"string\" required=\"true\" SUBTYPE=\"FixedChar\" WIDTH=\"2\"/>",
                          "<FIELD attrname=\"EMPENHADOANT\" fieldtype=\"fixedFMT\" DECIMALS=\"2\" WIDTH=\"15\"/>",
                          "<FIELD attrname=\"FORPAG\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>",
                          "<FIELD attrname=\"OBS\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>",
                          "<FIELD attrname=\"HORASAI\" fieldtype=\"time\"/>",
                          "<FIELD attrname=\"NEMPF\" fieldtype=\"i2\"/>",
                          "<FIELD attrname=\"VALCON\" fieldtype=\"r8\"/>",
                          "<FIELD attrname=\"DATAE\" fieldtype=\"SQLdateTime\" required=\"true\"/>",
                          "<FIELD attrname=\"DTASSI\" fieldtype=\"date\"/>"})
        EXPECT_NE(xml.find(f), std::string::npos) << f;

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(arq.c_str()));
    auto campos = doc.document_element().child("METADATA").child("FIELDS");
    size_t i = 0;
    // Walks the nested FIELD entries in order against definicoes(), so the written table order and
    // each table's column count follow the definitions. Each entry must also carry a PARAMS child.
    for (auto f : campos.children("FIELD")) {
        ASSERT_LT(i, definicoes().size());
        EXPECT_EQ(f.attribute("attrname").value(), definicoes()[i].tabela);
        EXPECT_EQ(static_cast<size_t>(std::distance(f.child("FIELDS").begin(), f.child("FIELDS").end())), definicoes()[i].campos.size());
        EXPECT_TRUE(f.child("PARAMS"));
        ++i;
    }
    EXPECT_EQ(i, 62u);

    // A load replaces the whole packet: the DESHIS row set here is gone after reading a file that
    // has no rows.
    Pacote p;
    p.tabela("DESHIS").acrescenta();
    p.tabela("DESHIS").define(0, 0, 1);
    carregaPacote(p, arq);
    EXPECT_TRUE(p.vazio());
}

// A save that throws must leave the existing file byte for byte as it was, with no temporary left
// in the directory.
TEST(TrocaPacote, SalvarQueFalhaNaoEstragaOArquivoAnterior) {
    const std::string dir = pasta() + "/falha";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string arq = dir + "/INCORP_DETALHADA.XML";
    salvaPacote(pacoteCompleto(), arq);
    const std::string antes = leArquivo(arq);

    Pacote ruim = pacoteCompleto();
    // The error message gives the table, a row number counted from 1 and the first offending
    // column, here linha 1 and EMPRESA.
    ruim.tabela("TABEMPRESA").acrescenta(); // EMPRESA and NOME are required and left null
    try {
        salvaPacote(ruim, arq);
        FAIL() << "salvou uma linha sem valores obrigatórios";
    } catch (const Erro& e) {
        EXPECT_NE(std::string(e.what()).find("tabela TABEMPRESA, linha 1, campo EMPRESA"), std::string::npos) << e.what();
    }
    // A second kind of failure: 40000 is outside the i2 range of NEMPF, and it also stops the save
    // before the target is replaced.
    Pacote foraDaFaixa;
    foraDaFaixa.tabela("VIEWLIQ").acrescenta();
    define(foraDaFaixa.tabela("VIEWLIQ"), 0, {{"PKEMP", 1}, {"NUMSUB", 1}, {"NEMPF", 40000}});
    EXPECT_THROW(salvaPacote(foraDaFaixa, arq), Erro);

    EXPECT_EQ(leArquivo(arq), antes);
    size_t arquivos = 0;
    // Counts every directory entry; the (void)e only silences the unused loop variable.
    for (auto& e : fs::directory_iterator(dir)) (void)e, ++arquivos;
    EXPECT_EQ(arquivos, 1u); // no temporary left behind
    // A target inside directories that do not exist gives Erro.
    EXPECT_THROW(salvaPacote(Pacote(), dir + "/nao/existe/X.XML"), Erro);
}

namespace {
// The description (METADATA) of the 62 tables as the writer gives it, and
// the opening of the master record.
const std::string& metadata() {
    // Computed once per process: a blank packet is saved and its text from <METADATA> through
    // </METADATA> is cut out. In f + 11 - i, the 11 is the length of "</METADATA>", so the closing
    // tag is included.
    static const std::string m = [] {
        const std::string c = pasta() + "/metadata.xml";
        salvaPacote(Pacote(), c);
        std::string x = leArquivo(c);
        const size_t i = x.find("<METADATA>"), f = x.find("</METADATA>");
        return x.substr(i, f + 11 - i);
    }();
    return m;
}
const std::string kDeclaracao = "<?xml version=\"1.0\" standalone=\"yes\"?>";
const char* kRodape = "</ROW></ROWDATA></DATAPACKET>";
std::string pacoteCom(const std::string& tabelas, const std::string& declaracao = kDeclaracao,
                      const std::string& meta = metadata()) {
    // Builds a whole packet around the given table elements: declaration, DATAPACKET, METADATA,
    // then the tables inside the single master <ROW>. Passing "" and cutting kRodape off leaves a
    // file that stops inside the master row, which the unterminated-attribute cases use.
    return declaracao + "<DATAPACKET Version=\"2.0\">" + meta + "<ROWDATA><ROW>" + tabelas + kRodape;
}
// The METADATA with `de` replaced by `para` inside the description of `tabela`.
std::string metadataTrocando(const std::string& tabela, const std::string& de, const std::string& para) {
    // Finds the table's nested FIELD first and only then searches for de after it. A column name
    // shared by several tables is therefore changed only in the chosen table, because it is the
    // first match after that table's entry.
    std::string m = metadata();
    const size_t t = m.find("<FIELD attrname=\"" + tabela + "\" fieldtype=\"nested\">");
    const size_t i = m.find(de, t);
    EXPECT_NE(t, std::string::npos);
    EXPECT_NE(i, std::string::npos) << de;
    return m.replace(i, de.size(), para);
}
// Joins n copies of s after a single reserve; used for deep nesting such as 200000 copies of <a>.
std::string repete(const std::string& s, size_t n) {
    std::string r;
    r.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) r += s;
    return r;
}
// A valid TABEMPRESA with EMPRESA 5 and NOME BOA; cases that must be accepted check exactly these
// two values after loading.
const std::string kEmpresaBoa = "<TABEMPRESA><ROWTABEMPRESA EMPRESA=\"5\" NOME=\"BOA\" MOSTRA_WEB=\"S\"/></TABEMPRESA>";
const std::string kUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
std::string empresaChamada(const std::string& nome) {
    // The same row with NOME inserted as raw attribute text, so the encoding cases can place any
    // bytes or references in it.
    return "<TABEMPRESA><ROWTABEMPRESA EMPRESA=\"5\" NOME=\"" + nome + "\" MOSTRA_WEB=\"S\"/></TABEMPRESA>";
}
std::string despesadCom(const std::string& atributos) {
    // A DESPESAD row with its key columns PKEMP and NUMSUB set. The trailing space lets the given
    // attributes be appended directly.
    return "<DESPESAD><ROWDESPESAD PKEMP=\"1\" NUMSUB=\"1\" " + atributos + "/></DESPESAD>";
}

// One reader case: a name used in traces and in the file name, the file's bytes, and the fragments
// that must all appear in the Erro message.
struct CasoRuim {
    const char* nome;
    std::string conteudo;
    std::vector<std::string> mensagem; // empty: the packet is accepted
};
} // namespace

// Each case is written to its own file and loaded over a packet that already holds the boa file. A
// refused case must name the file and every listed fragment. An accepted case must leave
// TABEMPRESA with EMPRESA 5 and NOME BOA.
TEST(TrocaPacote, PacotesRuinsSaoRecusadosOuTolerados) {
    const std::string boa = pasta() + "/boa.xml";
    // The starting content is one TABEMPRESA row named ANTES, used to show that a refused load
    // keeps what was loaded before.
    gravaArquivo(boa, pacoteCom("<TABEMPRESA><ROWTABEMPRESA EMPRESA=\"1\" NOME=\"ANTES\" MOSTRA_WEB=\"N\"/></TABEMPRESA>"));
    std::string completo;
    {
        const std::string c = pasta() + "/completo.xml";
        // A real saved packet, later cut in half and cut 3 bytes short, to reach the messages for
        // incomplete files.
        salvaPacote(pacoteCompleto(), c);
        completo = leArquivo(c);
    }
    const std::vector<CasoRuim> casos = {
        {"vazio", "", {"está vazio"}},
        {"so_brancos", " \n ", {"está vazio"}},
        {"truncado", completo.substr(0, completo.size() / 2), {"incompleto"}},
        {"truncado_no_fim", completo.substr(0, completo.size() - 3), {"incompleto"}},
        {"nao_xml", "EMPRESA;NOME\n1;PREFEITURA\n", {"não é um XML"}},
        {"raiz_errada", "<?xml version=\"1.0\"?><html><body/></html>", {"não é um pacote de dados", "html"}},
        {"fechamento_errado", pacoteCom("<TABEMPRESA></DESPES>"), {"não é um XML válido", "</DESPES>"}},
        {"entidade_desconhecida", pacoteCom("<DESHIS><ROWDESHIS HISTO=\"1\" PRODU=\"a &nbsp; b\"/></DESHIS>"), {"&nbsp;"}},
        {"letra_em_i4", pacoteCom(kEmpresaBoa + "<DESHIS><ROWDESHIS HISTO=\"1\"/><ROWDESHIS HISTO=\"1a\"/></DESHIS>"),
         {"tabela DESHIS, linha 2, campo HISTO", "\"1a\"", "i4"}},
        {"i2_fora_da_faixa", pacoteCom("<VIEWLIQ><ROWVIEWLIQ PKEMP=\"1\" NUMSUB=\"1\" NEMPF=\"40000\"/></VIEWLIQ>"),
         {"tabela VIEWLIQ, linha 1, campo NEMPF"}},
        {"i4_fora_da_faixa", pacoteCom("<DESHIS><ROWDESHIS HISTO=\"2147483648\"/></DESHIS>"), {"campo HISTO"}},
        {"data_impossivel", pacoteCom("<TABEMPRESA><ROWTABEMPRESA EMPRESA=\"5\" NOME=\"X\" MOSTRA_WEB=\"S\" DATA_EXT=\"20150231\"/></TABEMPRESA>"),
         {"tabela TABEMPRESA, linha 1, campo DATA_EXT", "20150231", "data"}},
        {"hora_impossivel", pacoteCom("<DESPESAD><ROWDESPESAD PKEMP=\"1\" NUMSUB=\"1\" HORASAI=\"25:00:00000\"/></DESPESAD>"),
         {"campo HORASAI"}},
        {"data_hora_ruim", pacoteCom("<DESPESAD><ROWDESPESAD PKEMP=\"1\" NUMSUB=\"1\" DTPRESTACAO=\"20150101 10:00:00000\"/></DESPESAD>"),
         {"campo DTPRESTACAO"}},
        {"r8_com_virgula", pacoteCom("<DESPESAD><ROWDESPESAD PKEMP=\"1\" NUMSUB=\"1\" TOTALPRESTACAO=\"1,5\"/></DESPESAD>"),
         {"campo TOTALPRESTACAO"}},
        {"decimal_grande", pacoteCom("<CONTRATOS><ROWCONTRATOS CODIGO=\"1\" TIPOCO=\"A\" VIGENI=\"20150101\" VIGENF=\"20150101\" EMPENHADO=\"1e20\"/></CONTRATOS>"),
         {"campo EMPENHADO"}},
        {"base64_ruim", pacoteCom("<DESPESAD><ROWDESPESAD PKEMP=\"1\" NUMSUB=\"1\" MOTIVO=\"não!\"/></DESPESAD>"), {"campo MOTIVO"}},
        {"falta_requerido", pacoteCom("<TABEMPRESA><ROWTABEMPRESA EMPRESA=\"5\" MOSTRA_WEB=\"S\"/></TABEMPRESA>"),
         {"tabela TABEMPRESA, linha 1, campo NOME", "obrigatório"}},
        {"conteudo_depois_da_raiz", pacoteCom(kEmpresaBoa) + "<DATAPACKET/>", {"após o fim"}},
        {"tabela_desconhecida", pacoteCom("<NOVATABELA><ROWNOVATABELA A=\"1\"><X/></ROWNOVATABELA></NOVATABELA>" + kEmpresaBoa), {}},
        {"coluna_desconhecida", pacoteCom("<TABEMPRESA><ROWTABEMPRESA EMPRESA=\"5\" NOVACOLUNA=\"x&amp;y\" NOME=\"BOA\" MOSTRA_WEB=\"S\"/></TABEMPRESA>"), {}},
        // Elements nested without end (the old skipper ran out of stack).
        {"aninhamento_profundo", pacoteCom("<DESHIS><ROWDESHIS HISTO=\"1\">" + repete("<a>", 200000) + repete("</a>", 200000) + "</ROWDESHIS></DESHIS>"),
         {"aninhados em mais de 256 níveis"}},
        {"aninhamento_profundo_em_tabela_desconhecida", pacoteCom("<NOVA>" + repete("<a x=\"1\">", 100000) + "</NOVA>"),
         {"aninhados em mais de"}},
        {"aninhamento_moderado", pacoteCom(kEmpresaBoa + "<NOVA>" + repete("<a>", 100) + repete("</a>", 100) + "</NOVA>"), {}},
        // Numbers that are not finite.
        {"r8_nan", pacoteCom(despesadCom("TOTALPRESTACAO=\"nan\"")), {"tabela DESPESAD, linha 1, campo TOTALPRESTACAO", "\"nan\""}},
        {"r8_inf", pacoteCom(despesadCom("VALORBILH=\"inf\"")), {"campo VALORBILH", "\"inf\""}},
        {"r8_menos_infinito", pacoteCom(despesadCom("VALORBILH=\"-Infinity\"")), {"campo VALORBILH"}},
        {"r8_fora_da_faixa", pacoteCom(despesadCom("VALORBILH=\"1e999\"")), {"campo VALORBILH"}},
        // Bytes or characters the declared encoding cannot carry.
        {"utf8_declarado_com_bytes_win1252", pacoteCom(empresaChamada("A\xE7\xE3o"), kUtf8),
         {"tabela TABEMPRESA, linha 1, campo NOME", "0xE7", "posição 2", "UTF-8"}},
        {"bom_com_bytes_win1252", "\xEF\xBB\xBF" + pacoteCom(empresaChamada("S\xC3\xA3o Jo\xE3o")),
         {"campo NOME", "0xE3", "posição 8"}},
        {"utf8_caractere_fora_do_win1252", pacoteCom(empresaChamada("A \xE4\xB8\xAD"), kUtf8), {"campo NOME", "U+4E2D", "WIN1252"}},
        {"utf8_forma_longa", pacoteCom(empresaChamada("A\xC0\xAF"), kUtf8), {"campo NOME", "0xC0"}},
        {"referencia_fora_do_win1252", pacoteCom(empresaChamada("A &#20013;")), {"campo NOME", "U+4E2D", "WIN1252"}},
        {"referencia_fora_do_win1252_em_utf8", pacoteCom(empresaChamada("A &#x4E2D;"), kUtf8), {"campo NOME", "U+4E2D"}},
        {"codificacao_desconhecida", pacoteCom(kEmpresaBoa, "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>"),
         {"ISO-8859-15", "não é aceita"}},
        {"ascii_com_byte_alto", pacoteCom(empresaChamada("A\xE7"), "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>"),
         {"campo NOME", "ASCII"}},
        {"marca_utf8_com_outra_codificacao", "\xEF\xBB\xBF" + pacoteCom(kEmpresaBoa, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"),
         {"marca de UTF-8"}},
        {"latin1_declarado", pacoteCom(kEmpresaBoa, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"), {}},
        // Rows given twice.
        {"dois_registros_mestre", pacoteCom(kEmpresaBoa + "</ROW><ROW>" + kEmpresaBoa), {"mais de um registro mestre"}},
        {"tabela_repetida", pacoteCom(kEmpresaBoa + kEmpresaBoa), {"TABEMPRESA", "mais de uma vez"}},
        {"atributo_repetido", pacoteCom("<TABEMPRESA><ROWTABEMPRESA EMPRESA=\"5\" NOME=\"BOA\" MOSTRA_WEB=\"S\" NOME=\"OUTRA\"/></TABEMPRESA>"),
         {"tabela TABEMPRESA, linha 1, campo NOME", "mais de uma vez"}},
        {"atributo_repetido_depois_de_vazio", pacoteCom("<TABEMPRESA><ROWTABEMPRESA EMPRESA=\"5\" TIPO=\"\" NOME=\"BOA\" MOSTRA_WEB=\"S\" TIPO=\"3\"/></TABEMPRESA>"),
         {"campo TIPO", "mais de uma vez"}},
        // The description of the tables.
        {"so_datapacket", "<DATAPACKET Version=\"2.0\"/>", {"falta o METADATA"}},
        {"sem_rowdata", kDeclaracao + "<DATAPACKET Version=\"2.0\">" + metadata() + "</DATAPACKET>", {"falta o ROWDATA"}},
        {"sem_metadata", "<DATAPACKET Version=\"2.0\"><ROWDATA><ROW>" + kEmpresaBoa + kRodape, {"falta o METADATA"}},
        {"metadata_depois_dos_dados", "<DATAPACKET Version=\"2.0\"><ROWDATA><ROW/></ROWDATA>" + metadata() + "</DATAPACKET>",
         {"METADATA"}},
        {"dois_metadata", "<DATAPACKET Version=\"2.0\">" + metadata() + metadata() + "<ROWDATA><ROW/></ROWDATA></DATAPACKET>",
         {"mais de um METADATA"}},
        {"decimal_declarado_texto",
         pacoteCom(kEmpresaBoa, kDeclaracao,
                   metadataTrocando("CONTRATOS", "attrname=\"EMPENHADO\" fieldtype=\"fixedFMT\"", "attrname=\"EMPENHADO\" fieldtype=\"string\"")),
         {"CONTRATOS.EMPENHADO", "\"string\"", "decimal"}},
        {"data_declarada_r8",
         pacoteCom(kEmpresaBoa, kDeclaracao, metadataTrocando("TABEMPRESA", "attrname=\"DATA_EXT\" fieldtype=\"date\"", "attrname=\"DATA_EXT\" fieldtype=\"r8\"")),
         {"TABEMPRESA.DATA_EXT", "\"r8\""}},
        {"decimais_a_mais",
         pacoteCom(kEmpresaBoa, kDeclaracao, metadataTrocando("CONTRATOS", "attrname=\"EMPENHADO\" fieldtype=\"fixedFMT\" DECIMALS=\"2\"",
                                                               "attrname=\"EMPENHADO\" fieldtype=\"fixedFMT\" DECIMALS=\"4\"")),
         {"CONTRATOS.EMPENHADO", "4 casas decimais"}},
        {"tabela_declarada_como_coluna",
         pacoteCom(kEmpresaBoa, kDeclaracao, metadataTrocando("DESHIS", "attrname=\"DESHIS\" fieldtype=\"nested\"", "attrname=\"DESHIS\" fieldtype=\"string\"")),
         {"DESHIS", "nested"}},
        {"tabela_sem_descricao",
         pacoteCom(kEmpresaBoa + "<DESHIS><ROWDESHIS HISTO=\"1\"/></DESHIS>", kDeclaracao,
                   metadataTrocando("DESHIS", "attrname=\"DESHIS\"", "attrname=\"DESHIS_ANTIGA\"")),
         {"DESHIS", "não a descreve"}},
        {"coluna_descrita_duas_vezes",
         pacoteCom(kEmpresaBoa, kDeclaracao, metadataTrocando("DESHIS", "<FIELD attrname=\"MUSO\"", "<FIELD attrname=\"HISTO\" fieldtype=\"i4\"/><FIELD attrname=\"MUSO\"")),
         {"DESHIS.HISTO", "duas vezes"}},
        {"tipos_vizinhos_de_outros_geradores",
         pacoteCom(kEmpresaBoa, kDeclaracao,
                   metadataTrocando("TABEMPRESA", "attrname=\"NOME\" fieldtype=\"string\"", "attrname=\"NOME\" fieldtype=\"string.uni\"")), {}},
        {"tabela_e_coluna_desconhecidas_descritas",
         pacoteCom(kEmpresaBoa + "<NOVATABELA><ROWNOVATABELA A=\"1\"/></NOVATABELA>", kDeclaracao,
                   "<METADATA><FIELDS><FIELD attrname=\"NOVATABELA\" fieldtype=\"nested\"><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></FIELD>" +
                       metadataTrocando("TABEMPRESA", "<FIELD attrname=\"NOME\"", "<FIELD attrname=\"NOVA\" fieldtype=\"boolean\"/><FIELD attrname=\"NOME\"").substr(18)),
         {}},
        // Values far longer than any column: refused without being kept.
        {"texto_longo_demais", pacoteCom(empresaChamada(std::string(3u << 20, 'x'))),
         {"tabela TABEMPRESA, linha 1, campo NOME", "3145728 bytes"}},
        {"numero_longo_demais", pacoteCom(despesadCom("VALORBILH=\"" + std::string(2u << 20, '1') + "\"")), {"campo VALORBILH", "111..."}},
        {"atributo_sem_fim", pacoteCom("").substr(0, pacoteCom("").size() - std::strlen(kRodape)) +
                                 "<TABEMPRESA><ROWTABEMPRESA EMPRESA=\"5\" NOME=\"" + std::string(3u << 20, 'x'),
         {"incompleto"}},
        {"nome_longo_demais", pacoteCom("<" + std::string(5000, 'T') + "/>"), {"nome com mais de 1024 caracteres"}},
    };
    for (const CasoRuim& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string arq = pasta() + "/ruim_" + c.nome + ".xml";
        gravaArquivo(arq, c.conteudo);
        Pacote p;
        // Every case starts from a fresh Pacote loaded with the starting content.
        carregaPacote(p, boa);
        if (c.mensagem.empty()) {
            carregaPacote(p, arq);
            // Accepted cases, including unknown tables, unknown columns and other encodings, must
            // still deliver the known TABEMPRESA row.
            ASSERT_EQ(p.tabela("TABEMPRESA").linhas(), 1u);
            EXPECT_EQ(val(p, "TABEMPRESA", 0, "EMPRESA").comoInteiro(), 5);
            EXPECT_EQ(val(p, "TABEMPRESA", 0, "NOME").texto(), "BOA");
            continue;
        }
        try {
            carregaPacote(p, arq);
            ADD_FAILURE() << "aceitou o pacote";
        } catch (const Erro& e) {
            std::string m = e.what();
            // Every message must contain the file's path, and then each listed fragment; the
            // fragment that is missing is printed.
            EXPECT_NE(m.find(arq), std::string::npos) << m;
            for (const std::string& parte : c.mensagem) EXPECT_NE(m.find(parte), std::string::npos) << m << "\n  falta: " << parte;
        }
        // The packet loaded before is intact.
        ASSERT_EQ(p.tabela("TABEMPRESA").linhas(), 1u);
        EXPECT_EQ(val(p, "TABEMPRESA", 0, "NOME").texto(), "ANTES");
        EXPECT_TRUE(p.tabela("DESHIS").vazio());
    }
    Pacote p;
    // A file that does not exist also gives Erro.
    EXPECT_THROW(carregaPacote(p, pasta() + "/nao_existe.xml"), Erro);
}

TEST(TrocaPacote, PacoteDeOutroGerador) {
    // Another writer of the format: UTF-8 declared, attributes in another
    // order and quoted with apostrophes, RowState, CHANGE_LOG, comments,
    // line breaks inside tags, open/close row elements, character references.
    const std::string utf8 =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<!-- gerado por outro programa -->\n"
        "<DATAPACKET Version=\"2.0\">\n"
        "  <METADATA><FIELDS><FIELD attrname=\"TABEMPRESA\" fieldtype=\"nested\"><FIELDS>"
        "<FIELD attrname=\"EMPRESA\" fieldtype=\"i4\"/><FIELD attrname=\"COR\" fieldtype=\"string\" WIDTH=\"10\"/>"
        "<FIELD attrname=\"NOME\" fieldtype=\"string.uni\" WIDTH=\"80\"/><FIELD attrname=\"PERC_MG\" fieldtype=\"r8\"/>"
        "</FIELDS><PARAMS/></FIELD>"
        "<FIELD attrname=\"DE_OUTRO_SISTEMA\" fieldtype=\"nested\"><FIELDS><FIELD attrname=\"X\" fieldtype=\"i4\"/></FIELDS><PARAMS/></FIELD>"
        "<FIELD attrname=\"DESPESAD\" fieldtype=\"nested\"><FIELDS><FIELD attrname=\"PKEMP\" fieldtype=\"i4\" required=\"true\"/>"
        "<FIELD attrname=\"NUMSUB\" fieldtype=\"i2\"/><FIELD attrname=\"HORASAI\" fieldtype=\"time\"/>"
        "<FIELD attrname=\"DTPRESTACAO\" fieldtype=\"dateTime\"/></FIELDS><PARAMS/></FIELD></FIELDS>"
        "<PARAMS CHANGE_LOG=\"1 0 4 2 0 4\"/></METADATA>\n"
        "  <ROWDATA>\n    <ROW RowState=\"4\">\n"
        "      <TABEMPRESA>\n"
        "        <ROWTABEMPRESA RowState='4' MOSTRA_WEB='S'\n           NOME='Ação &#233; &#xE9; &#8364; “x” &lt;&amp;&gt;' EMPRESA = ' 12 '\n"
        "           PERC_MG='1.5E+2' TRAVA='20151231' ENDERECO='a\r\nb\tc'></ROWTABEMPRESA>\n"
        "        <ROWTABEMPRESA EMPRESA=\"13\" NOME=\"&#x41;&#66;\" MOSTRA_WEB=\"N\" TIPO=\"\" COR=\"azul\"/>\n"
        "      </TABEMPRESA>\n"
        "      <DESPESAD><ROWDESPESAD NUMSUB=\"3\" PKEMP=\"9\" HORASAI=\"10:11:12\" HORACHE=\"10:11:12.5\" DTPRESTACAO=\"20150131\"/></DESPESAD>\n"
        "    </ROW>\n  </ROWDATA>\n</DATAPACKET>\n";
    const std::string arq = pasta() + "/outro.xml";
    gravaArquivo(arq, utf8);
    Pacote p;
    // carregaPacote returns a ResumoCarga that lists what it set aside and what the file did not
    // describe.
    const ResumoCarga resumo = carregaPacote(p, arq);
    ASSERT_EQ(p.tabela("TABEMPRESA").linhas(), 2u);
    // What the definitions do not know is set aside and listed; RowState is
    // no column. What the file does not describe is listed too.
    EXPECT_EQ(resumo.tabelasIgnoradas, (std::vector<std::string>{"DE_OUTRO_SISTEMA"}));
    EXPECT_EQ(resumo.colunasIgnoradas, (std::vector<std::string>{"TABEMPRESA.COR"}));
    // Only TABEMPRESA and DESPESAD from the definitions are described in this file, so the other
    // 60 tables are listed as absent.
    EXPECT_EQ(resumo.tabelasAusentes.size(), 60u);
    // MOSTRA_WEB appears in the rows but not in this file's METADATA, so it is listed once as an
    // absent column. NOME is described and is not listed.
    EXPECT_EQ(std::count(resumo.colunasAusentes.begin(), resumo.colunasAusentes.end(), "TABEMPRESA.MOSTRA_WEB"), 1);
    EXPECT_EQ(std::count(resumo.colunasAusentes.begin(), resumo.colunasAusentes.end(), "TABEMPRESA.NOME"), 0);
    EXPECT_FALSE(resumo.listasCortadas);
    // The value ' 12 ', with spaces around both the equals sign and the digits, reads as 12.
    EXPECT_EQ(val(p, "TABEMPRESA", 0, "EMPRESA").comoInteiro(), 12);
    EXPECT_EQ(win1252ParaUtf8(val(p, "TABEMPRESA", 0, "NOME").texto()), "Ação é é € “x” <&>");
    // 18 characters give 18 bytes: each numeric reference, &#8364; included, became a single
    // WIN1252 byte.
    EXPECT_EQ(val(p, "TABEMPRESA", 0, "NOME").texto().size(), 18u); // one WIN1252 byte per character
    // The raw CR LF first becomes one LF, and then the LF and the tab inside the attribute become
    // spaces, giving "a b c".
    EXPECT_EQ(val(p, "TABEMPRESA", 0, "ENDERECO").texto(), "a b c"); // line breaks written raw read as blanks
    // The exponent form 1.5E+2 reads as 150.
    EXPECT_EQ(val(p, "TABEMPRESA", 0, "PERC_MG").comoDouble(), 150.0);
    EXPECT_EQ(val(p, "TABEMPRESA", 0, "TRAVA").comoData(), Data::deAMD(2015, 12, 31));
    EXPECT_EQ(val(p, "TABEMPRESA", 1, "NOME").texto(), "AB");
    // TIPO="" is empty and reads as null here, while an empty text column reads as empty text.
    EXPECT_TRUE(val(p, "TABEMPRESA", 1, "TIPO").nulo()); // empty number reads as null
    // A time without milliseconds and a time with a fractional .5 are both accepted; .5 reads as
    // 500 ms.
    EXPECT_EQ(std::get<Hora>(val(p, "DESPESAD", 0, "HORASAI").variante()), Hora::deHMS(10, 11, 12));
    EXPECT_EQ(std::get<Hora>(val(p, "DESPESAD", 0, "HORACHE").variante()), Hora::deHMS(10, 11, 12, 500));
    // A date alone in a dateTime column reads as midnight of that day.
    EXPECT_EQ(val(p, "DESPESAD", 0, "DTPRESTACAO").comoDataHora(), dh(2015, 1, 31, 0, 0, 0, 0));

    // Without a declared encoding the bytes are WIN1252 and references are
    // Unicode characters mapped to WIN1252.
    gravaArquivo(arq, pacoteCom("<DESHIS><ROWDESHIS HISTO=\"1\" PRODU=\"" + utf8ParaWin1252("ç") +
                                " &#231; &#8364; &#x201C;\" MUSO=\"" + std::string(10, 'm') + "\"/></DESHIS>"));
    // Second load into the same Pacote: TABEMPRESA is not in this file, so it ends up empty.
    carregaPacote(p, arq);
    ASSERT_EQ(p.tabela("DESHIS").linhas(), 1u);
    EXPECT_TRUE(p.tabela("TABEMPRESA").vazio()); // tables missing from the file are empty
    // With no declaration, the raw byte and the references &#231;, &#8364; and &#x201C; each end
    // up as a single WIN1252 character.
    EXPECT_EQ(win1252ParaUtf8(val(p, "DESHIS", 0, "PRODU").texto()), "ç ç € “");
    // MUSO was given 10 characters but keeps 4, its width.
    EXPECT_EQ(val(p, "DESHIS", 0, "MUSO").texto(), "mmmm"); // cut to the column's width
}

TEST(TrocaPacote, DecimaisLidosComoDecimalDeTexto) {
    // Plain forms are read directly; the value must be the one Decimal::deTexto
    // gives (two decimals, rounded half away from zero) for every form.
    const std::vector<std::string> textos = {"12.345", "-12.345", "12.344", "-0.004", "0.005", ".5", "5.", "-7", "0",
                                             "1234567890123.45", "9999999999999.994", "1.23456789012345678901",
                                             "0000000000000000001.5", "1.5E+2", " 7 ", "+3.1", "-.015"};
    std::string linhas;
    // One CONTRATOS row per text. CODIGO is the index, so row i of the loaded table matches
    // textos[i].
    for (size_t i = 0; i < textos.size(); ++i)
        linhas += "<ROWCONTRATOS CODIGO=\"" + std::to_string(i) + "\" TIPOCO=\"A\" VIGENI=\"20150101\" VIGENF=\"20150101\" EMPENHADO=\"" +
                  textos[i] + "\"/>";
    const std::string arq = pasta() + "/decimais.xml";
    gravaArquivo(arq, pacoteCom("<CONTRATOS>" + linhas + "</CONTRATOS>"));
    Pacote p;
    carregaPacote(p, arq);
    ASSERT_EQ(p.tabela("CONTRATOS").linhas(), textos.size());
    for (size_t i = 0; i < textos.size(); ++i) {
        SCOPED_TRACE(textos[i]);
        // Spaces are trimmed before calling Decimal::deTexto, because the loader accepts " 7 "
        // while the expected value is computed from the bare text.
        std::string_view t = textos[i];
        while (t.front() == ' ') t.remove_prefix(1);
        while (t.back() == ' ') t.remove_suffix(1);
        // Two decimals, rounded half away from zero: 12.345 gives 1235, -0.004 gives 0, and -.015
        // gives -2.
        auto esperado = Decimal::deTexto(t, 2);
        ASSERT_TRUE(esperado);
        const Valor v = val(p, "CONTRATOS", i, "EMPENHADO");
        ASSERT_TRUE(v.ehDecimal());
        EXPECT_EQ(std::get<Decimal>(v.variante()).valor, esperado->valor);
        EXPECT_EQ(std::get<Decimal>(v.variante()).escala, 2);
    }
    // Fixes the rounding apart from deTexto: 12.345 must become 1235 and -12.345 must become
    // -1235.
    EXPECT_EQ(std::get<Decimal>(val(p, "CONTRATOS", 0, "EMPENHADO").variante()).valor, 1235);
    EXPECT_EQ(std::get<Decimal>(val(p, "CONTRATOS", 1, "EMPENHADO").variante()).valor, -1235);
}

// A memo longer than the reader's window is read a piece at a time: line
// breaks written as references may fall across the pieces.
TEST(TrocaPacote, MemoLongoLidoAosPedacos) {
    // 13u << 20 is 13631488 bytes, each set to (i * 7919) >> 3 cut to a char. Neighbouring regions
    // differ, so a piece that is lost, repeated or moved would change the result.
    std::string dados(13u << 20, '\0');
    for (size_t i = 0; i < dados.size(); ++i) dados[i] = static_cast<char>((i * 7919u) >> 3);
    std::string b64;
    // Base64 turns this into about 17.3 MiB of text, longer than the 16 MiB mark used below.
    codificaBase64(dados, b64);
    // A reference every 76 characters, and others around the 8 MB marks.
    std::string valor;
    // After every 76 Base64 characters comes an escaped CR LF.
    for (size_t i = 0; i < b64.size(); i += 76) {
        valor.append(b64, i, 76);
        valor += "&#013;&#010;";
    }
    // Twelve insertions 11 apart, starting 6 before each mark, put references and raw line breaks
    // right across the 8 MiB and 16 MiB offsets. Each insert shifts the later text, so the marks
    // are positions in the growing string.
    for (size_t marca : {size_t{8u << 20}, size_t{16u << 20}})
        for (size_t k = 0; k < 12; ++k) valor.insert(marca - 6 + k * 11, "&#010;\r\n");
    const std::string arq = pasta() + "/memo_longo.xml";
    gravaArquivo(arq, pacoteCom("<DESFOR><ROWDESFOR CODIF=\"1\" OBSER=\"" + valor + "\" NOME=\"F\"/></DESFOR>"));
    Pacote p;
    carregaPacote(p, arq);
    // The large file is removed as soon as it has been read.
    fs::remove(arq);
    ASSERT_EQ(p.tabela("DESFOR").linhas(), 1u);
    // The decoded bytes must equal dados exactly, so the inserted references and breaks add
    // nothing. EXPECT_TRUE with == avoids printing megabytes when it fails.
    EXPECT_TRUE(val(p, "DESFOR", 0, "OBSER").texto() == dados);
    EXPECT_EQ(val(p, "DESFOR", 0, "NOME").texto(), "F");
}

// An attribute that never ends, in a file far larger than it: quorvel-cli
// refuses it with its memory bounded by a window of the file, not by the
// file's size (the file is 192 MB).
TEST(TrocaPacote, AtributoSemFimNaoOcupaAMemoriaDoArquivo) {
    const std::string arq = pasta() + "/sem_fim.xml";
    {
        std::ofstream f(arq, std::ios::binary | std::ios::trunc);
        std::string inicio = pacoteCom("");
        // The file is left open inside PRODU's value, then 192 blocks of 1 MiB of x follow with no
        // closing quote, so the file ends inside the value.
        f << inicio.substr(0, inicio.size() - std::strlen(kRodape)) << "<DESHIS><ROWDESHIS HISTO=\"1\" PRODU=\"";
        const std::string bloco(1u << 20, 'x');
        for (int i = 0; i < 192; ++i) f << bloco;
    }
    const std::string programa = std::string(QUORVEL_BINARY_DIR) + "/tools/quorvel-cli";
    // The check runs in a child process, so wait4 can report that process's own peak memory.
    pid_t pid = fork();
    // In the child, stdout and stderr go to /dev/null before execl replaces the process. Exit code
    // 127 marks a failed exec and is different from the expected status 1.
    if (pid == 0) {
        int nulo = ::open("/dev/null", O_WRONLY);
        dup2(nulo, 1);
        dup2(nulo, 2);
        execl(programa.c_str(), "quorvel-cli", "ler-xml", "--arquivo", arq.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    struct rusage uso {};
    // wait4 reaps the child and fills uso with its resource use, including its peak resident size.
    ASSERT_EQ(wait4(pid, &st, 0, &uso), pid);
    fs::remove(arq);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1); // refused: the file ends inside the value
    // On Linux ru_maxrss is in kilobytes, so 64 * 1024 caps the peak at 64 MiB, a third of the 192
    // MiB file.
    EXPECT_LT(uso.ru_maxrss, 64 * 1024) << "pico de memória em KB";
}

// The temporary file of a save is named so that no one takes it for an
// exchange file; the ones that runs cut short left behind are removed by the
// next save, and the ones being written are left alone.
TEST(TrocaPacote, TemporariosDaGravacao) {
    const std::string dir = pasta() + "/temporarios";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string arq = dir + "/INCORP_DETALHADA.XML";
    {
        // GravacaoPacote writes to a temporary file in the target's own directory. While the
        // object exists, the target has not been created.
        GravacaoPacote g(pacoteCompleto(), arq);
        const std::string nome = fs::path(g.temporario()).filename().string();
        EXPECT_TRUE(fs::exists(g.temporario()));
        EXPECT_TRUE(ehTemporarioDePacote(nome)) << nome;
        // The temporary's name must not contain the target's name in any letter case.
        EXPECT_EQ(maiusculasAscii(nome).find("INCORP_DETALHADA"), std::string::npos) << nome;
        EXPECT_EQ(fs::path(g.temporario()).parent_path(), fs::path(dir));
        EXPECT_FALSE(fs::exists(arq)); // not yet in place
    }
    // Destroying the GravacaoPacote without publishing deletes its temporary.
    EXPECT_TRUE(fs::is_empty(dir)); // never published: removed

    // Left by runs that were cut: ours (no one holds their lock) and an
    // earlier version's (its process is gone). One is being written by a
    // save that is still running (its lock is held), one belongs to a live
    // process of the earlier version.
    auto cria = [&](const std::string& nome) {
        std::ofstream(dir + "/" + nome) << "parcial";
        return dir + "/" + nome;
    };
    // A temporary in the .parcial naming pattern whose lock nobody holds; the next save must
    // delete it.
    const std::string abandonado = cria(".quorvel-999999-0.parcial");
    // .tmp names followed by a process id, optionally with _<n>, whose ids 999999 and 999998 are
    // taken to be gone; both must be deleted.
    const std::string antigo = cria("INCORP_DETALHADA.XML.tmp999999");
    const std::string antigo2 = cria("INCORP_DETALHADA.XML.tmp999998_1");
    // The same pattern with this process's own id counts as a live writer and must be kept.
    const std::string antigoVivo = cria("INCORP_DETALHADA.XML.tmp" + std::to_string(getpid()));
    // Named with this process's id and locked below with flock, as a save that is still running
    // would hold it.
    const std::string emUso = cria(".quorvel-" + std::to_string(getpid()) + "-77.parcial");
    // A .tmp suffix not followed by digits does not match the pattern and must be left alone.
    const std::string outro = cria("INCORP_DETALHADA.XML.tmpx");
    int fd = ::open(emUso.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The exclusive lock is held for the whole of salvaPacote, so the save finds this temporary in
    // use; close afterwards releases it.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    salvaPacote(pacoteCompleto(), arq);
    ::close(fd);
    EXPECT_FALSE(fs::exists(abandonado));
    EXPECT_FALSE(fs::exists(antigo));
    EXPECT_FALSE(fs::exists(antigo2));
    EXPECT_TRUE(fs::exists(antigoVivo));
    EXPECT_TRUE(fs::exists(emUso));
    EXPECT_TRUE(fs::exists(outro));
    // Despite the leftovers, the save still publishes the target.
    EXPECT_TRUE(fs::exists(arq));
    fs::remove_all(dir);
}
