// The reference steps: funds, history texts, functional and programme codes,
// sources, cost centres, link codes, suppliers, chart accounts, banks, bank
// accounts, administrative units, natures and revenue codes. Each adds to the
// consolidated database the rows of the file that it lacks, found by the
// table's existence key; reference tables are shared by all entities, so only
// the chart of accounts is keyed on the target entity.
//
// Every step is one unit of work. A file table without rows skips its step:
// no status text, nothing written.
#include "common/Texto.h"
#include "data/Indice.h"
#include "data/RecordSet.h"
#include "exchange/Pacote.h"
#include "incorporation/execucao/Contexto.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/execucao/Traducoes.h"
#include "incorporation/Incorpora.h"
#include "incorporation/Passos.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kimb::incorp {

namespace {

// What a step does beyond the common pattern.
enum class Regra : uint8_t {
    Comum,          // insert the absent rows
    Modalidades,    // DESHISMOD: upper-case names, codes renumbered from the maximum
    Historicos,     // DESHIS: upper-case texts, codes renumbered, modality translated
    PlanoDeContas,  // CONPLA_KIMB: keyed on the target entity's code
    ContaCorrente,  // DESCON: present accounts without opening balance take the file's balances
};

struct Referencia {
    const char* passo;   // the step, as the run names it
    const char* arquivo; // the file's table
    const char* tabela;  // the database table
    // The target rows: statement and index (existence key). When the
    // statement names its columns, only those are written.
    const char* sql;
    const char* indice;
    Regra regra = Regra::Comum;
};

// The table of the reference steps (suppliers have their own routine below).
const Referencia kReferencias[] = {
    {"CADFUNDO", "CADFUNDOXML", "CADFUNDO", "SELECT * FROM CADFUNDO", "CGC"},
    {"DESHISMOD", "DESHISMOD", "DESHISMOD", "SELECT MODAL, UPPER(NOME) AS NOME FROM DESHISMOD", "NOME", Regra::Modalidades},
    {"DESHIS", "DESHIS", "DESHIS", "SELECT HISTO, UPPER(PRODU) AS PRODU, MUSO, MODAL FROM DESHIS", "PRODU", Regra::Historicos},
    {"TABFUNCAO", "TABFUNCAO", "TABFUNCAO", "SELECT FUNCAO, NOME FROM TABFUNCAO", "FUNCAO"},
    {"TABSUBFUNCAO", "TABSUBFUNCAO", "TABSUBFUNCAO", "SELECT SUBFUNCAO, NOME FROM TABSUBFUNCAO", "SUBFUNCAO"},
    {"FONIDUSO", "FONINDUSO", "FONINDUSO", "SELECT FONINDUSO, DESCRICAO FROM FONINDUSO", "FONINDUSO"},
    {"FONGRUPO", "FONGRUPO", "FONGRUPO", "SELECT FONGRUPO, FONGRUPODESC, FONTIPO FROM FONGRUPO", "FONGRUPO"},
    {"FONCODIGO", "FONCODIGO", "FONCODIGO",
     "SELECT FONCODIGO, FONCODIGODESC, TIPO, FONCODIGOTCE, VINCULADO FROM FONCODIGO", "FONCODIGO"},
    {"EVENTOGRUPO", "EVENTOGRUPO", "EVENTOGRUPO", "SELECT EVGRUPO, EVGRUPONOME FROM EVENTOGRUPO", "EVGRUPO"},
    {"EVCODIGO", "EVCODIGO", "EVCODIGO", "SELECT EVGRUPO, EVCODIGO, EVNOME, CATEC FROM EVCODIGO", "EVGRUPO; EVCODIGO"},
    {"VINGRUPO", "VINGRUPO", "VINGRUPO", "SELECT VINGRUPO, VINGRUPONOME FROM VINGRUPO", "VINGRUPO"},
    {"VINCODIGO", "VINCODIGO", "VINCODIGO", "SELECT * FROM VINCODIGO", "VINGRUPO;VINCODIGO"},
    {"DESFOR_ATIV", "DESFOR_ATIV", "DESFOR_ATIV", "SELECT * FROM DESFOR_ATIV", "CODATIV"},
    {"CONPLA_KIMB", "CONPLA_KIMB", "CONPLA_KIMB", "SELECT * FROM CONPLA_KIMB", "EMPRESA;BALCO", Regra::PlanoDeContas},
    {"BANCOS", "BANCOS", "BANCOS", "SELECT BANCO, SIGLA, NOME, DTINIC, CONVENIO FROM BANCOS", "BANCO"},
    {"AGENCIA", "AGENCIA", "AGENCIA",
     "SELECT AGENCIA, DVAGENCIA, NOMEAGENCIA, ENDERECO, BAIRRO, CEP, CIDADE, FONE, BANCO, UF, CODCIDADE FROM AGENCIA",
     "AGENCIA"},
    {"DESCON", "DESCON", "DESCON", "SELECT * FROM DESCON", "CONTA", Regra::ContaCorrente},
    {"TABPODER", "TABPODER", "TABPODER", "SELECT PODER, NOME, CODTCE FROM TABPODER", "PODER"},
    {"TABORGAO", "TABORGAO", "TABORGAO", "SELECT PODER, ORGAO, NOME, CODAUDESP, CODTCE FROM TABORGAO", "PODER;ORGAO"},
    {"TABUNIDADE", "TABUNIDADE", "TABUNIDADE",
     "SELECT PODER, ORGAO, UNIDADE, NOME, CODLO, CODAUDESP, DT_INSERIR, DT_ALTERAR, LEI_NUMERO, DT_LEI, CODTCE FROM "
     "TABUNIDADE",
     "PODER;ORGAO;UNIDADE"},
    {"TABPROJATIV", "TABPROJATIV", "TABPROJATIV", "SELECT * FROM TABPROJATIV", "PROJATIV"},
    {"TABPROGRAMA", "TABPROGRAMA", "TABPROGRAMA", "SELECT * FROM TABPROGRAMA", "PROGRAMA"},
    // A code present in the consolidated database only with another VALIDO
    // is absent here: its insert is attempted and the refusal reported.
    {"TABCATEGORIA", "TABCATEGORIA", "TABCATEGORIA", "SELECT CATEGORIA, NOME, VALIDO FROM TABCATEGORIA WHERE VALIDO = 'S' ",
     "CATEGORIA"},
    {"TABGRUPO", "TABGRUPO", "TABGRUPO", "SELECT GRUPO, NOME, VALIDO FROM TABGRUPO WHERE VALIDO = 'S' ", "GRUPO"},
    {"TABMODALIDADE", "TABMODALIDADE", "TABMODALIDADE",
     "SELECT MODALIDADE, NOME, VALIDO FROM TABMODALIDADE WHERE VALIDO = 'S' ", "MODALIDADE"},
    {"TABELEMENTO", "TABELEMENTO", "TABELEMENTO", "SELECT ELEMENTO, NOME, VALIDO FROM TABELEMENTO WHERE VALIDO = 'S' ",
     "ELEMENTO"},
    {"TABCATEC", "TABCATEC", "TABCATEC", "SELECT * FROM TABCATEC WHERE VALIDO = 'S' ",
     "CATEGORIA;GRUPO;MODALIDADE;ELEMENTO;DESDOBRO"},
    {"RECTAB", "RECTAB", "RECTAB", "SELECT * FROM RECTAB WHERE VALIDO = 'S' ", "CODRE"},
};

const Referencia& referencia(std::string_view passo) {
    for (const Referencia& r : kReferencias)
        if (passo == r.passo) return r;
    throw Erro("Etapa de referência desconhecida: " + std::string(passo));
}

const char* rotuloDe(std::string_view passo) {
    for (const PassoIncorporacao& p : passosIncorporacao())
        if (passo == p.nome) return p.rotulo;
    return "";
}

// Rows of a file table in file order.
Linhas linhasDoArquivo(const RecordSet& rs) {
    Linhas r;
    r.reserve(rs.linhas());
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
        const EstadoLinha e = rs.estado(i);
        if (e != EstadoLinha::Excluida && e != EstadoLinha::Descartada) r.push_back(i);
    }
    return r;
}

// A text of the file in capitals as the database's UPPER() writes it; null stays null.
Valor maiusculas(const Valor& v) { return v.nulo() ? v : Valor(maiusculasWin1252(v.comoTexto())); }

// The columns a statement that names its columns writes; empty (every
// column of the table) for "SELECT *".
std::vector<std::string> colunasEscritas(const Referencia& r, const RecordSet& alvo) {
    if (std::string_view(r.sql).find("SELECT *") == 0) return {};
    std::vector<std::string> c;
    for (const Campo& f : alvo.campos()) c.push_back(f.nome);
    return c;
}

// The last row `copia` appended to the target set: a key kept in capitals
// there, so that a later row of the file equal but for case finds it.
void chaveEmMaiusculas(RecordSet& alvo, int campo) {
    const size_t n = alvo.linhasArmazenadas() - 1;
    alvo.define(n, campo, maiusculas(alvo.valor(n, campo)));
}

// DESHIS: the consolidated modality of a file history's modality code, by
// the file modality's name in capitals (0 when there is none).
class TradutorModalidade {
public:
    TradutorModalidade(Etapa& e, const RecordSet& modalidadesArquivo) {
        const int cm = modalidadesArquivo.campo("MODAL"), cn = modalidadesArquivo.campo("NOME");
        for (size_t i : linhasDoArquivo(modalidadesArquivo)) {
            const Valor m = modalidadesArquivo.valor(i, cm);
            if (m.nulo()) continue;
            nomeDoCodigo_.try_emplace(m.comoInteiro(), maiusculasWin1252(modalidadesArquivo.valor(i, cn).comoTexto()));
        }
        RecordSet base("DESHISMOD");
        e.carrega(base, "SELECT MODAL, UPPER(NOME) AS NOME FROM DESHISMOD");
        const int bm = base.campo("MODAL"), bn = base.campo("NOME");
        for (size_t i = 0; i < base.linhasArmazenadas(); ++i) {
            const Valor n = base.valor(i, bn);
            if (!n.nulo()) codigoDoNome_.try_emplace(maiusculasWin1252(n.comoTexto()), base.valor(i, bm).comoInteiro());
        }
    }
    int64_t traduz(const Valor& codigoArquivo) const {
        if (codigoArquivo.nulo() || aparar(codigoArquivo.comoTexto()).empty()) return 0;
        auto n = nomeDoCodigo_.find(codigoArquivo.comoInteiro());
        const std::string nome = n == nomeDoCodigo_.end() ? std::string() : n->second;
        auto c = codigoDoNome_.find(nome);
        return c == codigoDoNome_.end() ? 0 : c->second;
    }

private:
    std::unordered_map<int64_t, std::string> nomeDoCodigo_;
    std::unordered_map<std::string, int64_t> codigoDoNome_;
};

void passoReferencia(Incorporacao& inc, std::string_view passo) {
    const Referencia& r = referencia(passo);
    const RecordSet& arq = inc.pacote().tabela(r.arquivo);
    if (arq.vazio()) return;
    ContextoIncorporacao& ctx = inc.ctx;
    Etapa e(inc, r.passo);
    e.status(rotuloDe(r.passo));

    RecordSet alvo(r.tabela);
    e.carrega(alvo, r.sql, {}, r.indice);
    const std::vector<std::string> colunas = colunasEscritas(r, alvo);
    std::vector<std::string> chave;
    for (int c : camposDaLista(alvo, r.indice)) chave.push_back(alvo.campos()[static_cast<size_t>(c)].nome);
    std::vector<int> chaveArquivo;
    for (const auto& c : chave) chaveArquivo.push_back(arq.campo(c));

    std::unique_ptr<TradutorModalidade> modalidades;
    if (r.regra == Regra::Modalidades)
        ctx.MODAL = e.valor("select max(MODAL) as Codigo from DESHISMOD").comoInteiro();
    if (r.regra == Regra::Historicos) {
        ctx.HISTO = e.valor("select max(HISTO) as Codigo from DESHIS").comoInteiro();
        modalidades = std::make_unique<TradutorModalidade>(e, inc.pacote().tabela("DESHISMOD"));
    }
    const bool emMaiusculas = r.regra == Regra::Modalidades || r.regra == Regra::Historicos;
    const int campoChave0 = alvo.campo(chave[0]);

    std::vector<Valor> valores(chave.size());
    for (size_t i : linhasDoArquivo(arq)) {
        for (size_t k = 0; k < chave.size(); ++k) valores[k] = arq.valor(i, chaveArquivo[k]);
        if (emMaiusculas) valores[0] = maiusculas(valores[0]);
        if (r.regra == Regra::PlanoDeContas) valores[0] = Valor(ctx.EMPRESA);

        if (alvo.procuraChave(valores)) {
            if (r.regra == Regra::ContaCorrente) {
                // An account of the consolidated database without opening
                // balance takes the file's opening and bank balances.
                // Only the target entity's own account: an account of that
                // number of another entity is not the source's to change.
                const Valor saldo = alvo.valor("SALDOINICIAL");
                if (alvo.valor("EMPRESA").comoTexto() == ctx.EMPRESA && saldo.comoDecimal().sinal() == 0) { // NULL too
                    const Valor inicial = arq.valor(i, arq.campo("SALDOINICIAL"));
                    const Valor banco = arq.valor(i, arq.campo("SALDOBANCO"));
                    if (e.executaLinha("UPDATE DESCON SET SALDOINICIAL = ?, SALDOBANCO = ? WHERE CONTA = ?",
                                       {inicial, banco, alvo.valor("CONTA")})) {
                        alvo.defineValor("SALDOINICIAL", inicial);
                        alvo.defineValor("SALDOBANCO", banco);
                    }
                }
            }
            continue;
        }
        if (r.regra == Regra::Modalidades) ++ctx.MODAL;
        if (r.regra == Regra::Historicos) {
            ++ctx.HISTO;
            ctx.MODAL = modalidades->traduz(arq.valor(i, arq.campo("MODAL")));
        }
        if (e.copia(arq, i, r.arquivo, r.tabela, &alvo, colunas) && emMaiusculas) chaveEmMaiusculas(alvo, campoChave0);
    }
    e.commit();
}

// --- suppliers ----------------------------------------------------------------

// The two groups of suppliers (court-of-accounts types 1 and 2, and the
// others, those without a type included), walked in that order.
bool grupo1(const Valor& t) { return !t.nulo() && (t.comoInteiro() == 1 || t.comoInteiro() == 2); }
bool grupo2(const Valor& t) { return !grupo1(t); }
bool (*const kGrupos[])(const Valor&) = {grupo1, grupo2};

} // namespace

// Suppliers: a file supplier found among the consolidated suppliers of its
// group (IdentidadeFornecedores: by tax number and name, tax number, name,
// court-of-accounts number) records the file's code in CODIF_UG; one not
// found is inserted with the next code above the maximum. The suppliers as
// the step starts are searched (each file supplier not found has its own).
// Looking only within the group keeps a second run from inserting again the
// twin of a supplier of the other group. The movement steps translate the
// file's codes by the same search (Fornecedores), never by CODIF_UG, which
// the next file overwrites. The whole step is one unit of work.
void DESFOR(Incorporacao& inc) {
    const RecordSet& arq = inc.pacote().tabela("DESFOR");
    if (arq.vazio()) return;
    ContextoIncorporacao& ctx = inc.ctx;
    Etapa e(inc, "DESFOR");
    e.status(rotuloDe("DESFOR"));
    ctx.CODIF = 0;
    ctx.CODIF_UG = 0;
    const Linhas linhas = linhasDoArquivo(arq);
    e.iniciaProgresso(linhas.size());
    const int cTipo = arq.campo("AUDESP_TIPO"), cCodif = arq.campo("CODIF");

    IdentidadeFornecedores pesquisa;
    pesquisa.carrega(e);
    bool primeira = true;
    for (auto doGrupo : kGrupos) {
        if (!primeira) {
            ctx.CODIF = 0;
            ctx.CODIF_UG = 0;
            Desconecta_Conecta(inc.dm());
        }
        primeira = false;
        ctx.CODIF = e.valor("select CAST(max(codif) AS INTEGER) as Codigo from DESFOR").comoInteiro();
        for (size_t i : linhas) {
            if (!doGrupo(arq.valor(i, cTipo))) continue;
            const int64_t k = pesquisa.procura(arq, i, ctx.EMPRESA_UG);
            const Valor codigoArquivo = arq.valor(i, cCodif);
            if (k != 0) {
                e.executaLinha("UPDATE DESFOR SET CODIF_UG = ? WHERE CODIF = ?", {codigoArquivo, Valor(k)});
            } else {
                ++ctx.CODIF;
                ctx.CODIF_UG = codigoArquivo.comoInteiro();
                e.copia(arq, i, "DESFOR", "DESFOR");
            }
            e.avanca();
        }
    }
    e.terminaProgresso();
    e.statusFim();
    e.commit();
}

void CADFUNDO(Incorporacao& inc) { passoReferencia(inc, "CADFUNDO"); }
void DESHISMOD(Incorporacao& inc) { passoReferencia(inc, "DESHISMOD"); }
void DESHIS(Incorporacao& inc) { passoReferencia(inc, "DESHIS"); }
void TABFUNCAO(Incorporacao& inc) { passoReferencia(inc, "TABFUNCAO"); }
void TABSUBFUNCAO(Incorporacao& inc) { passoReferencia(inc, "TABSUBFUNCAO"); }
void FONIDUSO(Incorporacao& inc) { passoReferencia(inc, "FONIDUSO"); }
void FONGRUPO(Incorporacao& inc) { passoReferencia(inc, "FONGRUPO"); }
void FONCODIGO(Incorporacao& inc) { passoReferencia(inc, "FONCODIGO"); }
void EVENTOGRUPO(Incorporacao& inc) { passoReferencia(inc, "EVENTOGRUPO"); }
void EVCODIGO(Incorporacao& inc) { passoReferencia(inc, "EVCODIGO"); }
void VINGRUPO(Incorporacao& inc) { passoReferencia(inc, "VINGRUPO"); }
void VINCODIGO(Incorporacao& inc) { passoReferencia(inc, "VINCODIGO"); }
void DESFOR_ATIV(Incorporacao& inc) { passoReferencia(inc, "DESFOR_ATIV"); }
void CONPLA_KIMB(Incorporacao& inc) { passoReferencia(inc, "CONPLA_KIMB"); }
void BANCOS(Incorporacao& inc) { passoReferencia(inc, "BANCOS"); }
void AGENCIA(Incorporacao& inc) { passoReferencia(inc, "AGENCIA"); }
void DESCON(Incorporacao& inc) { passoReferencia(inc, "DESCON"); }
void TABPODER(Incorporacao& inc) { passoReferencia(inc, "TABPODER"); }
void TABORGAO(Incorporacao& inc) { passoReferencia(inc, "TABORGAO"); }
void TABUNIDADE(Incorporacao& inc) { passoReferencia(inc, "TABUNIDADE"); }
void TABPROJATIV(Incorporacao& inc) { passoReferencia(inc, "TABPROJATIV"); }
void TABPROGRAMA(Incorporacao& inc) { passoReferencia(inc, "TABPROGRAMA"); }
void TABCATEGORIA(Incorporacao& inc) { passoReferencia(inc, "TABCATEGORIA"); }
void TABGRUPO(Incorporacao& inc) { passoReferencia(inc, "TABGRUPO"); }
void TABMODALIDADE(Incorporacao& inc) { passoReferencia(inc, "TABMODALIDADE"); }
void TABELEMENTO(Incorporacao& inc) { passoReferencia(inc, "TABELEMENTO"); }
void TABCATEC(Incorporacao& inc) { passoReferencia(inc, "TABCATEC"); }
void RECTAB(Incorporacao& inc) { passoReferencia(inc, "RECTAB"); }

} // namespace kimb::incorp
