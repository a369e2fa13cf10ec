// Sample fiscal year generator. Everything is first built in memory (so that
// balances can be computed exactly), then written table by table with one
// prepared INSERT and one transaction per table. The balance triggers are
// switched off while loading: the generator writes the balances itself (the
// same sums the triggers keep), and switches them on again at the end. The
// daily postings are streamed straight to the database.
#include "Exemplo.h"

#include "common/Erro.h"
#include "common/Interacao.h"
#include "common/Texto.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/CriaBase.h"
#include "data/Gatilhos.h"
#include "data/Transacao.h"
#include "data/Valor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace kimb::exemplo {

namespace fs = std::filesystem;
using kimb::Data;
using kimb::Valor;

// Matches the three accepted words exactly, case included; any other text, the empty string among
// them, throws an Erro that lists the valid choices.
Tamanho tamanhoDeTexto(const std::string& texto) {
    if (texto == "mini") return Tamanho::Mini;
    if (texto == "medio") return Tamanho::Medio;
    if (texto == "grande") return Tamanho::Grande;
    throw Erro("Tamanho de exemplo inválido: \"" + texto + "\" (use mini, medio ou grande).");
}

namespace {

// ------------------------------------------------------------------ helpers

// splitmix64: small, fast and the same on every platform and library.
class Sorteio {
public:
    explicit Sorteio(uint64_t semente) : s_(semente) {}
    // Each call first advances the state by a fixed odd increment, then scrambles a copy with
    // three xor-shift steps and two multiplications. The state itself only ever moves by that
    // increment, so the same seed always gives the same sequence.
    uint64_t proximo() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Whole number in [a, b].
    int64_t entre(int64_t a, int64_t b) {
        // A reversed or one-point range returns `a` without drawing, so such calls use up no
        // number from the sequence.
        if (b <= a) return a;
        // Takes the draw modulo the width of the range. For example, entre(1, 10) takes proximo()
        // % 10 and adds 1, so every result lies in 1..10 with both ends included.
        return a + static_cast<int64_t>(proximo() % static_cast<uint64_t>(b - a + 1));
    }
    // Draws from 1..100 and compares with the percentage, so chance(30) is true when the draw is
    // 1..30. chance(0) is never true and chance(100) is always true, but both still use up one
    // draw.
    bool chance(int porCento) { return entre(1, 100) <= porCento; }
    template <typename T>
    const T& um(const std::vector<T>& v) { return v[static_cast<size_t>(entre(0, static_cast<int64_t>(v.size()) - 1))]; }

private:
    uint64_t s_;
};

// The first `n` characters of a UTF-8 text.
std::string corta(const std::string& utf8, size_t n) {
    // `chars` counts the characters already kept and `i` is the byte position. Only a lead byte,
    // one whose top two bits are not 10, starts a new character.
    size_t chars = 0, i = 0;
    for (; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            // Stops on the lead byte of character n+1, so a multi-byte character is never cut in
            // half. For example, corta("AÇÃO", 2) stops on the lead byte of "Ã" and returns "AÇ",
            // which is three bytes.
            if (chars == n) break;
            ++chars;
        }
    }
    // If the text has n characters or fewer, the loop runs to the end and the whole text is
    // returned.
    return utf8.substr(0, i);
}

// Every text written to the database first passes through utf8ParaWin1252, because the literals in
// this file are UTF-8.
Valor w(const std::string& utf8) { return Valor(utf8ParaWin1252(utf8)); }
// Amounts are kept as whole cents in int64_t and turn into a double of reais only here, at the
// edge. For example, 12345 becomes 123.45.
Valor reais(int64_t centavos) { return Valor(static_cast<double>(centavos) / 100.0); }
// Applies a rate given in thousandths and rounds half up for non-negative amounts. For example,
// 12345 cents at 110 thousandths is (1357950 + 500) / 1000 = 1358 cents.
int64_t percentual(int64_t centavos, int64_t milesimos) { return (centavos * milesimos + 500) / 1000; }

std::string zeros(int64_t n, int largura) {
    std::string s = std::to_string(n);
    while (static_cast<int>(s.size()) < largura) s.insert(s.begin(), '0');
    return s;
}

// CNPJ "12.345.678/0001-95" with its check digits.
std::string cnpj(int64_t base) {
    std::array<int, 14> d{};
    // Keeps the last eight digits of the base and appends "0001", giving the 12 digits that the
    // two check digits are computed over.
    std::string b = zeros(base % 100000000, 8) + "0001";
    for (int i = 0; i < 12; ++i) d[i] = b[i] - '0';
    auto dv = [&](int n) {
        static const int p1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        static const int p2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        int s = 0;
        // The first check digit weights 12 digits with p1, and the second weights all 13 digits,
        // the first check digit included, with p2. That is why d[12] must be filled before dv(13)
        // runs.
        for (int i = 0; i < n; ++i) s += d[i] * (n == 12 ? p1[i] : p2[i]);
        int r = s % 11;
        // A remainder of 0 or 1 gives check digit 0; otherwise the digit is 11 minus the
        // remainder. For example, a remainder of 7 gives 4.
        return r < 2 ? 0 : 11 - r;
    };
    d[12] = dv(12);
    d[13] = dv(13);
    std::string t;
    // Dots go before positions 2 and 5, the slash before 8 and the dash before 12, which yields
    // the form shown in the comment above.
    for (int i = 0; i < 14; ++i) {
        if (i == 2 || i == 5) t += '.';
        if (i == 8) t += '/';
        if (i == 12) t += '-';
        t += static_cast<char>('0' + d[i]);
    }
    return t;
}

// CPF "123.456.789-09" with its check digits.
std::string cpf(int64_t base) {
    std::array<int, 11> d{};
    // Keeps the last nine digits of the base, zero-padded, as the digits the two check digits are
    // computed over.
    std::string b = zeros(base % 1000000000, 9);
    for (int i = 0; i < 9; ++i) d[i] = b[i] - '0';
    for (int n = 9; n <= 10; ++n) {
        int s = 0;
        // Digit i is weighted n+1-i. The first check digit uses weights 10 down to 2 over nine
        // digits; the second uses 11 down to 2 over ten digits, the first check digit included.
        for (int i = 0; i < n; ++i) s += d[i] * (n + 1 - i);
        // Multiplies the sum by 10 before taking it modulo 11. The single result that is not a
        // digit, 10, becomes 0.
        int r = (s * 10) % 11;
        d[n] = r == 10 ? 0 : r;
    }
    std::string t;
    for (int i = 0; i < 11; ++i) {
        if (i == 3 || i == 6) t += '.';
        if (i == 9) t += '-';
        t += static_cast<char>('0' + d[i]);
    }
    return t;
}

// A table being built in memory: columns appear as they are first named.
class Tabela {
public:
    // Columns are not declared up front. Each one is created the first time some row names it, so
    // the INSERT that Gravador builds lists only columns that at least one row set.
    explicit Tabela(std::string nome) : nome_(std::move(nome)) {}
    const std::string& nome() const { return nome_; }
    size_t linhas() const { return linhas_.size(); }
    // A new row starts with one empty Valor per column already known. Any column this row names
    // for the first time widens every row, so the table stays rectangular.
    size_t add(std::initializer_list<std::pair<const char*, Valor>> valores) {
        // Sized to the columns known before this row's own values are placed; poe grows it further
        // when needed.
        linhas_.emplace_back(colunas_.size());
        size_t l = linhas_.size() - 1;
        for (const auto& [c, v] : valores) poe(l, c, v);
        return l;
    }
    // Accepts a column the table has not seen yet. It is created on the spot, and rows that never
    // set it keep a default Valor, the same value the code uses elsewhere for an absent field.
    void poe(size_t linha, const std::string& coluna, Valor v) { linhas_[linha][indice(coluna)] = std::move(v); }
    const std::vector<std::string>& colunas() const { return colunas_; }
    const std::vector<std::vector<Valor>>& dados() const { return linhas_; }
    // Frees the rows but keeps the columns. Gravador calls this right after a table is written, so
    // row data must be copied out beforehand, as geraExemplo does for the Council's allocations.
    void limpa() { linhas_.clear(); linhas_.shrink_to_fit(); }

private:
    // Column lookup by name. The index of a column never changes once it is assigned, so the row
    // positions stored in Ficha and FichaReceita stay valid while new columns keep appearing.
    size_t indice(const std::string& c) {
        auto it = indices_.find(c);
        if (it != indices_.end()) return it->second;
        size_t i = colunas_.size();
        colunas_.push_back(c);
        indices_[c] = i;
        // Widens every existing row by one cell, so data()[row][index] is valid for any row and
        // any known column.
        for (auto& l : linhas_) l.resize(colunas_.size());
        return i;
    }
    std::string nome_;
    std::vector<std::string> colunas_;
    std::unordered_map<std::string, size_t> indices_;
    std::vector<std::vector<Valor>> linhas_;
};

// Tables in an order that satisfies the foreign keys.
const char* const kOrdem[] = {
    "TIPO_DOC_FINANCEIRO", "PARAMORC", "TABEMPRESA", "CADFUNDO", "DESHISMOD", "DESHIS", "TABFUNCAO", "TABSUBFUNCAO",
    "FONINDUSO", "FONGRUPO", "FONCODIGO", "EVENTOGRUPO", "EVCODIGO", "VINGRUPO", "VINCODIGO", "DESFOR_ATIV", "DESFOR",
    "CONTRATOS", "CADCONV", "CONPLA", "CONPLA_KIMB", "BANCOS", "AGENCIA", "DESCON", "TABPODER", "TABORGAO",
    "TABUNIDADE", "TABPROJATIV", "TABPROGRAMA", "TABCATEGORIA", "TABGRUPO", "TABMODALIDADE", "TABELEMENTO", "TABCATEC",
    "RECTAB", "EXTRA", "DESORC", "RECORC", "RECORC_DEDUCOES", "DESDIS", "RECDIS", "CADDECRETO", "DESALD", "RESERVA",
    "DESPES", "DESPESITEM", "DESPESAD", "DESPESADDOC", "DESPESADDOC_TEMP", "VIEWLIQ", "VIEWLIQ_ITEM", "DESSUB",
    "DESCSUB", "ORDPAG", "SUBORD", "CHEQORD", "TRANSFERENCIA", "TRANSFENTIDADE", "ORDCRE", "RECEIT", "RECALP",
    "ORDCAIBANCO"};

class Base {
public:
    Base() {
        // Creates one empty table per name, in kOrdem order. Gravador writes in this same order,
        // so parent tables reach the database before their children.
        for (const char* n : kOrdem) tabelas_.emplace_back(n);
    }
    // A linear search by name; any name outside kOrdem throws, so a misspelled table name fails at
    // generation time and not at insert time.
    Tabela& t(const std::string& nome) {
        for (auto& x : tabelas_)
            if (x.nome() == nome) return x;
        throw Erro("Tabela do exemplo desconhecida: " + nome);
    }
    std::vector<Tabela>& todas() { return tabelas_; }

private:
    std::vector<Tabela> tabelas_;
};

// ------------------------------------------------------------- the model

struct Medidas {
    int fichas;       // budget expense allocations per exporting entity
    int empenhos;     // commitments of the year per exporting entity
    int restos;       // carried-over commitments per exporting entity
    int fornecedores; // suppliers of the entity database
    int diarios;      // daily postings per exporting entity
    int receitasMes;  // revenue entries per revenue allocation and month
};

// Each size fixes the six counts used per exporting entity. For example, Medio gives 60
// allocations, 2500 commitments, 100 carried-over commitments, 300 suppliers, 25000 daily postings
// and 3 revenue entries per month.
Medidas medidas(Tamanho t) {
    switch (t) {
    case Tamanho::Mini: return {16, 60, 6, 30, 120, 1};
    case Tamanho::Medio: return {60, 2500, 100, 300, 25000, 3};
    case Tamanho::Grande: return {150, 15500, 600, 2000, 255000, 6};
    }
    // Reached only by a value outside the three cases; it repeats the Mini measures.
    return {16, 60, 6, 30, 120, 1};
}

struct Acao {
    const char* funcao;
    const char* subfuncao;
    const char* programa;
    const char* projativ;
};

struct Natureza {
    const char *categoria, *grupo, *modalidade, *elemento, *desdobro, *nome;
};

const std::vector<Natureza> kNaturezas = {
    {"3", "1", "90", "11", "00", "VENCIMENTOS E VANTAGENS FIXAS - PESSOAL CIVIL"},
    {"3", "1", "90", "13", "00", "OBRIGAÇÕES PATRONAIS"},
    {"3", "3", "90", "14", "00", "DIÁRIAS - CIVIL"},
    {"3", "3", "90", "30", "00", "MATERIAL DE CONSUMO"},
    {"3", "3", "90", "36", "00", "OUTROS SERVIÇOS DE TERCEIROS - PESSOA FÍSICA"},
    {"3", "3", "90", "39", "00", "OUTROS SERVIÇOS DE TERCEIROS - PESSOA JURÍDICA"},
    {"4", "4", "90", "51", "00", "OBRAS E INSTALAÇÕES"},
    {"4", "4", "90", "52", "00", "EQUIPAMENTOS E MATERIAL PERMANENTE"},
};

struct Unidade {
    const char *poder, *orgao, *unidade, *nome;
};

// Running figures for one expense allocation, in cents. `linha` is its row in DESDIS. dotac is the
// budget, altdo the net budget changes, emaed the net committed amount and reserva the open
// reservations. fechaSaldos turns these into the balance columns.
struct Ficha {
    int ficha = 0;
    int empresa = 0;
    size_t linha = 0;
    bool restos = false;
    bool processado = false;
    int natureza = 0;
    std::string codlo;
    int64_t dotac = 0, altdo = 0, emaed = 0, reserva = 0;
};

// Running figures for one revenue allocation, in cents. `linha` is its RECDIS row. totor is the
// forecast, altdo the revisions and totla the collected amount. totor is zero for extra-budget
// allocations, which arrecadacao skips.
struct FichaReceita {
    int ficha = 0;
    int empresa = 0;
    size_t linha = 0;
    std::string codre;
    int64_t totor = 0, altdo = 0, totla = 0;
};

struct Fornecedor {
    std::string nome, insmf;
    bool pessoaFisica = false;
    const char* bloq = nullptr; // BLOQ_OPCAO: null, "S" or "N"
};

// One cash or bank account. Its position in Gerador::contas equals its row in DESCON, because
// contasDe adds both together, and fechaSaldos relies on that to write each balance into the right
// row.
struct Conta {
    std::string conta;
    int empresa = 0;
    bool caixa = false;
    int64_t credito = 0, debito = 0, inicial = 0;
};

struct Entidade {
    int codigo = 0;
    std::vector<Unidade> unidades;
    std::vector<Acao> acoes;
    std::vector<std::pair<std::string, int64_t>> receitas; // revenue code and yearly forecast (cents)
};

// Shared classification texts.
const std::vector<std::pair<const char*, const char*>> kFuncoes = {
    {"01", "LEGISLATIVA"}, {"04", "ADMINISTRAÇÃO"}, {"10", "SAÚDE"}, {"12", "EDUCAÇÃO"},
    {"15", "URBANISMO"}, {"17", "SANEAMENTO"}, {"28", "ENCARGOS ESPECIAIS"}};
const std::vector<std::pair<const char*, const char*>> kSubfuncoes = {
    {"031", "AÇÃO LEGISLATIVA"}, {"122", "ADMINISTRAÇÃO GERAL"}, {"301", "ATENÇÃO BÁSICA"},
    {"361", "ENSINO FUNDAMENTAL"}, {"451", "INFRA-ESTRUTURA URBANA"}, {"512", "SANEAMENTO BÁSICO URBANO"},
    {"846", "OUTROS ENCARGOS ESPECIAIS"}};
const std::vector<std::pair<const char*, const char*>> kProgramas = {
    {"0001", "PROCESSO LEGISLATIVO"}, {"0002", "GESTÃO ADMINISTRATIVA"}, {"0010", "ÁGUA PARA TODOS"},
    {"0011", "ESGOTO TRATADO, RIO LIMPO"}, {"0020", "SAÚDE DA FAMÍLIA"}, {"0030", "ESCOLA DE QUALIDADE"},
    {"0040", "CIDADE ILUMINADA & PAVIMENTADA"}};
const std::vector<std::pair<const char*, const char*>> kProjativ = {
    {"2001", "MANUTENÇÃO DA CÂMARA MUNICIPAL"}, {"2002", "MANUTENÇÃO DOS SERVIÇOS ADMINISTRATIVOS"},
    {"2010", "OPERAÇÃO DO SISTEMA DE ABASTECIMENTO DE ÁGUA"}, {"1010", "AMPLIAÇÃO DA REDE DE ESGOTO"},
    {"2020", "MANUTENÇÃO DAS UNIDADES BÁSICAS DE SAÚDE"}, {"2030", "MANUTENÇÃO DO ENSINO FUNDAMENTAL"},
    {"1040", "PAVIMENTAÇÃO DE VIAS \"BAIRRO ALTO\""}};

const char* const kMunicipio = "RIBEIRÃO CLARO DO SUL";

// Holds the whole fiscal year in memory. It writes rows into the Base tables and keeps, in fichas,
// receitas and contas, the running sums that fechaSaldos later writes as balances. The setup calls
// must come before movimento, and fechaSaldos must come last.
class Gerador {
public:
    Gerador(Base& b, Sorteio& s, int ano, const Medidas& m) : b_(b), s_(s), ano_(ano), m_(m) {}

    Base& b_;
    Sorteio& s_;
    int ano_;
    Medidas m_;

    std::vector<Ficha> fichas;
    std::vector<FichaReceita> receitas;
    std::vector<Conta> contas;
    std::vector<int> codigosFornecedor;       // CODIF of the suppliers of this database
    std::vector<bool> fornecedorPessoaFisica;
    std::map<int, std::vector<int>> extrasReceita;   // entity -> retention revenue allocations (index in receitas)
    std::map<int, int> fichaRepasse;                 // entity -> revenue allocation of received transfers
    std::map<int, std::vector<std::pair<std::string, int>>> contratos; // entity -> (code, supplier)
    // Separate numbering ranges keep the allocation kinds apart. Ordinary expense and revenue
    // allocations share the range that starts at 1; carried-over allocations start at 8001,
    // retention allocations at 7001 and the transfer-revenue allocation at 9001.
    int proxFicha = 1, proxFichaRestos = 8001, proxFichaRetencao = 7001, proxFichaOutras = 9001;
    int proxUnidadeExtra = 1, proxExtra = 0;
    int proxDecreto = 1, proxAld = 1, proxReserva = 1, proxEmp = 1, proxOrd = 1, proxCheq = 1;
    int proxReceit = 1, proxTransf = 1, proxTransfEnt = 1, proxOrdCre = 1, proxConcilia = 1, proxRecalp = 1;
    // Entity code -> the number its accounts, contracts, covenants and laws are
    // numbered from (the code itself when absent), so that entities of other
    // codes keep the same numbers.
    std::map<int, int> series;
    // For example, with series = {{5, 1}}, entity 5 numbers its accounts from 1 (account 1002). An
    // entity missing from the map numbers from its own code.
    int serie(int empresa) const {
        auto it = series.find(empresa);
        return it == series.end() ? empresa : it->second;
    }

    // Caps the day at 28, so any drawn day 1..28 and any month give a valid date. For example,
    // dia(6, 30) becomes the 28th of June.
    Data dia(int mes, int d) const { return Data::deAMD(ano_, mes, std::min(d, 28)); }
    Data fimAno() const { return Data::deAMD(ano_, 12, 31); }
    Data depois(Data d, int dias) const {
        Data r{d.dias + dias};
        // Clamps to 31 December only when the start date lies inside the year. For example, 20
        // December plus 30 days gives 31 December. A start in the previous year, as for
        // carried-over commitments, may land on any date.
        if (r > fimAno() && d <= fimAno()) r = fimAno();
        return r;
    }
    static int mesDe(Data d) {
        int a, m, di;
        d.paraAMD(a, m, di);
        return m;
    }

    // ---------------------------------------------------- reference tables
    void referencias(bool prefeitura) {
        auto& tdf = b_.t("TIPO_DOC_FINANCEIRO");
        tdf.add({{"CODIGO", 1}, {"DESCRICAO", w("CHEQUE")}, {"REGPADRAO", "N"}});
        tdf.add({{"CODIGO", 2}, {"DESCRICAO", w("TRANSFERÊNCIA ELETRÔNICA")}, {"REGPADRAO", "S"}});
        tdf.add({{"CODIGO", 3}, {"DESCRICAO", w("DÉBITO EM CONTA")}, {"REGPADRAO", "N"}});
        b_.t("PARAMORC").add({{"EXECUCAO", "S"}});
        b_.t("CADFUNDO").add({{"FUNDO", 1}, {"NOMEABREVIADO", w("FMS")}, {"NOMEFUNDO", w("FUNDO MUNICIPAL DE SAÚDE")},
                              {"CGC", cnpj(11222333)}, {"ENDERECO", w("RUA DAS ACÁCIAS, 100")}, {"CEP", "18900-000"}});
        // The FUNDEB fund exists only in the consolidated database.
        if (prefeitura)
            b_.t("CADFUNDO").add({{"FUNDO", 2}, {"NOMEABREVIADO", w("FUNDEB")},
                                  {"NOMEFUNDO", w("FUNDO DE MANUTENÇÃO DA EDUCAÇÃO BÁSICA")}, {"CGC", cnpj(11222444)}});
        auto& mod = b_.t("DESHISMOD");
        mod.add({{"MODAL", 1}, {"NOME", w("EMPENHO")}});
        mod.add({{"MODAL", 2}, {"NOME", w("LIQUIDAÇÃO")}});
        // Row left without a name, like the history row HISTO 7 below.
        mod.add({{"MODAL", 3}, {"NOME", Valor()}}); // a modality without a name
        auto& his = b_.t("DESHIS");
        const char* historicos[] = {"VALOR QUE SE EMPENHA PARA ATENDER DESPESAS COM MATERIAL DE CONSUMO",
                                    "VALOR REFERENTE À PRESTAÇÃO DE SERVIÇOS CONFORME CONTRATO",
                                    "PAGAMENTO DE DIÁRIAS A SERVIDOR EM VIAGEM A SERVIÇO",
                                    "FOLHA DE PAGAMENTO DO MÊS",
                                    "OBRIGAÇÕES PATRONAIS - INSS PARTE PATRONAL",
                                    "AQUISIÇÃO DE EQUIPAMENTOS E MATERIAL PERMANENTE"};
        for (int i = 0; i < 6; ++i)
            his.add({{"HISTO", i + 1}, {"PRODU", w(historicos[i])}, {"MUSO", "S"}, {"MODAL", 1 + i % 2}});
        his.add({{"HISTO", 7}, {"PRODU", Valor()}, {"MODAL", 3}});
        for (auto& [c, n] : kFuncoes) b_.t("TABFUNCAO").add({{"FUNCAO", c}, {"NOME", w(n)}});
        for (auto& [c, n] : kSubfuncoes) b_.t("TABSUBFUNCAO").add({{"SUBFUNCAO", c}, {"NOME", w(n)}});
        b_.t("FONINDUSO").add({{"FONINDUSO", 0}, {"DESCRICAO", w("NÃO SE APLICA")}});
        b_.t("FONINDUSO").add({{"FONINDUSO", 1}, {"DESCRICAO", w("RECURSOS VINCULADOS")}});
        auto& fg = b_.t("FONGRUPO");
        fg.add({{"FONGRUPO", "01"}, {"FONGRUPODESC", w("TESOURO")}, {"FONTIPO", 1}});
        fg.add({{"FONGRUPO", "02"}, {"FONGRUPODESC", w("TRANSFERÊNCIAS E CONVÊNIOS ESTADUAIS - VINCULADOS")}, {"FONTIPO", 2}});
        fg.add({{"FONGRUPO", "04"}, {"FONGRUPODESC", w("RECURSOS PRÓPRIOS DE FUNDOS ESPECIAIS DE DESPESA")}, {"FONTIPO", 2}});
        auto& fc = b_.t("FONCODIGO");
        fc.add({{"FONCODIGO", "110"}, {"FONCODIGODESC", w("GERAL")}, {"TIPO", "L"}, {"FONCODIGOTCE", "110"}, {"VINCULADO", "N"}});
        fc.add({{"FONCODIGO", "220"}, {"FONCODIGODESC", w("ENSINO")}, {"TIPO", "V"}, {"FONCODIGOTCE", "220"}, {"VINCULADO", "S"}});
        fc.add({{"FONCODIGO", "310"}, {"FONCODIGODESC", w("SAÚDE")}, {"TIPO", "V"}, {"FONCODIGOTCE", "310"}, {"VINCULADO", "S"}});
        b_.t("EVENTOGRUPO").add({{"EVGRUPO", "001"}, {"EVGRUPONOME", w("ADMINISTRAÇÃO")}});
        b_.t("EVENTOGRUPO").add({{"EVGRUPO", "002"}, {"EVGRUPONOME", w("OPERAÇÃO")}});
        b_.t("EVCODIGO").add({{"EVGRUPO", "001"}, {"EVCODIGO", "001"}, {"EVNOME", w("GABINETE")}, {"CATEC", "3.3.90.30.00"}});
        b_.t("EVCODIGO").add({{"EVGRUPO", "002"}, {"EVCODIGO", "001"}, {"EVNOME", w("ESTAÇÃO DE TRATAMENTO")}, {"CATEC", "3.3.90.39.00"}});
        auto& vg = b_.t("VINGRUPO");
        vg.add({{"VINGRUPO", "110"}, {"VINGRUPONOME", w("GERAL")}});
        vg.add({{"VINGRUPO", "220"}, {"VINGRUPONOME", w("ENSINO")}});
        vg.add({{"VINGRUPO", "310"}, {"VINGRUPONOME", w("SAÚDE")}});
        auto& vc = b_.t("VINCODIGO");
        vc.add({{"VINGRUPO", "110"}, {"VINCODIGO", "000"}, {"VINCODIGONOME", w("GERAL")}, {"FONGRUPO", "01"}, {"FONCODIGO", "110"}});
        vc.add({{"VINGRUPO", "220"}, {"VINCODIGO", "000"}, {"VINCODIGONOME", w("ENSINO - GERAL")}, {"FONGRUPO", "01"}, {"FONCODIGO", "220"}});
        vc.add({{"VINGRUPO", "310"}, {"VINCODIGO", "000"}, {"VINCODIGONOME", w("SAÚDE - GERAL")}, {"FONGRUPO", "01"}, {"FONCODIGO", "310"}});
        auto& at = b_.t("DESFOR_ATIV");
        at.add({{"CODATIV", 1}, {"DESCRICAO", w("COMÉRCIO VAREJISTA DE MATERIAIS DE CONSTRUÇÃO")}, {"TIPO", "C"}});
        at.add({{"CODATIV", 2}, {"DESCRICAO", w("CONSTRUÇÃO DE EDIFÍCIOS")}, {"TIPO", "S"}});
        at.add({{"CODATIV", 3}, {"DESCRICAO", w("SERVIÇOS DE ESCRITÓRIO E APOIO ADMINISTRATIVO")}, {"TIPO", "S"}});
        auto& pl = b_.t("CONPLA");
        const std::vector<std::pair<const char*, const char*>> plano = {
            {"311101", "CAIXA"}, {"311201", "BANCOS CONTA MOVIMENTO"}, {"321101", "RESTOS A PAGAR PROCESSADOS"},
            {"323601", "ISS RETIDO NA FONTE"}, {"323701", "INSS RETIDO"}, {"323702", "IRRF RETIDO"},
            {"451201", "TRANSFERÊNCIAS FINANCEIRAS RECEBIDAS"}, {"333901", "DESPESA ORÇAMENTÁRIA"},
            {"411101", "RECEITA ORÇAMENTÁRIA"}};
        // Accounts whose code starts with 4 are marked credit (C); all the others are marked debit
        // (D).
        for (auto& [c, n] : plano) pl.add({{"BALCO", c}, {"TIP", "3"}, {"TITCO", w(n)}, {"D_C", c[0] == '4' ? "C" : "D"}});
        auto& bc = b_.t("BANCOS");
        bc.add({{"BANCO", "001"}, {"SIGLA", "BB"}, {"NOME", w("BANCO DO BRASIL S.A.")}, {"DTINIC", dia(1, 1)}});
        bc.add({{"BANCO", "104"}, {"SIGLA", "CEF"}, {"NOME", w("CAIXA ECONÔMICA FEDERAL")}, {"DTINIC", dia(1, 1)}});
        auto& ag = b_.t("AGENCIA");
        ag.add({{"AGENCIA", "0123"}, {"DVAGENCIA", "4"}, {"NOMEAGENCIA", w("RIBEIRÃO CLARO - CENTRO")}, {"BANCO", "001"},
                {"CIDADE", w(kMunicipio)}, {"UF", "SP"}, {"CEP", "18900000"}});
        ag.add({{"AGENCIA", "0456"}, {"DVAGENCIA", "0"}, {"NOMEAGENCIA", w("RIBEIRÃO CLARO")}, {"BANCO", "104"},
                {"CIDADE", w(kMunicipio)}, {"UF", "SP"}, {"CEP", "18900000"}});
        for (auto& [c, n] : kProgramas) b_.t("TABPROGRAMA").add({{"PROGRAMA", c}, {"NOME", w(n)}, {"TIPO", "F"}});
        for (auto& [c, n] : kProjativ)
            b_.t("TABPROJATIV").add({{"PROJATIV", c}, {"NOME", w(n)}, {"TIPO", c[0] == '1' ? 1 : 2}});
        b_.t("TABCATEGORIA").add({{"CATEGORIA", "3"}, {"NOME", w("DESPESAS CORRENTES")}, {"VALIDO", "S"}});
        b_.t("TABCATEGORIA").add({{"CATEGORIA", "4"}, {"NOME", w("DESPESAS DE CAPITAL")}, {"VALIDO", "S"}});
        b_.t("TABGRUPO").add({{"GRUPO", "1"}, {"NOME", w("PESSOAL E ENCARGOS SOCIAIS")}, {"VALIDO", "S"}});
        b_.t("TABGRUPO").add({{"GRUPO", "3"}, {"NOME", w("OUTRAS DESPESAS CORRENTES")}, {"VALIDO", "S"}});
        b_.t("TABGRUPO").add({{"GRUPO", "4"}, {"NOME", w("INVESTIMENTOS")}, {"VALIDO", "S"}});
        b_.t("TABMODALIDADE").add({{"MODALIDADE", "90"}, {"NOME", w("APLICAÇÕES DIRETAS")}, {"VALIDO", "S"}});
        // A modality flagged VALIDO = "N" sits next to the valid one, as do the extinct class code
        // and the extinct revenue code added below.
        b_.t("TABMODALIDADE").add({{"MODALIDADE", "80"}, {"NOME", w("TRANSFERÊNCIAS AO EXTERIOR")}, {"VALIDO", "N"}});
        std::vector<std::string> elementos;
        for (auto& n : kNaturezas) {
            // Several natures can share an element, so TABELEMENTO gets each element only once.
            // TABCATEC still gets every nature.
            if (std::find(elementos.begin(), elementos.end(), n.elemento) == elementos.end()) {
                elementos.push_back(n.elemento);
                b_.t("TABELEMENTO").add({{"ELEMENTO", n.elemento}, {"NOME", w(n.nome)}, {"VALIDO", "S"}});
            }
            b_.t("TABCATEC").add({{"CATEGORIA", n.categoria}, {"GRUPO", n.grupo}, {"MODALIDADE", n.modalidade},
                                  {"ELEMENTO", n.elemento}, {"DESDOBRO", n.desdobro}, {"NOME", w(n.nome)},
                                  {"CATEC", catec(n)}, {"VALIDO", "S"}});
        }
        // This invalid row sets no CATEC column, so its CATEC cell keeps a default Valor.
        b_.t("TABCATEC").add({{"CATEGORIA", "3"}, {"GRUPO", "3"}, {"MODALIDADE", "80"}, {"ELEMENTO", "39"},
                              {"DESDOBRO", "00"}, {"NOME", w("CÓDIGO EXTINTO")}, {"VALIDO", "N"}});
        auto& rt = b_.t("RECTAB");
        const std::vector<std::pair<const char*, const char*>> codigos = {
            {"1112.50.01.00", "IMPOSTO SOBRE A PROPRIEDADE PREDIAL E TERRITORIAL URBANA"},
            {"1114.51.11.00", "IMPOSTO SOBRE SERVIÇOS DE QUALQUER NATUREZA - ISS"},
            {"1321.00.11.00", "REMUNERAÇÃO DE DEPÓSITOS BANCÁRIOS"},
            {"1600.01.11.00", "SERVIÇOS DE ABASTECIMENTO DE ÁGUA"},
            {"1600.01.12.00", "SERVIÇOS DE ESGOTAMENTO SANITÁRIO"},
            {"1711.51.11.00", "COTA-PARTE DO FUNDO DE PARTICIPAÇÃO DOS MUNICÍPIOS"},
            {"1721.50.01.00", "COTA-PARTE DO ICMS"},
            {"9999.00.00.01", "INSS RETIDO"},
            {"9999.00.00.02", "IRRF RETIDO"},
            {"9999.00.00.03", "ISS RETIDO NA FONTE"},
            {"9999.00.00.04", "TRANSFERÊNCIAS FINANCEIRAS RECEBIDAS"}};
        for (auto& [c, n] : codigos) rt.add({{"CODRE", c}, {"NOMRE", w(n)}, {"NIVEL", 7}, {"VALIDO", "S"}});
        rt.add({{"CODRE", "1999.99.99.00"}, {"NOMRE", w("RECEITA EXTINTA")}, {"NIVEL", 7}, {"VALIDO", "N"}});
        // Power 99 and organ 00 hold the extra units created by unidadeExtra. Their CODLO
        // therefore starts with "99", and that prefix is how movimento, decretos, orcamento and
        // dotacoes tell extra allocations apart from budget ones.
        b_.t("TABPODER").add({{"PODER", "99"}, {"NOME", w("EXTRA-ORÇAMENTÁRIA")}});
        b_.t("TABORGAO").add({{"PODER", "99"}, {"ORGAO", "00"}, {"NOME", w("EXTRA ORÇAMENTÁRIA")}});
    }

    static std::string catec(const Natureza& n) {
        // For example, the materials nature gives "3.3.90.30.00".
        return std::string(n.categoria) + "." + n.grupo + "." + n.modalidade + "." + n.elemento + "." + n.desdobro;
    }

    void estrutura(const std::vector<std::pair<const char*, const char*>>& poderes,
                   const std::vector<std::tuple<const char*, const char*, const char*>>& orgaos,
                   const std::vector<Unidade>& unidades) {
        for (auto& [c, n] : poderes) b_.t("TABPODER").add({{"PODER", c}, {"NOME", w(n)}, {"CODTCE", c}});
        for (auto& [p, o, n] : orgaos) b_.t("TABORGAO").add({{"PODER", p}, {"ORGAO", o}, {"NOME", w(n)}});
        for (auto& u : unidades)
            b_.t("TABUNIDADE").add({{"PODER", u.poder}, {"ORGAO", u.orgao}, {"UNIDADE", u.unidade}, {"NOME", w(u.nome)},
                                    {"CODLO", std::string(u.poder) + u.orgao + u.unidade}, {"DT_INSERIR", dia(1, 2)}});
    }

    // ------------------------------------------------------------ suppliers
    void fornecedores(const std::vector<Fornecedor>& lista) {
        auto& t = b_.t("DESFOR");
        int codif = 1;
        for (const auto& f : lista) {
            // CODIF runs from 1 in list order. So fornecedorPessoaFisica[codif - 1] is the person
            // flag of supplier codif, as empenho assumes.
            t.add({{"CODIF", codif}, {"NOME", w(f.nome)}, {"INSMF", f.insmf}, {"ENDER", w("RUA SÃO BENEDITO, " + std::to_string(10 + codif))},
                   {"CEPCI", w(kMunicipio)}, {"UF", "SP"}, {"CEP", "18900-000"}, {"DTCAD", Data::deAMD(ano_ - 1, 3, 10)},
                   {"BLOQ_OPCAO", f.bloq ? Valor(f.bloq) : Valor()}, {"CODATIV", 1 + codif % 3},
                   {"AUDESP_TIPO", f.pessoaFisica ? 2 : 1}, {"BANCO", "001"}, {"AGENC", "0123"},
                   {"CONTA", std::to_string(10000 + codif * 7)}});
            codigosFornecedor.push_back(codif);
            fornecedorPessoaFisica.push_back(f.pessoaFisica);
            ++codif;
        }
    }

    // Draws only among this database's ordinary suppliers; the entities registered later as
    // suppliers are not in codigosFornecedor.
    int fornecedor() { return s_.um(codigosFornecedor); }

    // ------------------------------------------------------------- accounts
    void contasDe(int empresa) {
        auto& t = b_.t("DESCON");
        // Builds one account together with its DESCON row. Because both are added in the same
        // step, DESCON row i and contas[i] stay paired.
        auto nova = [&](bool caixa, const char* banco, const char* agencia, int n) {
            Conta c;
            // For example, series number 5 gives "CX5001" for the cash account and "5002" and
            // "5003" for the two bank accounts.
            c.conta = (caixa ? "CX" : "") + std::to_string(serie(empresa) * 1000 + n);
            c.empresa = empresa;
            c.caixa = caixa;
            // Opening balance in cents: 5,000.00 for cash, and for a bank a whole number of reais
            // drawn between 200,000.00 and 900,000.00.
            c.inicial = caixa ? 5000'00 : s_.entre(200000, 900000) * 100;
            size_t l = t.add({{"BANCO", banco}, {"CONTA", c.conta}, {"BALCO", caixa ? "311101" : "311201"},
                              {"RECUR", w(caixa ? "CAIXA" : "MOVIMENTO")}, {"VINGRUPO", "110"}, {"VINCODIGO", "000"},
                              {"FONGRUPO", "01"}, {"FONCODIGO", "110"}, {"AGENCIA", agencia}, {"EMPRESA", empresa},
                              {"TIPO", caixa ? "CX" : "CC"}, {"DTLAN", Data::deAMD(ano_, 1, 1)}, {"NOME_COMPLETO",
                              w(caixa ? "CAIXA GERAL" : "CONTA MOVIMENTO " + std::to_string(n))}});
            (void)l;
            contas.push_back(c);
        };
        // The order matters: cash first, then the Banco do Brasil account as bank 0 and the CEF
        // account as bank 1. banco(empresa, qual) counts non-cash accounts in this order.
        nova(true, "000", "", 1);
        nova(false, "001", "0123", 2);
        nova(false, "104", "0456", 3);
        auto& k = b_.t("CONPLA_KIMB");
        for (const char* balco : {"311101", "311201", "321101", "323601", "323701", "323702", "451201"})
            k.add({{"EMPRESA", empresa}, {"BALCO", balco}, {"TIP", "3"}, {"D_C", "D"}, {"TITCO", w(tituloConta(balco))}});
    }

    static std::string tituloConta(const std::string& balco) {
        if (balco == "311101") return "CAIXA";
        if (balco == "311201") return "BANCOS CONTA MOVIMENTO";
        if (balco == "321101") return "RESTOS A PAGAR";
        if (balco == "323601") return "ISS RETIDO NA FONTE";
        if (balco == "323701") return "INSS RETIDO";
        if (balco == "323702") return "IRRF RETIDO";
        // Any code other than the six above falls through to the transfers title. contasDe passes
        // only codes this function covers.
        return "TRANSFERÊNCIAS FINANCEIRAS RECEBIDAS";
    }

    Conta& banco(int empresa, int qual = 0) {
        int n = 0;
        for (auto& c : contas)
            if (c.empresa == empresa && !c.caixa && n++ == qual) return c;
        throw Erro("Conta bancária do exemplo não encontrada.");
    }
    Conta& caixa(int empresa) {
        for (auto& c : contas)
            if (c.empresa == empresa && c.caixa) return c;
        throw Erro("Caixa do exemplo não encontrado.");
    }

    // ---------------------------------------------------------- allocations
    // Budget expense allocation with a full classification.
    Ficha& fichaDespesa(int empresa, const Unidade& u, const Acao& a, int natureza, int64_t dotac = 0) {
        // `natureza` is an index into kNaturezas, so it must lie in 0..7.
        const Natureza& n = kNaturezas[static_cast<size_t>(natureza)];
        Ficha f;
        f.ficha = proxFicha++;
        f.empresa = empresa;
        f.natureza = natureza;
        f.codlo = std::string(u.poder) + u.orgao + u.unidade;
        f.dotac = dotac;
        // Education (function 12) gets the binding group 220 and health (function 10) gets 310;
        // every other function gets 110. FONCODIGO then takes the same value.
        const char* vg = std::string(a.funcao) == "12" ? "220" : std::string(a.funcao) == "10" ? "310" : "110";
        f.linha = b_.t("DESDIS").add({{"FICHA", f.ficha}, {"PODER", u.poder}, {"ORGAO", u.orgao}, {"UNIDADE", u.unidade},
                                      {"FUNCAO", a.funcao}, {"SUBFUNCAO", a.subfuncao}, {"PROGRAMA", a.programa},
                                      {"PROJATIV", a.projativ}, {"ACAO", a.projativ}, {"CATEGORIA", n.categoria},
                                      {"GRUPO", n.grupo}, {"MODALIDADE", n.modalidade}, {"ELEMENTO", n.elemento},
                                      {"DESDOBRO", n.desdobro}, {"TIPO", "OR"}, {"VINGRUPO", vg}, {"VINCODIGO", "000"},
                                      {"BALCO", "333901"}, {"CODLO", f.codlo}, {"EXTRA", "N"}, {"FONGRUPO", "01"},
                                      {"FONCODIGO", vg == std::string("110") ? "110" : vg}, {"FONINDUSO", 0},
                                      {"EMPRESA", empresa}, {"TIPOORC", "O"}, {"RESTOS", "N"}, {"ESFERA", "F"},
                                      {"DT_INSERIR", dia(1, 2)}});
        fichas.push_back(f);
        // The reference points at the last element of fichas, so it stays valid only until the
        // next allocation is pushed.
        return fichas.back();
    }

    std::string unidadeExtra(const std::string& nome) {
        // Extra units are numbered 01, 02, … across every entity in this Gerador, so no two extra
        // allocations share a CODLO.
        std::string un = zeros(proxUnidadeExtra++, 2);
        b_.t("TABUNIDADE").add({{"PODER", "99"}, {"ORGAO", "00"}, {"UNIDADE", un}, {"NOME", w(nome)},
                                {"CODLO", "9900" + un}});
        return un;
    }

    int extra(int empresa, const std::string& balco, const std::string& nome, int base) {
        // One counter serves every base, so the numbers keep rising across kinds. For example, the
        // first two carried-over calls give 8001 and 8002, and retentions that follow with base
        // 7000 give 7003, 7004 and 7005.
        int x = base + (++proxExtra);
        b_.t("EXTRA").add({{"EMPRESA", empresa}, {"EXTRA", x}, {"BALCO", balco}, {"DESCRICAO", w(nome)},
                           {"VINGRUPO", "110"}, {"VINCODIGO", "000"}, {"SALDO_INICIAL", 0.0}, {"CREDIT", 0.0}, {"DEBIT", 0.0},
                           {"SALDO", 0.0}});
        return x;
    }

    // Allocation of carried-over commitments (account 3211..).
    Ficha& fichaRestos(int empresa, bool processado) {
        std::string nome = processado ? "RESTOS A PAGAR PROCESSADO" : "RESTOS A PAGAR NÃO PROCESSADO";
        std::string un = unidadeExtra(nome);
        int x = extra(empresa, "321101", nome, 8000);
        Ficha f;
        f.ficha = proxFichaRestos++;
        f.empresa = empresa;
        f.restos = true;
        f.processado = processado;
        // Uses nature 3 only because empenho needs a classification to look up; the DESDIS row
        // itself carries no nature columns.
        f.natureza = 3;
        f.codlo = "9900" + un;
        f.linha = b_.t("DESDIS").add({{"FICHA", f.ficha}, {"PODER", "99"}, {"ORGAO", "00"}, {"UNIDADE", un},
                                      {"VINGRUPO", "110"}, {"VINCODIGO", "000"}, {"BALCO", "321101"}, {"CODLO", f.codlo},
                                      {"EXTRA", "S"}, {"FONGRUPO", "01"}, {"EMPRESA", empresa}, {"FICHA_EXTRA", x},
                                      {"RESTOS", "S"}, {"RPROC", processado ? "S" : "N"}, {"TIPO", "EX"},
                                      {"DT_INSERIR", dia(1, 2)}});
        fichas.push_back(f);
        return fichas.back();
    }

    FichaReceita& fichaReceita(int empresa, const std::string& codre, int64_t totor, bool extraOrc = false,
                               const std::string& balco = "411101", int fichaNumero = 0, int fichaExtra = 0) {
        FichaReceita r;
        // A zero fichaNumero means "take the next ordinary number", which budget revenue and
        // budget expense allocations share. Extra allocations pass their own number.
        r.ficha = fichaNumero ? fichaNumero : proxFicha++;
        r.empresa = empresa;
        r.codre = codre;
        r.totor = totor;
        r.linha = b_.t("RECDIS").add({{"FICHA", r.ficha}, {"CODRE", codre}, {"VINGRUPO", "110"}, {"VINCODIGO", "000"},
                                      {"DTREC", dia(1, 2)}, {"BALCO", balco}, {"TIPO", extraOrc ? "EX" : "OR"},
                                      {"EXTRA", extraOrc ? "S" : "N"}, {"FONGRUPO", "01"}, {"FONCODIGO", "110"},
                                      {"FONINDUSO", 0}, {"EMPRESA", empresa},
                                      {"FICHA_EXTRA", fichaExtra ? Valor(fichaExtra) : Valor()}});
        // Only budget revenue gets a forecast row in RECORC. Extra-budget allocations exist only
        // in RECDIS.
        if (!extraOrc) {
            b_.t("RECORC").add({{"FICHA", r.ficha}, {"CODRE", codre}, {"TOTOR", reais(totor)}, {"VINGRUPO", "110"},
                                {"VINCODIGO", "000"}, {"FONGRUPO", "01"}, {"FONCODIGO", "110"}, {"EMPRESA", empresa},
                                {"DTREC", dia(1, 2)}, {"TIPO", "OR"}});
        }
        receitas.push_back(r);
        return receitas.back();
    }

    // Retention accounts (an extra expense allocation that pays the
    // withheld amount out and the extra revenue allocation that receives it).
    void fichasExtras(int empresa, bool repasse) {
        struct R { const char* balco; const char* codre; const char* nome; };
        const R rets[] = {{"323701", "9999.00.00.01", "INSS RETIDO"},
                          {"323702", "9999.00.00.02", "IRRF RETIDO"},
                          {"323601", "9999.00.00.03", "ISS RETIDO NA FONTE"}};
        // Each retention builds a linked pair. The expense allocation takes one retention number,
        // the revenue allocation takes the next, and both point at the same EXTRA record through
        // FICHA_EXTRA. For example, the first pair gets 7001 and 7002.
        for (const auto& r : rets) {
            int x = extra(empresa, r.balco, r.nome, 7000);
            std::string un = unidadeExtra(r.nome);
            Ficha f;
            f.ficha = proxFichaRetencao++;
            f.empresa = empresa;
            f.natureza = 3;
            f.codlo = "9900" + un;
            f.linha = b_.t("DESDIS").add({{"FICHA", f.ficha}, {"PODER", "99"}, {"ORGAO", "00"}, {"UNIDADE", un},
                                          {"VINGRUPO", "110"}, {"VINCODIGO", "000"}, {"BALCO", r.balco},
                                          {"BALCO_TCE", std::string(r.balco) + "000000000"}, {"CODLO", f.codlo},
                                          {"EXTRA", "S"}, {"FONGRUPO", "01"}, {"EMPRESA", empresa}, {"FICHA_EXTRA", x},
                                          {"RESTOS", "N"}, {"TIPO", "EX"}});
            fichas.push_back(f);
            fichaReceita(empresa, r.codre, 0, true, r.balco, proxFichaRetencao++, x);
            // receitas.back() is the allocation fichaReceita pushed on the line above, so this
            // adds BALCO_TCE to its RECDIS row.
            b_.t("RECDIS").poe(receitas.back().linha, "BALCO_TCE", std::string(r.balco) + "000000000");
            // Records positions in receitas, in rets order (INSS, IRRF, ISS). empenho's
            // withholding rates depend on that order.
            extrasReceita[empresa].push_back(static_cast<int>(receitas.size()) - 1);
        }
        // Only an entity that receives transfers gets this revenue allocation. repasses looks it
        // up through fichaRepasse and does nothing without it.
        if (repasse) {
            int x = extra(empresa, "451201", "TRANSFERÊNCIAS FINANCEIRAS RECEBIDAS", 9000);
            fichaReceita(empresa, "9999.00.00.04", 0, true, "451201", proxFichaOutras++, x);
            fichaRepasse[empresa] = static_cast<int>(receitas.size()) - 1;
        }
    }

    // --------------------------------------------------- contracts, covenants
    void contratosDe(int empresa, int quantos) {
        for (int i = 0; i < quantos; ++i) {
            // For example, series number 1 and the first contract give zeros(101, 3) = "101",
            // followed by "/" and the last two digits of the year.
            std::string codigo = zeros(serie(empresa) * 100 + i + 1, 3) + "/" + std::to_string(ano_ % 100);
            int codif = fornecedor();
            // Spreads signing months evenly over the year. With 3 contracts, i = 0, 1 and 2 give
            // months 1, 5 and 9.
            int mes = 1 + (i * 12) / std::max(quantos, 1);
            Data ass = dia(mes, static_cast<int>(s_.entre(1, 28)));
            b_.t("CONTRATOS").add({{"CODIGO", codigo}, {"DTASSI", ass}, {"DTPUBL", depois(ass, 3)},
                                   {"MODALI", w("PREGÃO")}, {"OBJETO", w("FORNECIMENTO DE MATERIAIS E SERVIÇOS")},
                                   {"VALCON", reais(s_.entre(10000, 300000) * 100)}, {"TIPOCO", "01"},
                                   {"VIGENI", ass}, {"VIGENF", Data::deAMD(ano_ + 1, mes, 1)}, {"CODIF", codif},
                                   {"EMPRESA", empresa}, {"ANO", ano_}});
            contratos[empresa].push_back({codigo, codif});
        }
        b_.t("CADCONV").add({{"CONVENIO", serie(empresa) * 10 + 1}, {"VINGRUPO", "110"}, {"VINCODIGO", "000"},
                             {"NOME", w("CONVÊNIO ESTADUAL DE COOPERAÇÃO TÉCNICA")}, {"DATA", dia(2, 15)},
                             {"VALOR", reais(s_.entre(50000, 500000) * 100)}, {"CODIF", fornecedor()},
                             {"EMPRESA", empresa}, {"ANO", ano_}, {"NUMCONV", std::to_string(serie(empresa) * 10 + 1) + "/" + std::to_string(ano_)}});
    }

    // --------------------------------------------------------- commitments
    struct Empenho {
        int pkemp;
        size_t linha;
        int64_t vadem, anula = 0, liquidado = 0, pago = 0;
    };

    int64_t valorEmpenho() {
        // Three bands of size: half the draws fall in 50.00–2,000.00, four in ten in
        // 2,000.00–25,000.00, and one in ten in 25,000.00–150,000.00.
        int faixa = static_cast<int>(s_.entre(1, 10));
        if (faixa <= 5) return s_.entre(50'00, 2'000'00);
        if (faixa <= 9) return s_.entre(2'000'00, 25'000'00);
        return s_.entre(25'000'00, 150'000'00);
    }

    void movimento(int empresa, int quantos, int restos) {
        std::vector<size_t> orcamentarias;
        // Budget allocations only. Carried-over allocations and anything with a "99" CODLO, which
        // means the retention allocations, are left out.
        for (size_t i = 0; i < fichas.size(); ++i)
            if (fichas[i].empresa == empresa && !fichas[i].restos && fichas[i].codlo.rfind("99", 0) != 0)
                orcamentarias.push_back(i);
        std::vector<size_t> fichasRestos;
        for (size_t i = 0; i < fichas.size(); ++i)
            if (fichas[i].empresa == empresa && fichas[i].restos) fichasRestos.push_back(i);

        int nempg = 1, ordpgseq = 1;
        // Carried-over commitments of the previous year.
        for (int i = 0; i < restos; ++i) {
            // Cycles through the entity's carried-over allocations, so fichaRestos must have been
            // called for this entity before movimento.
            size_t fi = fichasRestos[static_cast<size_t>(i) % fichasRestos.size()];
            // Dates fall in the previous year and are spread over its months, like the contract
            // dates.
            Data data = Data::deAMD(ano_ - 1, 1 + (i * 12) / std::max(restos, 1), static_cast<int>(s_.entre(1, 28)));
            // Carried-over commitments are numbered from 5000 so they do not collide with this
            // year's numbers, which start at 1.
            empenho(empresa, fi, data, 5000 + i, ordpgseq, true);
        }
        for (int i = 0; i < quantos; ++i) {
            // The draw happens in every iteration, so the amount of the sequence used up does not
            // depend on the branch below.
            size_t fi = orcamentarias[static_cast<size_t>(s_.entre(0, static_cast<int64_t>(orcamentarias.size()) - 1))];
            // The first commitments take the allocations in order, so every budget allocation gets
            // at least one commitment when there are more commitments than allocations. The first
            // commitment lands on the per-diem allocation that fichasOrcamentarias places first.
            if (i < static_cast<int>(orcamentarias.size())) fi = orcamentarias[static_cast<size_t>(i)];
            int mes = 1 + (i * 12) / std::max(quantos, 1);
            empenho(empresa, fi, dia(mes, static_cast<int>(s_.entre(1, 28))), nempg++, ordpgseq, false);
        }
        // Open reservations (not committed yet).
        for (size_t k = 0; k < std::min<size_t>(3, orcamentarias.size()); ++k) {
            Ficha& f = fichas[orcamentarias[k]];
            int64_t v = s_.entre(1'000'00, 5'000'00);
            b_.t("RESERVA").add({{"RESERVA", proxReserva++}, {"FICHA", f.ficha}, {"HISTORICO", w("RESERVA PARA LICITAÇÃO EM ANDAMENTO")},
                                 {"DATA", dia(11, 10)}, {"VALOR", reais(v)}, {"EMPENHADO", 0.0}, {"ANULA", 0.0},
                                 {"TIPO_RESERVA", "OR"}, {"NUMPED", std::to_string(900 + k)}});
            // Only these open reservations raise f.reserva. The reservations made inside empenho
            // are recorded as fully committed and leave it unchanged.
            f.reserva += v;
        }
    }

    void empenho(int empresa, size_t fi, Data data, int nempg, int& ordpgseq, bool resto) {
        Ficha& f = fichas[fi];
        const Natureza& n = kNaturezas[static_cast<size_t>(f.natureza)];
        int codif = fornecedor();
        Valor contrato;
        auto itc = contratos.find(empresa);
        // Applies only to this year's commitments, and only when the entity has contracts: 15% of
        // them take a contract, and the contract's supplier replaces the one drawn above.
        if (!resto && itc != contratos.end() && !itc->second.empty() && s_.chance(15)) {
            const auto& c = s_.um(itc->second);
            contrato = w(c.first);
            codif = c.second;
        }
        int64_t vadem = valorEmpenho();
        int64_t anula = 0;
        Valor dtanula;
        // The first per-diem commitment is always liquidated (it carries an advance).
        const bool forcaLiquidacao = !resto && std::string(n.elemento) == "14" && adiantamentos_ == 0;
        // 8% of ordinary commitments are cancelled, except the forced per-diem one. Of those, 30%
        // are cancelled in full and the rest by 10% to 60%.
        if (!resto && !forcaLiquidacao && s_.chance(8)) {
            anula = s_.chance(30) ? vadem : percentual(vadem, s_.entre(100, 600));
            dtanula = depois(data, static_cast<int>(s_.entre(5, 40)));
        }
        // Carried-over commitments are always "OR". Otherwise 70% are "OR"; of the remaining 30%,
        // 66% are "ES" and the rest "GL".
        const char* tpem = resto ? "OR" : (s_.chance(70) ? "OR" : (s_.chance(66) ? "ES" : "GL"));
        int pkemp = proxEmp++;
        Valor reserva;
        if (!resto && s_.chance(30)) {
            int r = proxReserva++;
            reserva = r;
            b_.t("RESERVA").add({{"RESERVA", r}, {"FICHA", f.ficha}, {"HISTORICO", w("RESERVA DE DOTAÇÃO")}, {"DATA", data},
                                 {"VALOR", reais(vadem)}, {"EMPENHADO", reais(vadem)}, {"ANULA", 0.0},
                                 {"TIPO_RESERVA", "OR"}, {"NUMPED", std::to_string(r)}});
        }
        // Draws a history between 1 and 6, the rows with MUSO = "S" created in referencias.
        int histo = 1 + static_cast<int>(s_.entre(0, 5));
        std::string produ = "EMPENHO " + std::to_string(nempg) + " - " + std::string(n.nome);
        auto& td = b_.t("DESPES");
        size_t linha = td.add({{"PKEMP", pkemp}, {"NEMPG", nempg}, {"TPEM", tpem}, {"DATAE", data}, {"HISTO", histo},
                               {"PRODU", w(produ)}, {"FICHA", f.ficha}, {"CODIF", codif}, {"VADEM", reais(vadem)},
                               {"VALOR", reais(vadem)}, {"CATEGORIA", n.categoria}, {"GRUPO", n.grupo},
                               {"MODALIDADE", n.modalidade}, {"ELEMENTO", n.elemento}, {"DESDOBRO", n.desdobro},
                               {"CATEC", catec(n)}, {"VINGRUPO", "110"}, {"VINCODIGO", "000"}, {"ANULA", reais(anula)},
                               {"DTANULA", dtanula}, {"CONTRATO", contrato}, {"RESERVA", reserva}, {"IE", 1},
                               {"EVGRUPO", "001"}, {"EVCODIGO", "001"}, {"VENCI", depois(data, 30)},
                               {"ANO_RESTO", resto ? Valor(std::to_string(ano_ - 1)) : Valor()},
                               {"TPEM_RESTO", resto ? Valor(tpem) : Valor()},
                               {"PROC", std::to_string(100 + pkemp % 900) + "/" + std::to_string(ano_ % 100)},
                               {"LOGIN", "EXEMPLO"}, {"UG", empresa}});
        // Items that add up to the committed value.
        int itens = static_cast<int>(s_.entre(1, 3));
        int64_t resta = vadem;
        for (int it = 1; it <= itens; ++it) {
            // Each item takes half of what is left and the last item takes the rest, so the items
            // always add up to vadem. For example, 1001 cents in 3 items gives 500, 250 and 251.
            int64_t v = it == itens ? resta : resta / 2;
            resta -= v;
            b_.t("DESPESITEM").add({{"PKEMP", pkemp}, {"ITEM", it}, {"QTD", 1.0}, {"UND", "UN"},
                                    {"DESCR", w("ITEM " + std::to_string(it) + " - " + n.nome)}, {"VLUNIT", reais(v)},
                                    {"VLTOTAL", reais(v)}, {"HISTO", histo}});
        }
        // Counts the committed amount net of the cancelled part; decretos, dotacoes and
        // fechaSaldos all rely on this sum.
        f.emaed += vadem - anula;

        // Liquidations, each with one sub-commitment, most of them paid.
        int64_t aLiquidar = vadem - anula;
        int64_t liquidado = 0, pago = 0;
        int numsub = 0;
        // A fully cancelled commitment is never liquidated. Carried-over commitments and the
        // forced per-diem one always are; the others are liquidated 85% of the time.
        if (aLiquidar > 0 && (resto || forcaLiquidacao || s_.chance(85))) {
            // "OR" commitments and any amount under 100.00 are liquidated once; the others twice,
            // in two halves.
            int liqs = (std::string(tpem) == "OR" || aLiquidar < 100'00) ? 1 : 2;
            Data dl = data;
            for (int l = 1; l <= liqs; ++l) {
                // The first part takes half and the last part the remainder. For example, 10001
                // cents gives 5000 and 5001, and the 15% case on the next line can cut the 5001 to
                // 3501.
                int64_t v = l == liqs ? aLiquidar - liquidado : aLiquidar / 2;
                if (l == liqs && !resto && s_.chance(15)) v = percentual(v, 700); // left partly to liquidate
                if (v <= 0) break;
                if (resto)
                    dl = f.processado ? Data::deAMD(ano_ - 1, 12, 20) : dia(static_cast<int>(s_.entre(1, 6)), static_cast<int>(s_.entre(1, 28)));
                else
                    dl = depois(dl, static_cast<int>(s_.entre(0, 40)));
                liquidado += v;
                b_.t("VIEWLIQ").add({{"PKEMP", pkemp}, {"NUMSUB", l}, {"DATAE", dl}, {"VADEM", reais(v)},
                                     {"VALOR", reais(v)}, {"SUBEMPENHADO", reais(v)}, {"SATUA", 0.0},
                                     {"HISTO", 2}, {"IE", 2}, {"DOC", "NF " + std::to_string(1000 + pkemp * 3 + l)},
                                     {"PRODU", w("LIQUIDAÇÃO DO EMPENHO " + std::to_string(nempg))}, {"LOGIN", "EXEMPLO"}});
                b_.t("VIEWLIQ_ITEM").add({{"PKEMP", pkemp}, {"NUMLIQ", l}, {"ITEM", 1}, {"QTD", 1.0}, {"UND", "UN"},
                                          {"DESCR", w(n.nome)}, {"VLUNIT", reais(v)}, {"VLTOTAL", reais(v)}, {"HISTO", 2}});
                ++numsub;
                Data ds = dl;
                // Withholdings from companies' sub-commitments.
                int64_t desconto = 0;
                // Looks up the supplier's person flag by CODIF; the modulo keeps the index inside
                // the vector.
                const bool pf = fornecedorPessoaFisica[static_cast<size_t>(codif - 1) % fornecedorPessoaFisica.size()];
                std::vector<std::pair<int, int64_t>> descontos;
                // Only companies are withheld from, on parts of at least 500.00, 30% of the time,
                // and only when the entity has retention allocations.
                if (!pf && v >= 500'00 && s_.chance(30) && extrasReceita.count(empresa)) {
                    const auto& ex = extrasReceita[empresa];
                    int qual = static_cast<int>(s_.entre(0, static_cast<int64_t>(ex.size()) - 1));
                    // The rate follows the position in extrasReceita: 110 thousandths for the
                    // first (INSS), 15 for the second (IRRF) and 50 for the third (ISS). For
                    // example, 1,000.00 withheld at 110 gives 110.00.
                    int64_t milesimos = qual == 0 ? 110 : qual == 1 ? 15 : 50;
                    int64_t dv = percentual(v, milesimos);
                    descontos.push_back({ex[static_cast<size_t>(qual)], dv});
                    desconto += dv;
                }
                bool paga = resto ? s_.chance(80) : s_.chance(88);
                // For carried-over commitments, payment falls between February and September of
                // this year; otherwise 0 to 30 days after the part, clamped to the year end.
                Data dp = resto ? dia(static_cast<int>(s_.entre(2, 9)), static_cast<int>(s_.entre(1, 28)))
                                : depois(ds, static_cast<int>(s_.entre(0, 30)));
                // Keeps an unprocessed carried-over commitment from being paid before it was
                // liquidated, since its liquidation date was drawn separately.
                if (resto && !f.processado && dp < dl) dp = depois(dl, 5);
                b_.t("DESSUB").add({{"PKEMP", pkemp}, {"NUMSUB", numsub}, {"NUMLIQ", l}, {"PARCELA", 1}, {"DATAE", ds},
                                    {"VADEM", reais(v)}, {"VALOR", reais(v)}, {"DESCO", reais(desconto)},
                                    {"VAPAG", reais(paga ? v : 0)}, {"DTPAG", paga ? Valor(dp) : Valor()},
                                    {"VENCI", depois(ds, 10)}, {"DOC", "NF " + std::to_string(1000 + pkemp * 3 + l)},
                                    {"IE", 3}, {"HISTO", 3}, {"LOGIN", "EXEMPLO"}});
                for (auto& [ri, dv] : descontos) {
                    FichaReceita& r = receitas[static_cast<size_t>(ri)];
                    // Withholdings move through the first bank account, which is both the origin
                    // and the destination.
                    Conta& cb = banco(empresa);
                    b_.t("DESCSUB").add({{"FICHA", r.ficha}, {"PKEMP", pkemp}, {"NUMSUB", numsub}, {"VALOR", reais(dv)},
                                         {"COMP", paga ? "S" : "N"}, {"RETIDO", reais(dv)}, {"CONTA_ORIGEM", cb.conta},
                                         {"TIPODOCFINAN", 2}, {"CONTA_DESTINO", cb.conta}, {"CODRE", r.codre},
                                         {"VINGRUPO", "110"}, {"VINCODIGO", "000"}, {"FONGRUPO", "01"}});
                    // The withheld amount counts as collected retention revenue only when the part
                    // is paid; an unpaid part leaves the DESCSUB row with COMP = "N".
                    if (paga) {
                        b_.t("RECEIT").add({{"NLANC", proxReceit++}, {"FICHA", r.ficha}, {"CONTA", cb.conta},
                                            {"DTLAN", dp}, {"DTREC", dp}, {"VAREC", reais(dv)}, {"PKEMP", pkemp},
                                            {"NUMSUB", numsub}, {"CODIF", codif}, {"MODULO", "PAGAMENTO"},
                                            {"HISTO", w("RETENÇÃO SOBRE O EMPENHO " + std::to_string(nempg))},
                                            {"TIPODOCFINAN", 2}});
                        r.totla += dv;
                        cb.credito += dv;
                    }
                }
                if (paga) {
                    pago += v;
                    int ordpg = proxOrd++;
                    // Pays from either bank account at random.
                    Conta& cb = banco(empresa, static_cast<int>(s_.entre(0, 1)));
                    b_.t("ORDPAG").add({{"ORDPG", ordpg}, {"CODIF", codif}, {"DATAE", resto ? dp : ds}, {"DTPAG", dp},
                                        {"VENCI", depois(ds, 10)}, {"VALOR", reais(v)}, {"COMP", "S"},
                                        {"DESCO", reais(desconto)}, {"ANULA", 0.0}, {"ORDPGSEQ", ordpgseq++},
                                        {"EMPRESA", empresa},
                                        {"PRODU", w("PAGAMENTO DO EMPENHO " + std::to_string(nempg) + "/" +
                                                    std::to_string(resto ? ano_ - 1 : ano_))}});
                    b_.t("SUBORD").add({{"PKEMP", pkemp}, {"NUMSUB", numsub}, {"ORDPG", ordpg}, {"COMP", "S"}});
                    int cheq = proxCheq++;
                    b_.t("CHEQORD").add({{"ORDPG", ordpg}, {"CHEQORD", cheq}, {"CONTA", cb.conta},
                                         {"CHEQN", zeros(cheq % 1000000, 6)}, {"DTLAN", dp}, {"VALOR", reais(v - desconto)},
                                         {"COMP", "S"}, {"TIPODOCFINAN", 2}, {"DESFOR_BANCO", "001"},
                                         {"DESFOR_AGENCIA", "0123"}, {"DESFOR_CONTA", std::to_string(10000 + codif * 7)}});
                    // The cheque and the bank debit carry the net amount, v minus the withholding.
                    // The withheld part went to the retention revenue above, so the gross amount v
                    // counts as paid.
                    cb.debito += v - desconto;
                    // The first payment of each month also leaves a credit order.
                    int mes = mesDe(dp);
                    // The operator[] call creates the month's counter at zero, so only the first
                    // payment of each (entity, month) pair is 0 when tested. Carried-over payments
                    // neither use nor advance the counter.
                    if (!resto && creditoMes_[{empresa, mes}]++ == 0) {
                        Conta& c2 = banco(empresa, 1);
                        // The credit order is capped at 100.00. For example, a payment of 35.00
                        // gives a credit of 35.00.
                        int64_t vc = std::min<int64_t>(v, 100'00);
                        b_.t("ORDCRE").add({{"ORDCRE", proxOrdCre++}, {"CONTA", c2.conta}, {"DTLAN", dp},
                                            {"NOME", w("DEVOLUÇÃO DE PAGAMENTO")}, {"VALOR", reais(vc)}, {"ORDPG", ordpg},
                                            {"IMPORTOU", "N"}, {"CHEQUE", zeros(cheq % 1000000, 6)}, {"TIPODOCFINAN", 2}});
                        c2.credito += vc;
                    }
                }
                // Only this year's per-diem commitments get a statement, and only for their first
                // liquidation part.
                if (l == 1 && std::string(n.elemento) == "14" && !resto) adiantamento(pkemp, numsub, dl, v);
            }
        }
        // Totals are written after all parts exist. If nothing was liquidated, SALDOSUB equals
        // VADEM and DTLIQ stays unset.
        td.poe(linha, "SUBEMPENHADO", reais(liquidado));
        td.poe(linha, "SALDOSUB", reais(vadem - liquidado));
        td.poe(linha, "VAPAG", reais(pago));
        // DTLIQ gets the commitment's date, not the date of any liquidation.
        if (liquidado > 0) td.poe(linha, "DTLIQ", data);
    }

    // Counts payments per (entity, month) so empenho can tell the first payment of each month.
    std::map<std::pair<int, int>, int> creditoMes_;
    // Counts statements written in this Gerador. Zero means the per-diem liquidation is still
    // forced, and only the first two statements also fill DESPESADDOC_TEMP.
    int adiantamentos_ = 0;

    // Accounts rendered for an advance (per diem): the statement and its documents.
    void adiantamento(int pkemp, int numsub, Data dl, int64_t v) {
        Data dp = depois(dl, 5);
        b_.t("DESPESAD").add({{"PKEMP", pkemp}, {"NUMSUB", numsub}, {"DTPRESTACAO", dp}, {"TOTALPRESTACAO", reais(v)},
                              {"TIPO", "D"}, {"DESTINO", w("SÃO PAULO - SP")}, {"DATASAI", dl}, {"DATACHE", depois(dl, 2)},
                              {"NOMESERV", w("ANTÔNIO CARLOS D'ÁVILA")}, {"MATRICULA", std::to_string(1000 + pkemp)},
                              {"QTDDIARIAS", 2}, {"VLRUNIDIARIAS", reais(v / 2)}, {"VLRTOTALDIARIAS", reais(v)},
                              {"UFDESTINO", "SP"}, {"OBS", w("VIAGEM PARA CURSO DE CAPACITAÇÃO")}});
        // Splits the advance into two documents that add up to v. For example, 1001 cents gives
        // 500 and 501.
        int64_t um = v / 2;
        const std::pair<const char*, int64_t> docs[] = {{"HOTEL & POUSADA \"BOA VIAGEM\"", um}, {"RESTAURANTE SABOR D'ITÁLIA", v - um}};
        int item = 1;
        for (const auto& [nome, val] : docs) {
            b_.t("DESPESADDOC").add({{"PKEMP", pkemp}, {"NUMSUB", numsub}, {"ITEM", item}, {"DOCUM", "NF " + std::to_string(500 + item)},
                                     {"DATA", dp}, {"NOME", w(nome)}, {"QUANT", 1.0}, {"PRODU", w("DESPESA DE VIAGEM")},
                                     {"VAUN", reais(val)}, {"TOTAL", reais(val)}});
            // Only the first two advances of this Gerador also get the temporary copy of their
            // documents.
            if (adiantamentos_ < 2)
                b_.t("DESPESADDOC_TEMP").add({{"PKEMP", pkemp}, {"NUMSUB", numsub}, {"ITEM", item},
                                              {"DOCUM", "NF " + std::to_string(500 + item)}, {"DATA", dp}, {"NOME", w(nome)},
                                              {"QUANT", 1.0}, {"PRODU", w("DESPESA DE VIAGEM")}, {"VAUN", reais(val)},
                                              {"TOTAL", reais(val)}});
            ++item;
        }
        ++adiantamentos_;
    }

    // ---------------------------------------------------- budget changes
    void decretos(int empresa, int quantos) {
        std::vector<size_t> orc;
        for (size_t i = 0; i < fichas.size(); ++i)
            if (fichas[i].empresa == empresa && !fichas[i].restos && fichas[i].codlo.rfind("99", 0) != 0) orc.push_back(i);
        // A move needs a giving and a receiving allocation, so fewer than two means no decrees.
        if (orc.size() < 2) return;
        for (int d = 0; d < quantos; ++d) {
            // Spreads decrees over months 2 to 11. For example, 4 decrees fall in months 2, 4, 7
            // and 9.
            int mes = 2 + (d * 10) / std::max(quantos, 1);
            Data dt = dia(mes, static_cast<int>(s_.entre(1, 28)));
            size_t a = orc[static_cast<size_t>(s_.entre(0, static_cast<int64_t>(orc.size()) - 1))];
            size_t r = orc[static_cast<size_t>(s_.entre(0, static_cast<int64_t>(orc.size()) - 1))];
            // If both draws picked the same allocation, the receiving side moves to the next one
            // in orc. The entries of orc are distinct, so a and r then differ.
            if (a == r) r = orc[(std::find(orc.begin(), orc.end(), a) - orc.begin() + 1) % orc.size()];
            Ficha& fa = fichas[a];
            Ficha& fr = fichas[r];
            // The giving side can offer at most half of what remains free after commitments and
            // open reservations. So dotacoes must have run first, or the margin is negative and
            // the decree is skipped.
            int64_t folga = fr.dotac + fr.altdo - fr.emaed - fr.reserva;
            // For example, a draw of 5,000.00 against a margin of 6,000.00 moves min(5,000.00,
            // 3,000.00) = 3,000.00.
            int64_t v = std::min<int64_t>(s_.entre(1'000, 20'000) * 100, folga / 2);
            if (v <= 0) continue;
            int dec = proxDecreto++;
            b_.t("CADDECRETO").add({{"DECRETO", dec}, {"HISTORICO", w("ABRE CRÉDITO ADICIONAL SUPLEMENTAR NO ORÇAMENTO VIGENTE")},
                                    {"DTLAN", dt}, {"LEI", 1500 + serie(empresa)}, {"DTLEI", Data::deAMD(ano_ - 1, 12, 15)},
                                    {"VALOR", reais(v)}, {"PROJETO", dec}, {"DATAPUB", dt}, {"NUMPUB", std::to_string(dec)},
                                    {"HIST", w("SUPLEMENTAÇÃO POR ANULAÇÃO DE DOTAÇÃO")}});
            b_.t("DESALD").add({{"NLANC", proxAld++}, {"FICHA", fa.ficha}, {"DECRETO", dec}, {"IE", 1}, {"VALOR", reais(v)},
                                {"DTLAN", dt}, {"TIPO_RECURSO", w("ANULAÇÃO")}});
            b_.t("DESALD").add({{"NLANC", proxAld++}, {"FICHA", fr.ficha}, {"DECRETO", dec}, {"IE", 2}, {"VALOR", reais(-v)},
                                {"DTLAN", dt}, {"TIPOANULA", 1}});
            // The amount moves from fr to fa, so the entity's total budget does not change.
            fa.altdo += v;
            fr.altdo -= v;
        }
    }

    // -------------------------------------------------------------- revenue
    void arrecadacao(int empresa, int porMes) {
        for (auto& r : receitas) {
            // Skips allocations with no forecast, which means every extra-budget allocation, and
            // other entities' allocations.
            if (r.empresa != empresa || r.totor == 0) continue;
            for (int mes = 1; mes <= 12; ++mes)
                for (int k = 0; k < porMes; ++k) {
                    // Each entry is about a 12·porMes-th of the forecast, scaled by 80% to 115%.
                    // For example, a forecast of 120,000.00 with 1 entry per month gives a base of
                    // 10,000.00 and entries of 8,000.00 to 11,500.00.
                    int64_t base = r.totor / 12 / porMes;
                    int64_t v = percentual(base, s_.entre(800, 1150));
                    // Entries alternate between the two bank accounts.
                    Conta& cb = banco(empresa, k % 2);
                    Data dt = dia(mes, static_cast<int>(s_.entre(1, 28)));
                    b_.t("RECEIT").add({{"NLANC", proxReceit++}, {"FICHA", r.ficha}, {"CONTA", cb.conta}, {"DTLAN", dt},
                                        {"DTREC", dt}, {"VAREC", reais(v)}, {"MODULO", "RECEITA"},
                                        {"HISTO", w("ARRECADAÇÃO CONFORME AVISO BANCÁRIO")}, {"TIPODOCFINAN", 2},
                                        {"INTERESSADO", w("CONTRIBUINTES DIVERSOS")}});
                    r.totla += v;
                    cb.credito += v;
                }
            // A revision of the forecast.
            int64_t ajuste = percentual(r.totor, s_.entre(20, 80)) * (s_.chance(50) ? 1 : -1);
            b_.t("RECALP").add({{"NLANC", proxRecalp++}, {"FICHA", r.ficha}, {"DTLAN", dia(6, 30)},
                                {"HISTO", w("REESTIMATIVA DA RECEITA")}, {"VALOR", reais(ajuste)}, {"TIPO_TCE", 1}});
            r.altdo += ajuste;
        }
    }

    // Monthly transfer from the city hall (duodécimo) to the Council.
    void repasses(int origem, int destino) {
        auto it = fichaRepasse.find(destino);
        // Does nothing unless fichasExtras gave the receiving entity a transfer-revenue
        // allocation.
        if (it == fichaRepasse.end()) return;
        FichaReceita& r = receitas[static_cast<size_t>(it->second)];
        for (int mes = 1; mes <= 12; ++mes) {
            Conta& cb = banco(destino);
            // Each monthly transfer is 180,000.00 plus up to 20,000.00 in whole reais.
            int64_t v = 180'000'00 + s_.entre(0, 20'000) * 100;
            Data dt = dia(mes, 20);
            int te = proxTransfEnt++;
            b_.t("TRANSFENTIDADE").add({{"TRANSFENTIDADE", te}, {"CONTADESTINO", cb.conta}, {"FICHARECEITA", r.ficha},
                                        {"HISTO", w("REPASSE DO DUODÉCIMO - MÊS " + zeros(mes, 2))}, {"DTLAN", dt},
                                        {"VALOR", reais(v)}, {"ENTIDADEORIGEM", origem}, {"ENTIDADEDESTINO", destino},
                                        {"TIPODOCFINAN", 2}});
            int oc = proxOrdCre++;
            b_.t("ORDCRE").add({{"ORDCRE", oc}, {"CONTA", cb.conta}, {"DTLAN", dt}, {"NOME", w("REPASSE DUODÉCIMO")},
                                {"VALOR", reais(v)}, {"TRANSFENTIDADE", te}, {"IMPORTOU", "N"}, {"TIPODOCFINAN", 2}});
            // One transfer leaves three linked rows: the TRANSFENTIDADE record, a credit order
            // pointing at it, and the revenue entry pointing at both. Only the revenue entry
            // raises totla and the account balance.
            b_.t("RECEIT").add({{"NLANC", proxReceit++}, {"FICHA", r.ficha}, {"CONTA", cb.conta}, {"DTLAN", dt},
                                {"DTREC", dt}, {"VAREC", reais(v)}, {"TRANSFENTIDADE", te}, {"ORDCRE", oc},
                                {"MODULO", "TESOURARIA"}, {"HISTO", w("REPASSE FINANCEIRO RECEBIDO")}, {"TIPODOCFINAN", 2}});
            r.totla += v;
            cb.credito += v;
        }
    }

    // Transfers between the entity's own accounts, and the monthly reconciliation.
    void tesouraria(int empresa) {
        for (int mes = 1; mes <= 12; ++mes) {
            // The origin alternates between the two banks. In months divisible by 3 the money goes
            // to cash; otherwise it goes to the other bank, since (mes + 1) % 2 differs from mes %
            // 2.
            Conta& o = banco(empresa, mes % 2);
            Conta& d = mes % 3 == 0 ? caixa(empresa) : banco(empresa, (mes + 1) % 2);
            int64_t v = s_.entre(500, 20000) * 100;
            b_.t("TRANSFERENCIA").add({{"NTRANSF", proxTransf++}, {"CONTAORIGEM", o.conta}, {"CONTADESTINO", d.conta},
                                       {"DTLAN", dia(mes, 15)}, {"CHEQN", zeros(mes, 6)}, {"TIPO", "TR"},
                                       {"NOME", w("TRANSFERÊNCIA ENTRE CONTAS")}, {"VALOR", reais(v)}, {"MODULO", "TESOURARIA"},
                                       {"LOGIN", "EXEMPLO"}, {"TIPODOCFINAN", 2}});
            o.debito += v;
            d.credito += v;
            // Writes one reconciliation fee per bank account per month. These fees do not change
            // the balances kept in contas.
            for (int q = 0; q < 2; ++q) {
                Conta& c = banco(empresa, q);
                int64_t tarifa = s_.entre(1500, 9000);
                // The reconciliation date is the 28th in February and the 30th in every other
                // month.
                b_.t("ORDCAIBANCO").add({{"NLANC", proxConcilia++}, {"CONTA", c.conta},
                                         {"DTCONCILIA", Data::deAMD(ano_, mes, mes == 2 ? 28 : 30)},
                                         {"NOME", w("TARIFA BANCÁRIA - CONCILIAÇÃO")}, {"DEBIT", reais(tarifa)},
                                         {"CREDI", 0.0}, {"TIPODOCFINAN", 3}});
            }
        }
    }

    // ------------------------------------------------------------- balances
    void fechaSaldos() {
        auto& dd = b_.t("DESDIS");
        for (auto& f : fichas) {
            // Carried-over and extra allocations, which never got a budget, receive one equal to
            // what was committed, so their current balance never goes below zero.
            if (f.restos || f.dotac == 0) f.dotac = std::max<int64_t>(f.dotac, f.emaed);
            // For example, a budget of 10,000.00, changes of +2,000.00 and 7,500.00 committed give
            // a current balance of 4,500.00; reservations of 1,000.00 then leave 3,500.00 free.
            int64_t satua = f.dotac + f.altdo - f.emaed;
            dd.poe(f.linha, "DOTAC", reais(f.dotac));
            dd.poe(f.linha, "ALTDO", reais(f.altdo));
            dd.poe(f.linha, "EMAED", reais(f.emaed));
            dd.poe(f.linha, "SATUA", reais(satua));
            dd.poe(f.linha, "TOTRESERVA", reais(f.reserva));
            dd.poe(f.linha, "SALDO_RESERVA", reais(satua - f.reserva));
        }
        auto& rd = b_.t("RECDIS");
        for (auto& r : receitas) {
            rd.poe(r.linha, "TOTOR", reais(r.totor));
            rd.poe(r.linha, "ALTDO", reais(r.altdo));
            rd.poe(r.linha, "TOTLA", reais(r.totla));
            // What is still to collect: forecast plus revisions minus collected.
            rd.poe(r.linha, "DIFOA", reais(r.totor + r.altdo - r.totla));
        }
        auto& dc = b_.t("DESCON");
        // Uses the position in contas as the DESCON row, relying on contasDe having added accounts
        // and rows in step.
        for (size_t i = 0; i < contas.size(); ++i) {
            const Conta& c = contas[i];
            // The book balance is written both as SALDO and as SALDOBANCO, so the two always
            // match.
            int64_t saldo = c.inicial + c.credito - c.debito;
            dc.poe(i, "SALDOINICIAL", reais(c.inicial));
            dc.poe(i, "CREDI", reais(c.credito));
            dc.poe(i, "DEBIT", reais(c.debito));
            dc.poe(i, "SALDO", reais(saldo));
            dc.poe(i, "SALDOBANCO", reais(saldo));
        }
    }

    // Budget (DESORC) of the ordinary expense allocations.
    void orcamento() {
        auto& dd = b_.t("DESDIS");
        auto& orc = b_.t("DESORC");
        const auto& cols = dd.colunas();
        for (const auto& f : fichas) {
            // Only budget allocations get a DESORC row; carried-over and "99" allocations are
            // skipped.
            if (f.restos || f.codlo.rfind("99", 0) == 0) continue;
            // Starts an empty row and copies into it only the classification columns that DESDIS
            // already has. The budget amount comes from the Ficha, so orcamento needs dotacoes to
            // have run, not fechaSaldos.
            size_t l = orc.add({});
            for (size_t c = 0; c < cols.size(); ++c) {
                const std::string& n = cols[c];
                if (n == "FICHA" || n == "PODER" || n == "ORGAO" || n == "UNIDADE" || n == "FUNCAO" || n == "SUBFUNCAO" ||
                    n == "PROGRAMA" || n == "PROJATIV" || n == "ACAO" || n == "CATEGORIA" || n == "GRUPO" ||
                    n == "MODALIDADE" || n == "ELEMENTO" || n == "DESDOBRO" || n == "TIPO" || n == "VINGRUPO" ||
                    n == "VINCODIGO" || n == "CODLO" || n == "FONGRUPO" || n == "FONCODIGO" || n == "FONINDUSO" ||
                    n == "EMPRESA" || n == "ESFERA")
                    orc.poe(l, n, dd.dados()[f.linha][c]);
            }
            orc.poe(l, "DOTAC", reais(f.dotac));
        }
    }
};

// The universe of suppliers both databases draw from.
std::vector<Fornecedor> universoFornecedores(Sorteio& s, int quantos) {
    // The first twelve suppliers always carry these names. Indices 4 and 10 are the two people
    // among them.
    static const char* const especiais[] = {
        "CONSTRUTORA D'ÁVILA LTDA", "PAPELARIA \"O ESTUDANTE\" ME", "SILVA & FILHOS COMÉRCIO DE MATERIAIS LTDA",
        "AUTO PEÇAS SÃO JOÃO LTDA", "JOSÉ DA CONCEIÇÃO ARAÚJO", "DROGARIA SANTA LÚCIA LTDA", "M&M INFORMÁTICA EIRELI",
        "COMERCIAL D'ANGELO & CIA LTDA", "POSTO DE COMBUSTÍVEIS ESTRELA D'ALVA", "GRÁFICA \"PONTO & VÍRGULA\" LTDA",
        "MARIA APARECIDA DOS SANTOS", "COMPANHIA PAULISTA DE FORÇA E LUZ"};
    static const char* const inicio[] = {"COMERCIAL", "DISTRIBUIDORA", "MERCADO", "CONSTRUTORA", "TRANSPORTES",
                                         "FERRAGENS", "PANIFICADORA", "LABORATÓRIO", "CLÍNICA", "ELÉTRICA"};
    static const char* const meio[] = {"BOA VISTA", "SÃO JORGE", "IRMÃOS OLIVEIRA", "PRIMAVERA", "APARECIDA",
                                       "RIBEIRÃO", "CENTRAL", "PAULISTA", "ALVORADA", "TRÊS PODERES"};
    static const char* const fim[] = {"LTDA", "ME", "EIRELI", "S/A", "EPP"};
    static const char* const pessoas[] = {"JOÃO BATISTA PEREIRA", "ANA LÚCIA FERREIRA", "SEBASTIÃO GONÇALVES",
                                          "FRANCISCA D'ARC MOURA", "PEDRO HENRIQUE ASSUNÇÃO"};
    std::vector<Fornecedor> v;
    for (int i = 0; i < quantos; ++i) {
        Fornecedor f;
        const int n = static_cast<int>(std::size(especiais));
        if (i < n) {
            f.nome = especiais[i];
            f.pessoaFisica = i == 4 || i == 10;
        } else if (i % 7 == 3) {
            f.nome = std::string(pessoas[s.entre(0, 4)]) + " " + std::to_string(i);
            f.pessoaFisica = true;
        } else {
            f.nome = std::string(inicio[s.entre(0, 9)]) + " " + meio[s.entre(0, 9)] + " " + fim[s.entre(0, 4)];
        }
        // Tax numbers come from the index alone, not from the draw, so the same index gets the
        // same number in both databases.
        f.insmf = f.pessoaFisica ? cpf(100000000 + i * 7919) : cnpj(10000000 + i * 104729);
        // One supplier in three is created with BLOQ_OPCAO "S" and the others with none.
        f.bloq = i % 3 == 0 ? "S" : nullptr;
        // Now and then a branch registered again under the same tax number,
        // with the option that keeps it out of the duplicate check.
        if (i % 10 == 9 && !v.empty()) {
            f.insmf = v.back().insmf;
            f.nome = corta(v.back().nome, 40) + " FILIAL";
            f.pessoaFisica = v.back().pessoaFisica;
            f.bloq = "N";
        }
        v.push_back(f);
    }
    return v;
}

// ----------------------------------------------------------- writing

class Gravador {
public:
    Gravador(bd::Conexao& c, Interacao* i) : c_(c), i_(i) {}
    // Writes each table in Base order with one INSERT built from that table's columns and one
    // transaction per table, then empties it. Empty tables are skipped but still advance the
    // progress count.
    void grava(Base& b) {
        auto& ts = b.todas();
        long n = 0;
        for (auto& t : ts) {
            ++n;
            if (t.linhas() == 0) continue;
            if (i_) {
                i_->status("Gravando " + t.nome() + "...");
                i_->progresso(n, static_cast<long>(ts.size()));
            }
            std::string sql = "INSERT INTO " + t.nome() + " (";
            std::string qs;
            for (size_t k = 0; k < t.colunas().size(); ++k) {
                // Column order in the INSERT matches the cell order of every row, since both come
                // from the same Tabela.
                sql += (k ? ", " : "") + t.colunas()[k];
                qs += k ? ", ?" : "?";
            }
            sql += ") VALUES (" + qs + ")";
            // The command is prepared inside this table's transaction, so every row of the table
            // is committed together on the line after the loop.
            bd::Transacao tr(c_);
            bd::Comando ins(tr, sql);
            for (const auto& l : t.dados()) {
                try {
                    ins.executa(l);
                } catch (const std::exception& e) {
                    throw Erro("Falha ao gravar o exemplo na tabela " + t.nome() + ": " + e.what());
                }
            }
            tr.commit();
            // Frees the table once its rows are committed, so data the caller still needs has to
            // be copied out before grava.
            t.limpa();
        }
    }

private:
    bd::Conexao& c_;
    Interacao* i_;
};

// Daily postings kept for the court of accounts, in pairs (debit, credit),
// spread evenly over the months. Months listed in `semRotina` get no routine
// posting (IE 4) for that entity.
void diarios(bd::Conexao& c, Sorteio& s, int ano, int ug, int quantos, const std::vector<int>& semRotina,
             int64_t& sequencia, const std::vector<int>& fornecedores) {
    bd::Transacao tr(c);
    bd::Comando ins(tr, "INSERT INTO CONDIA_TCE (SEQUENCIA, UG, DATAE, BALCO, TITCO, DEBIT, CREDI, IE, HISTO, DISCRI, "
                        "TIPO, MES, VINGRUPO, VINCODIGO, FONGRUPO, FONCODIGO, CODIF, SEQ) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    struct Par { const char *deb, *tdeb, *cre, *tcre, *discri; };
    static const Par pares[] = {
        {"113810100", "CRÉDITOS A RECEBER", "621200000", "RECEITA REALIZADA", "APROPRIAÇÃO DA RECEITA ARRECADADA"},
        {"622130100", "CRÉDITO EMPENHADO A LIQUIDAR", "622130300", "CRÉDITO EMPENHADO LIQUIDADO", "LIQUIDAÇÃO DE DESPESA"},
        {"213110100", "FORNECEDORES E CONTAS A PAGAR", "111110200", "BANCOS CONTA MOVIMENTO", "PAGAMENTO DE DESPESA"},
        {"331110100", "VENCIMENTOS E SALÁRIOS", "211110100", "PESSOAL A PAGAR", "APROPRIAÇÃO DA FOLHA DO MÊS"}};
    // At least 12 pairs, one per month. The small sizes give 60 pairs, 120 rows, for each call.
    const int pares_ = std::max(quantos / 2, 12);
    for (int p = 0; p < pares_; ++p) {
        // Pairs spread evenly over the year. For example, with 60 pairs, pairs 0–4 fall in month 1
        // and pairs 5–9 in month 2.
        int mes = 1 + (p * 12) / pares_;
        // True for the first pair of each month. With 60 pairs, p = 5 gives 60 % 60 = 0, the first
        // of month 2, while p = 6 gives 12, which is not below 12. With only 12 pairs, every pair
        // is the first of its month.
        bool primeiroDoMes = (p * 12) % pares_ < 12 || p == 0;
        bool rotinaProibida = std::find(semRotina.begin(), semRotina.end(), mes) != semRotina.end();
        int ie;
        // In a listed month the draw covers only IE 1 to 3, so that month has no IE 4 posting at
        // all.
        if (rotinaProibida) ie = 1 + static_cast<int>(s.entre(0, 2));
        else if (primeiroDoMes) ie = 4;
        else ie = 1 + static_cast<int>(s.entre(0, 3));
        // The IE picks the pair: 1 receipts, 2 liquidation, 3 payment, 4 payroll.
        const Par& par = pares[(ie - 1) % 4];
        int64_t v = s.entre(10'00, 50'000'00);
        Data dt = Data::deAMD(ano, mes, static_cast<int>(s.entre(1, 28)));
        // The routine payroll posting and databases without suppliers get no supplier; the other
        // postings cycle through the list given.
        Valor codif = fornecedores.empty() || ie == 4 ? Valor() : Valor(fornecedores[static_cast<size_t>(p) % fornecedores.size()]);
        for (int lado = 0; lado < 2; ++lado) {
            // `sequencia` belongs to the caller and keeps rising across calls for one database,
            // while SEQ restarts at 1 with each call.
            ++sequencia;
            ins.executa({Valor(static_cast<double>(sequencia)), ug, dt, lado ? par.cre : par.deb,
                         utf8ParaWin1252(lado ? par.tcre : par.tdeb), lado ? 0.0 : static_cast<double>(v) / 100.0,
                         lado ? static_cast<double>(v) / 100.0 : 0.0, ie, ie == 4 ? 4 : 1, utf8ParaWin1252(par.discri),
                         lado ? "C" : "D", mes, "110", "000", "01", "110", codif, static_cast<double>(p + 1)});
        }
    }
    tr.commit();
}

void escreveIni(const fs::path& pasta, int ano) {
    std::string dir = pasta.string();
    // The paths in the file always end with a slash.
    if (dir.empty() || dir.back() != '/') dir += '/';
    // Binary mode keeps the "\r\n" line ends exactly as written on every platform.
    std::ofstream f(pasta / "Kimb.ini", std::ios::binary);
    f << "[KIMB]\r\n"
      << "ano=" << ano << "\r\n"
      << "Servidor=\r\n"
      << "Caminho_Base_Dados=" << dir << "\r\n"
      << "Diretorio_Servidor=" << dir << "\r\n"
      << "TERMINAL_SERVICES=N\r\n";
    // Checks the stream after writing, so a file that could not be opened or written fails here.
    if (!f) throw Erro("Não foi possível gravar " + (pasta / "Kimb.ini").string() + ".");
}

bd::ParametrosConexao parametros(const std::string& banco) {
    bd::ParametrosConexao p;
    p.banco = banco;
    // Clears the role, so connections to the sample databases open without one.
    p.papel.clear();
    return p;
}

// Balance triggers switched off while the tables are written; the same sums are written by
// fechaSaldos.
const std::vector<std::string> kGatilhosSaldo = {
    "TI_DESALD_SALDOFICHA", "TU_DESALD_SALDOFICHA", "TI_DESDIS_SALDOFICHA", "TU_DESDIS_SALDOFICHA",
    "TU_DESDIS_SALDOFICHARESERVA", "TU_DESPES_SALDO_SUBEMPENHAR", "TI_SUBORD_DESCO", "TU_SUBORD_DESCO",
    "TU_DESCSUB", "TU_VIEWLIQ_SALDO_SUBEMPENHAR", "TU_VIEWLIQ"};

// Moves the numbering generators past the keys written by hand.
void acertaGeradores(bd::Conexao& c) {
    const std::pair<const char*, const char*> g[] = {
        {"GEN_DESPES", "SELECT MAX(PKEMP) FROM DESPES"}, {"GEN_ORDPAG", "SELECT MAX(ORDPG) FROM ORDPAG"},
        {"GEN_CHEQORD", "SELECT MAX(CHEQORD) FROM CHEQORD"}, {"GEN_ORDCRE", "SELECT MAX(ORDCRE) FROM ORDCRE"},
        {"GEN_DESALD", "SELECT MAX(NLANC) FROM DESALD"}, {"GEN_RESERVA", "SELECT MAX(RESERVA) FROM RESERVA"},
        {"GEN_TRANSFERENCIA", "SELECT MAX(NTRANSF) FROM TRANSFERENCIA"},
        {"GEN_CONDIA_TCE", "SELECT CAST(MAX(SEQUENCIA) AS BIGINT) FROM CONDIA_TCE"}};
    for (const auto& [gen, sql] : g) {
        // An empty table gives NULL, and that generator is then set to 0.
        Valor v = c.valor(sql);
        bd::defineGerador(c, gen, v.nulo() ? 0 : v.comoInteiro());
    }
}

const std::vector<Unidade> kUnidadesCamara = {{"01", "001", "01", "CÂMARA MUNICIPAL"},
                                              {"01", "001", "02", "SECRETARIA DA CÂMARA"}};
const std::vector<Unidade> kUnidadesAutarquia = {{"02", "010", "01", "SAAE - ADMINISTRAÇÃO"},
                                                 {"02", "010", "02", "SAAE - OPERAÇÃO DE ÁGUA"},
                                                 {"02", "010", "03", "SAAE - ESGOTAMENTO SANITÁRIO"}};
const std::vector<Unidade> kUnidadesPrefeitura = {{"02", "002", "01", "GABINETE DO PREFEITO"},
                                                  {"02", "003", "01", "SECRETARIA DE FINANÇAS"},
                                                  {"02", "004", "01", "SECRETARIA DE EDUCAÇÃO"},
                                                  {"02", "005", "01", "FUNDO MUNICIPAL DE SAÚDE"},
                                                  {"02", "006", "01", "SECRETARIA DE OBRAS & SERVIÇOS URBANOS"}};
const std::vector<Acao> kAcoesCamara = {{"01", "031", "0001", "2001"}, {"01", "122", "0002", "2002"}};
const std::vector<Acao> kAcoesAutarquia = {{"17", "512", "0010", "2010"}, {"17", "512", "0011", "1010"},
                                           {"04", "122", "0002", "2002"}};
const std::vector<Acao> kAcoesPrefeitura = {{"04", "122", "0002", "2002"}, {"12", "361", "0030", "2030"},
                                            {"10", "301", "0020", "2020"}, {"15", "451", "0040", "1040"},
                                            {"28", "846", "0002", "2002"}};

void estruturaMunicipal(Gerador& g, bool prefeitura) {
    // Every database registers the units of all three entities, but allocations are only created
    // for some of them.
    std::vector<Unidade> todas = kUnidadesCamara;
    todas.insert(todas.end(), kUnidadesAutarquia.begin(), kUnidadesAutarquia.end());
    todas.insert(todas.end(), kUnidadesPrefeitura.begin(), kUnidadesPrefeitura.end());
    std::vector<std::tuple<const char*, const char*, const char*>> orgaos = {
        {"01", "001", "CÂMARA MUNICIPAL"}, {"02", "010", "SERVIÇO AUTÔNOMO DE ÁGUA E ESGOTO"},
        {"02", "002", "GABINETE DO PREFEITO"}, {"02", "003", "SECRETARIA DE FINANÇAS"},
        {"02", "004", "SECRETARIA DE EDUCAÇÃO"}, {"02", "005", "SECRETARIA DE SAÚDE"},
        {"02", "006", "SECRETARIA DE OBRAS"}};
    // The consolidated database also gets the social assistance organ and its fund unit.
    if (prefeitura) {
        orgaos.push_back({"02", "007", "SECRETARIA DE ASSISTÊNCIA SOCIAL"});
        todas.push_back({"02", "007", "01", "FUNDO MUNICIPAL DE ASSISTÊNCIA SOCIAL"});
    }
    g.estrutura({{"01", "PODER LEGISLATIVO"}, {"02", "PODER EXECUTIVO"}}, orgaos, todas);
}

// Budget allocations of one entity: every (unit, action, nature) in turn.
std::vector<size_t> fichasOrcamentarias(Gerador& g, int empresa, const std::vector<Unidade>& un,
                                        const std::vector<Acao>& ac, int quantas) {
    std::vector<size_t> v;
    for (int k = 0; k < quantas; ++k) {
        const Unidade& u = un[static_cast<size_t>(k) % un.size()];
        // The unit changes fastest, then the action. For example, with 2 units and 2 actions, k =
        // 4 gives unit 0 and action (4 / 2) % 2 = 0.
        const Acao& a = ac[static_cast<size_t>(k / static_cast<int>(un.size())) % ac.size()];
        // Shifts the nature once per full round of unit and action pairs, so the same pair does
        // not always meet the same nature. For k = 4 above, (4 + 4 / 4) % 8 = 5.
        int nat = (k + k / static_cast<int>(un.size() * ac.size())) % static_cast<int>(kNaturezas.size());
        // The per-diem nature at k = 0 is the allocation movimento commits first, which is what
        // makes the forced liquidation and the first advance happen.
        if (k < 3) nat = k == 0 ? 2 : k == 1 ? 3 : 5; // per diem, materials and services come first
        g.fichaDespesa(empresa, u, a, nat);
        v.push_back(g.fichas.size() - 1);
    }
    return v;
}

// Allocation budgets: a round amount above what was committed on it.
void dotacoes(Gerador& g, Sorteio& s) {
    for (auto& f : g.fichas) {
        if (f.restos || f.codlo.rfind("99", 0) == 0) continue;
        // The committed amount plus a fifth of it plus 1,000.00 to 20,000.00, in cents. For
        // example, 1,234,567 + 246,913 + 1,000,000 = 2,481,480.
        int64_t base = f.emaed + f.emaed / 5 + s.entre(10, 200) * 100000;
        // Rounds up to a whole 1,000.00. The 2,481,480 cents above become 2,500,000, that is
        // 25,000.00.
        f.dotac = (base + 99999) / 100000 * 100000;
    }
}

void preparaPasta(const fs::path& p, int ano) {
    // Also creates the year's ARQ folder, the one the .FDB path in geraExemplo points into.
    fs::create_directories(p / ("ARQ" + std::to_string(ano)));
    escreveIni(p, ano);
}

} // namespace

BasesExemplo geraExemplo(const OpcoesExemplo& o) {
    // A trigger that cannot be switched back on is told to the person, or
    // fails the generation when nobody is there.
    const bd::AvisoGatilhos avisoGatilhos = [&o](const std::string& texto) {
        // With no one to tell, the message becomes an Erro.
        if (!o.interacao) throw Erro(texto);
        o.interacao->mensagem(TipoMensagem::Erro, "Erro", texto);
    };
    if (o.pasta.empty()) throw Erro("Informe a pasta onde o exemplo será criado.");
    // The previous and next years used for carried-over dates and contract ends then stay within
    // 1900 to 9999.
    if (o.ano < 1901 || o.ano > 9998) throw Erro("Ano do exemplo inválido: " + std::to_string(o.ano) + ".");
    const Medidas m = medidas(o.tamanho);
    const fs::path raiz = fs::absolute(o.pasta);
    const std::string arq = "ARQ" + std::to_string(o.ano);
    const std::string fdb = "KIMB" + std::to_string(o.ano) + ".FDB";
    BasesExemplo r;
    r.entidade = (raiz / "entidade" / arq / fdb).string();
    r.prefeitura = (raiz / "prefeitura" / arq / fdb).string();
    // Refuses to touch an existing database before any folder or file is created.
    for (const auto& b : {r.entidade, r.prefeitura})
        if (fs::exists(b)) throw Erro("A base de dados " + b + " já existe.");
    preparaPasta(raiz / "entidade", o.ano);
    preparaPasta(raiz / "prefeitura", o.ano);

    // The exporting entity: the Council by default, or the code and name
    // asked for (with a tax number of its own); the autarchy and the city
    // hall of the entity's database take the first codes left (the record
    // of the database's owner points at the exporting entity).
    if (o.entidade < 1) throw Erro("Código de entidade do exemplo inválido: " + std::to_string(o.entidade) + ".");
    const bool entidadePadrao = o.entidade == kCamara && o.nomeEntidade.empty();
    const int camara = o.entidade;
    // Returns the first code after `depois` that is not the exporting entity's own code. For
    // example, with entity 1, the autarchy gets 2 and the city hall gets 3.
    auto livre = [&](int depois) {
        int c = depois + 1;
        while (c == camara) ++c;
        return c;
    };
    const int autarquia = livre(0);
    const int prefeituraNaEntidade = livre(autarquia);
    // One sequence feeds both databases, so the consolidated database's values depend on
    // everything the entity's database drew first. The same seed and options give the same pair of
    // databases.
    Sorteio s(o.semente);
    const std::string nomeCamara = !o.nomeEntidade.empty() ? corta(o.nomeEntidade, 80)
                                   : entidadePadrao         ? std::string("CÂMARA MUNICIPAL DE ") + kMunicipio
                                                            : "ENTIDADE " + std::to_string(camara) + " DE " + kMunicipio;
    const std::string nomeAutarquia = std::string("SERVIÇO AUTÔNOMO DE ÁGUA E ESGOTO DE ") + kMunicipio;
    const std::string nomePrefeitura = std::string("PREFEITURA MUNICIPAL DE ") + kMunicipio;
    uint64_t marca = 0;
    // A small hash of the name, always below 997. For example, "AB" gives (65 × 131 + 66) % 997 =
    // 605.
    for (unsigned char ch : nomeCamara) marca = (marca * 131 + ch) % 997;
    // For a non-default entity, the CNPJ base stays inside a block of a thousand chosen by the
    // entity code, and the name hash picks the place within it.
    const std::string cgcCamara = entidadePadrao ? cnpj(45111222) : cnpj(46000000 + (camara % 1000) * 1000 + static_cast<int64_t>(marca));
    const std::string cgcAutarquia = cnpj(45333444), cgcPrefeitura = cnpj(45555666);
    r.codigoEntidade = camara;
    r.nomeEntidade = nomeCamara;

    // The universe holds 1.5 times the entity's supplier count. For example, Mini draws 45
    // suppliers: the entity takes 0–29 and the consolidated database takes 10–44.
    const int totalUniverso = m.fornecedores + m.fornecedores / 2;
    std::vector<Fornecedor> universo = universoFornecedores(s, totalUniverso);

    auto cria = [&](const std::string& caminho, int tipo, const std::string& nome) {
        bd::OpcoesCriaBase cb;
        cb.tipo = tipo;
        cb.ano = o.ano;
        cb.nome = nome;
        cb.script = o.script;
        cb.escritaForcada = false;
        bd::criaBase(caminho, cb);
    };
    auto entidades = [&](bd::Conexao& c, const std::vector<std::tuple<int, int, std::string, std::string, int>>& lista) {
        for (const auto& [cod, tipo, nome, cgc, codif] : lista) {
            // Creates the TABEMPRESA row only when it is missing; the UPDATE below then fills it
            // in either case.
            Valor existe = c.valor("SELECT COUNT(*) FROM TABEMPRESA WHERE EMPRESA = ?", {cod});
            if (existe.comoInteiro() == 0)
                c.executa("INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, MOSTRA_WEB) VALUES (?, ?, ?, 'N')",
                          {cod, utf8ParaWin1252(nome), tipo});
            c.executa("UPDATE TABEMPRESA SET NOME = ?, TIPO = ?, CGC = ?, CODIF = ?, ENDERECO = ?, BAIRRO = ?, CEP = ?, "
                      "PODER = ?, NEMPG = 1, ORDPGSEQ = 1 WHERE EMPRESA = ?",
                      {utf8ParaWin1252(nome), tipo, cgc, codif, utf8ParaWin1252("PRAÇA DA MATRIZ, " + std::to_string(cod * 10)),
                       utf8ParaWin1252("CENTRO"), "18900-000", tipo == 2 ? "01" : "02", cod});
        }
    };
    auto cliente = [&](bd::Conexao& c, const std::string& nome, const std::string& cgc) {
        // The UPDATE has no WHERE, so every CADCLI row gets this name and tax number.
        c.executa("UPDATE CADCLI SET CLNT1 = ?, ENDERE = ?, CGC = ?, EST = 'SP', TRAVA = NULL, TRAVADIARIO = NULL, "
                  "BLOQBANCO = 'N'",
                  {utf8ParaWin1252(nome), utf8ParaWin1252("PRAÇA DA MATRIZ, 10 - CENTRO"), cgc});
    };

    // ============================================= the entity's database
    if (o.interacao) o.interacao->status("Criando a base da entidade...");
    cria(r.entidade, 2, nomeCamara);
    // Copies of the Council's DESDIS and RECDIS rows, with their column lists. They must be taken
    // before grava empties the tables.
    std::vector<std::vector<Valor>> classifCamara; // Council allocations, for the consolidated database
    std::vector<std::vector<Valor>> classifReceitaCamara;
    std::vector<std::string> colunasDesdis, colunasRecdis;
    {
        Base b;
        Gerador g(b, s, o.ano, m);
        // Numbers accounts, contracts, covenants and laws from fixed codes, so they do not depend
        // on the code the exporting entity was given.
        g.series = {{camara, kCamara}, {autarquia, kAutarquia}, {prefeituraNaEntidade, kPrefeituraNaEntidade}};
        g.referencias(false);
        estruturaMunicipal(g, false);
        std::vector<Fornecedor> lista(universo.begin(), universo.begin() + m.fornecedores);
        if (o.inconsistente) {
            // Tax numbers registered twice with the option that the check looks at.
            Fornecedor a = lista[1];
            a.nome += " (DUPLICADO)";
            a.bloq = nullptr;
            lista.push_back(a);           // not referred to by anything
            Fornecedor b2 = lista[2];
            b2.nome = "SILVA E FILHOS COM. DE MATERIAIS";
            b2.bloq = "S";
            lista.push_back(b2);          // will get a commitment
            Fornecedor c3 = lista[5];
            c3.bloq = nullptr;
            lista.push_back(c3);
            lista.push_back(c3);          // three suppliers under one number
        }
        g.fornecedores(lista);
        const int nForn = static_cast<int>(lista.size());
        // Entities as suppliers.
        int codifCamara = nForn + 1, codifAutarquia = nForn + 2, codifPrefeitura = nForn + 3;
        for (auto [cod, nome, cgc] : {std::tuple{codifCamara, nomeCamara, cgcCamara},
                                      std::tuple{codifAutarquia, nomeAutarquia, cgcAutarquia},
                                      std::tuple{codifPrefeitura, nomePrefeitura, cgcPrefeitura}}) {
            b.t("DESFOR").add({{"CODIF", cod}, {"NOME", w(corta(nome, 50))}, {"INSMF", cgc}, {"UF", "SP"},
                               {"CEPCI", w(kMunicipio)}, {"AUDESP_TIPO", 1}});
        }
        // Only the Council and the autarchy get accounts and contracts; the city hall exists here
        // only as a TABEMPRESA row and a supplier.
        for (int e : {camara, autarquia}) {
            g.contasDe(e);
            g.contratosDe(e, o.tamanho == Tamanho::Mini ? 3 : o.tamanho == Tamanho::Medio ? 20 : 100);
        }
        auto fc = fichasOrcamentarias(g, camara, kUnidadesCamara, kAcoesCamara, m.fichas);
        auto fa = fichasOrcamentarias(g, autarquia, kUnidadesAutarquia, kAcoesAutarquia, m.fichas);
        // Carried-over and retention allocations must exist before movimento, which takes its
        // carried-over and withholding targets from them. Only the Council gets the
        // transfer-revenue allocation.
        for (int e : {camara, autarquia}) {
            g.fichaRestos(e, true);
            g.fichaRestos(e, false);
            g.fichasExtras(e, e == camara);
        }
        g.fichaReceita(camara, "1321.00.11.00", 120'000'00);
        g.fichaReceita(autarquia, "1600.01.11.00", 9'000'000'00);
        g.fichaReceita(autarquia, "1600.01.12.00", 4'500'000'00);
        g.fichaReceita(autarquia, "1321.00.11.00", 300'000'00);
        // receitas.size() - 3 is the second of the four allocations above, the autarchy's
        // 1600.01.11.00, so the deduction points at the allocation of its own code.
        b.t("RECORC_DEDUCOES").add({{"CODRE", "1600.01.11.00"}, {"CODRE_REF", "1600.01.11.00"}, {"VINGRUPO", "110"},
                                    {"VINCODIGO", "000"}, {"VALOR", reais(90'000'00)}, {"FICHA", g.receitas[g.receitas.size() - 3].ficha}});
        // dotacoes has to run after movimento because budgets are built from the committed sums.
        // decretos has to follow dotacoes because each move is limited by the remaining margin.
        for (int e : {camara, autarquia}) g.movimento(e, m.empenhos, m.restos);
        if (o.inconsistente) {
            // The duplicate registered with BLOQ_OPCAO 'S' gets a commitment.
            b.t("DESPES").poe(0, "CODIF", nForn - 2);
        }
        dotacoes(g, s);
        for (int e : {camara, autarquia}) {
            g.decretos(e, o.tamanho == Tamanho::Mini ? 4 : 12 * (o.tamanho == Tamanho::Medio ? 2 : 5));
            g.arrecadacao(e, m.receitasMes);
            g.tesouraria(e);
        }
        g.repasses(prefeituraNaEntidade, camara);
        // fechaSaldos runs after every step that changes a sum, and orcamento after dotacoes. The
        // Council copy below must come after fechaSaldos so that DOTAC and the balances are in the
        // rows.
        g.fechaSaldos();
        g.orcamento();
        // The Council's allocations as the consolidated database registers them.
        {
            auto& dd = b.t("DESDIS");
            colunasDesdis = dd.colunas();
            for (size_t i : fc) classifCamara.push_back(dd.dados()[g.fichas[i].linha]);
            auto& rd = b.t("RECDIS");
            colunasRecdis = rd.colunas();
            for (const auto& rr : g.receitas)
                if (rr.empresa == camara) classifReceitaCamara.push_back(rd.dados()[rr.linha]);
        }
        (void)fa;

        bd::Conexao c(parametros(r.entidade));
        entidades(c, {{camara, 2, nomeCamara, cgcCamara, codifCamara},
                      {autarquia, 3, nomeAutarquia, cgcAutarquia, codifAutarquia},
                      {prefeituraNaEntidade, 1, nomePrefeitura, cgcPrefeitura, codifPrefeitura}});
        cliente(c, nomeCamara, cgcCamara);
        c.executa("UPDATE CADCLI SET EMPRESA = ?", {camara});
        {
            // The triggers stay off only inside this block, while the tables and the daily
            // postings are written. restaura switches them on again before the generators are
            // moved.
            bd::GatilhosDesligados off(c, kGatilhosSaldo, avisoGatilhos);
            Gravador(c, o.interacao).grava(b);
            if (o.interacao) o.interacao->status("Gravando CONDIA_TCE...");
            int64_t seq = 0;
            // Daily postings use at most the first 20 ordinary suppliers.
            std::vector<int> forn(g.codigosFornecedor.begin(), g.codigosFornecedor.begin() + std::min(20, nForn));
            // With the inconsistency option, month 7 of the Council and months 3 and 11 of the
            // autarchy get no routine posting.
            diarios(c, s, o.ano, camara, m.diarios, o.inconsistente ? std::vector<int>{7} : std::vector<int>{}, seq, forn);
            diarios(c, s, o.ano, autarquia, m.diarios, o.inconsistente ? std::vector<int>{3, 11} : std::vector<int>{}, seq, forn);
            off.restaura();
        }
        acertaGeradores(c);
        // The entity's connection is closed before the consolidated database is created.
        c.fecha();
    }

    // ======================================== the consolidated database
    if (o.interacao) o.interacao->status("Criando a base da prefeitura...");
    cria(r.prefeitura, 1, nomePrefeitura);
    {
        Base b;
        Medidas mp = m;
        // The consolidated database has a third of the commitments, half of the carried-over ones
        // and a quarter of the daily postings. Each has a floor: 30, 4 and 120.
        mp.empenhos = std::max(m.empenhos / 3, 30);
        mp.restos = std::max(m.restos / 2, 4);
        mp.diarios = std::max(m.diarios / 4, 120);
        Gerador g(b, s, o.ano, mp);
        g.referencias(true);
        estruturaMunicipal(g, true);
        // Suppliers: from the second third of the entity's list on (so some
        // tax numbers are shared and some are not), numbered anew.
        std::vector<Fornecedor> lista(universo.begin() + m.fornecedores / 3, universo.end());
        g.fornecedores(lista);
        const int nForn = static_cast<int>(lista.size());
        b.t("DESFOR").add({{"CODIF", nForn + 1}, {"NOME", w(corta(nomeCamara, 50))}, {"INSMF", cgcCamara},
                           {"UF", "SP"}, {"AUDESP_TIPO", 1}});
        g.contasDe(kPrefeitura);
        g.contratosDe(kPrefeitura, o.tamanho == Tamanho::Mini ? 3 : 20);
        // Always uses the full allocation count; only the commitment counts are scaled down.
        fichasOrcamentarias(g, kPrefeitura, kUnidadesPrefeitura, kAcoesPrefeitura, m.fichas);
        g.fichaRestos(kPrefeitura, true);
        g.fichaRestos(kPrefeitura, false);
        g.fichasExtras(kPrefeitura, false);
        g.fichaReceita(kPrefeitura, "1112.50.01.00", 6'500'000'00);
        g.fichaReceita(kPrefeitura, "1114.51.11.00", 4'200'000'00);
        g.fichaReceita(kPrefeitura, "1711.51.11.00", 18'000'000'00);
        g.fichaReceita(kPrefeitura, "1721.50.01.00", 12'000'000'00);
        g.fichaReceita(kPrefeitura, "1321.00.11.00", 450'000'00);
        // receitas.size() - 3 is the third of the five allocations above, the 1711.51.11.00 one
        // the deduction names.
        b.t("RECORC_DEDUCOES").add({{"CODRE", "1711.51.11.00"}, {"CODRE_REF", "1711.51.11.00"}, {"VINGRUPO", "110"},
                                    {"VINCODIGO", "000"}, {"VALOR", reais(3'600'000'00)},
                                    {"FICHA", g.receitas[g.receitas.size() - 3].ficha}});
        g.movimento(kPrefeitura, mp.empenhos, mp.restos);
        dotacoes(g, s);
        g.decretos(kPrefeitura, o.tamanho == Tamanho::Mini ? 4 : 24);
        g.arrecadacao(kPrefeitura, m.receitasMes);
        g.tesouraria(kPrefeitura);
        g.fechaSaldos();
        g.orcamento();
        // The Council's allocations registered in the consolidated database:
        // two of every three with the classification and budget of the
        // entity's, the others with another budget (no classification twin).
        {
            auto& dd = b.t("DESDIS");
            for (size_t k = 0; k < classifCamara.size(); ++k) {
                // Each Council row is copied column by column from the saved list. New FICHA and
                // EMPRESA values follow, and the sums that depend on execution are set to zero.
                size_t l = dd.add({});
                for (size_t c = 0; c < colunasDesdis.size(); ++c) dd.poe(l, colunasDesdis[c], classifCamara[k][c]);
                dd.poe(l, "FICHA", g.proxFicha++);
                dd.poe(l, "EMPRESA", kCamaraNaPrefeitura);
                for (const char* z : {"ALTDO", "EMAED", "TOTRESERVA"}) dd.poe(l, z, 0.0);
                // Reads the entity's own budget from the saved row; fechaSaldos wrote DOTAC into
                // every DESDIS row.
                double dot = classifCamara[k][static_cast<size_t>(std::find(colunasDesdis.begin(), colunasDesdis.end(), "DOTAC") -
                                                                  colunasDesdis.begin())].comoDouble();
                // Every third row, k = 2, 5, …, gets 1,000.00 more budget than the entity's row.
                if (k % 3 == 2) dot += 1000.0;
                dd.poe(l, "DOTAC", dot);
                dd.poe(l, "SATUA", dot);
                dd.poe(l, "SALDO_RESERVA", dot);
            }
            auto& rd = b.t("RECDIS");
            for (const auto& linha : classifReceitaCamara) {
                size_t l = rd.add({});
                for (size_t c = 0; c < colunasRecdis.size(); ++c) rd.poe(l, colunasRecdis[c], linha[c]);
                const std::string extra = linha[static_cast<size_t>(std::find(colunasRecdis.begin(), colunasRecdis.end(), "EXTRA") -
                                                                    colunasRecdis.begin())].comoTexto();
                // Budget revenue allocations take new ordinary numbers; extra-budget ones get a
                // number from 7500 to 7899, derived from their row position.
                int numero = extra == "S" ? 0 : g.proxFicha++;
                if (extra == "S") numero = 7500 + static_cast<int>(l % 400);
                rd.poe(l, "FICHA", numero);
                rd.poe(l, "EMPRESA", kCamaraNaPrefeitura);
                rd.poe(l, "FICHA_EXTRA", Valor());
                for (const char* z : {"ALTDO", "TOTLA", "DIFOA"}) rd.poe(l, z, 0.0);
            }
        }

        bd::Conexao c(parametros(r.prefeitura));
        entidades(c, {{kPrefeitura, 1, nomePrefeitura, cgcPrefeitura, 0},
                      {kCamaraNaPrefeitura, 2, nomeCamara, cgcCamara, nForn + 1}});
        // entidades wrote CODIF 0 for the city hall; this sets it to NULL.
        c.executa("UPDATE TABEMPRESA SET CODIF = NULL WHERE EMPRESA = ?", {kPrefeitura});
        cliente(c, nomePrefeitura, cgcPrefeitura);
        {
            bd::GatilhosDesligados off(c, kGatilhosSaldo, avisoGatilhos);
            Gravador(c, o.interacao).grava(b);
            if (o.interacao) o.interacao->status("Gravando CONDIA_TCE...");
            int64_t seq = 0;
            std::vector<int> forn(g.codigosFornecedor.begin(), g.codigosFornecedor.begin() + std::min(20, nForn));
            diarios(c, s, o.ano, kPrefeitura, mp.diarios, {}, seq, forn);
            off.restaura();
        }
        // Runs after the triggers are back on and all keys are in place, so each generator starts
        // past the highest key written by hand.
        acertaGeradores(c);
        c.fecha();
    }

    // Forced Writes back on, as in any working database.
    for (const auto& banco : {r.entidade, r.prefeitura}) {
        bd::ParametrosConexao p = parametros(banco);
        p.escritaForcada = 1;
        bd::Conexao c(p);
        c.fecha();
    }
    if (o.interacao) o.interacao->status("Exemplo criado.");
    return r;
}

} // namespace kimb::exemplo
