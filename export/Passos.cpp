/*
 * Holds the export's steps as one fixed table and derives, for any step, a statement that counts
 * the rows the step would copy. passos() hands out the table in running order. sqlContagem cuts a
 * step's statement at its ORDER BY using posicaoOrderBy, and finds where the select list ends
 * using posicaoFrom. Both scanners skip text between apostrophes, so quoted words such as
 * 'INCORPORAÇÃO' are never taken for keywords. Every "?" of these statements lies in a WHERE
 * clause, after the first top-level FROM and before the ORDER BY. The counting statement therefore
 * keeps all of them in the same order and binds the step's own parametros unchanged.
 */
#include "export/Passos.h"

#include <cctype>
#include <string_view>

namespace kimb::exporta {

namespace {

// Every statement as the database has always been asked, with the month and
// the year passed as parameters.
const std::vector<Passo> kPassos = {
    {1, "Copiando dados... (Entidade)", "TABEMPRESA", "cdsTabEmpresaXML",
     "SELECT * FROM TABEMPRESA WHERE TIPO <> 1 ORDER BY EMPRESA",
     {}},
    {2, "Copiando dados... (Fundo)", "CADFUNDOXML", "cdsCadFundoXML",
     "SELECT * FROM CADFUNDO ORDER BY FUNDO",
     {}},
    {3, "Copiando dados... (Cadastro de Modalidade de Histórico)", "DESHISMOD", "cdsDesHisModXML",
     "SELECT MODAL, COALESCE(NOME, 'INCORPORAÇÃO') AS NOME FROM DESHISMOD ORDER BY MODAL",
     {}},
    {4, "Copiando dados... (Cadastro de Histórico)", "DESHIS", "cdsDesHisXML",
     "SELECT HISTO, COALESCE(PRODU, 'INCORPORAÇÃO') AS PRODU, MUSO, MODAL FROM DESHIS ORDER BY HISTO",
     {}},
    {5, "Copiando dados... (Função)", "TABFUNCAO", "cdsTabFuncaoXML",
     "SELECT FUNCAO, NOME FROM TABFUNCAO ORDER BY FUNCAO",
     {}},
    {6, "Copiando dados... (SubFunção)", "TABSUBFUNCAO", "cdsTabSubFuncaoXML",
     "SELECT SUBFUNCAO, NOME FROM TABSUBFUNCAO ORDER BY SUBFUNCAO",
     {}},
    {7, "Copiando dados... (Fonte Iduso)", "FONINDUSO", "cdsFonIndusoXML",
     "SELECT FONINDUSO, DESCRICAO FROM FONINDUSO ORDER BY FONINDUSO",
     {}},
    {8, "Copiando dados... (Fonte Grupo)", "FONGRUPO", "cdsFonGrupoXML",
     "SELECT FONGRUPO, FONGRUPODESC, FONTIPO FROM FONGRUPO ORDER BY FONGRUPO",
     {}},
    {9, "Copiando dados... (Fonte Código)", "FONCODIGO", "cdsFonCodigoXML",
     "SELECT FONCODIGO, FONCODIGODESC, TIPO, FONCODIGOTCE, VINCULADO FROM FONCODIGO ORDER BY FONCODIGO",
     {}},
    {10, "Copiando dados... (Centro de Custo Grupo)", "EVENTOGRUPO", "cdsEventoGrupoXML",
     "SELECT EVGRUPO, EVGRUPONOME FROM EVENTOGRUPO ORDER BY EVGRUPO",
     {}},
    {11, "Copiando dados... (Centro de Custo Código)", "EVCODIGO", "cdsEvCodigoXML",
     "SELECT EVGRUPO, EVCODIGO, EVNOME, CATEC FROM EVCODIGO ORDER BY EVGRUPO, EVCODIGO",
     {}},
    {12, "Copiando dados... (Código de Aplicação Grupo)", "VINGRUPO", "cdsVinGrupoXML",
     "SELECT VINGRUPO, VINGRUPONOME FROM VINGRUPO ORDER BY VINGRUPO",
     {}},
    {13, "Copiando dados... (Código de Aplicação Código)", "VINCODIGO", "cdsVinCodigoXML",
     "SELECT * FROM VINCODIGO ORDER BY VINGRUPO, VINCODIGO",
     {}},
    {14, "Copiando dados... (Atividade do Fornecedor)", "DESFOR_ATIV", "cdsDesfor_AtivXML",
     "SELECT * FROM DESFOR_ATIV ORDER BY CODATIV",
     {}},
    {15, "Copiando dados... (Fornecedores)", "DESFOR", "cdsDesforXML",
     "SELECT * FROM DESFOR ORDER BY CODIF",
     {}},
    {16, "Copiando dados... (Contratos)", "CONTRATOS", "cdsContratosXML",
     "SELECT * FROM CONTRATOS WHERE EXTRACT(MONTH FROM DTASSI) <= ? ORDER BY DTASSI, CODIGO",
     {Parametro::Mes}},
    {17, "Copiando dados... (Convênios)", "CADCONV", "cdsCadConvXML",
     "SELECT * FROM CADCONV WHERE EXTRACT(MONTH FROM DATA) <= ? ORDER BY DATA, CONVENIO",
     {Parametro::Mes}},
    {18, "Copiando dados... (Plano de Contas KIMB)", "CONPLA_KIMB", "cdsConpla_KimbXML",
     "SELECT * FROM CONPLA_KIMB ORDER BY EMPRESA, BALCO",
     {}},
    {19, "Copiando dados... (Conta Corrente)", "DESCON", "cdsDesconXML",
     "SELECT * FROM DESCON ORDER BY CONTA",
     {}},
    {20, "Copiando dados... (Bancos)", "BANCOS", "cdsBancosXML",
     "SELECT BANCO, SIGLA, NOME, DTINIC, CONVENIO FROM BANCOS ORDER BY BANCO",
     {}},
    {21, "Copiando dados... (Agência)", "AGENCIA", "cdsAgenciaXML",
     "SELECT AGENCIA, DVAGENCIA, NOMEAGENCIA, ENDERECO, BAIRRO, CEP, CIDADE, FONE, BANCO, UF, CODCIDADE FROM AGENCIA ORDER BY AGENCIA",
     {}},
    {22, "Copiando dados... (Poder)", "TABPODER", "cdsTabPoderXML",
     "SELECT PODER, NOME, CODTCE FROM TABPODER ORDER BY PODER",
     {}},
    {23, "Copiando dados... (Órgão)", "TABORGAO", "cdsTabOrgaoXML",
     "SELECT PODER, ORGAO, NOME, CODAUDESP, CODTCE FROM TABORGAO ORDER BY PODER, ORGAO",
     {}},
    {24, "Copiando dados... (Unidade)", "TABUNIDADE", "cdsTabUnidadeXML",
     "SELECT PODER, ORGAO, UNIDADE, NOME, CODLO, CODAUDESP, DT_INSERIR, DT_ALTERAR, LEI_NUMERO, DT_LEI, CODTCE FROM TABUNIDADE ORDER BY PODER, ORGAO, UNIDADE",
     {}},
    {25, "Copiando dados... (Projeto/Atividade)", "TABPROJATIV", "cdsTabPojAtivXML",
     "SELECT * FROM TABPROJATIV ORDER BY PROJATIV",
     {}},
    {26, "Copiando dados... (Programa)", "TABPROGRAMA", "cdsTabProgramaXML",
     "SELECT * FROM TABPROGRAMA ORDER BY PROGRAMA",
     {}},
    {27, "Copiando dados... (Categoria)", "TABCATEGORIA", "cdsTabCategoriaXML",
     "SELECT CATEGORIA, NOME, VALIDO FROM TABCATEGORIA WHERE VALIDO = 'S'  ORDER BY CATEGORIA",
     {}},
    {28, "Copiando dados... (Grupo)", "TABGRUPO", "cdsTabGrupoXML",
     "SELECT GRUPO, NOME, VALIDO FROM TABGRUPO WHERE VALIDO = 'S'  ORDER BY GRUPO",
     {}},
    {29, "Copiando dados... (Modalidade)", "TABMODALIDADE", "cdsTabModalidadeXML",
     "SELECT MODALIDADE, NOME, VALIDO FROM TABMODALIDADE WHERE VALIDO = 'S'  ORDER BY MODALIDADE",
     {}},
    {30, "Copiando dados... (Elemento)", "TABELEMENTO", "cdsTabElementoXML",
     "SELECT ELEMENTO, NOME, VALIDO FROM TABELEMENTO WHERE VALIDO = 'S'  ORDER BY ELEMENTO",
     {}},
    {31, "Copiando dados... (Natureza da Despesa)", "TABCATEC", "cdsTabCatecXML",
     "SELECT * FROM TABCATEC WHERE VALIDO = 'S'  ORDER BY CATEGORIA, GRUPO, MODALIDADE, ELEMENTO, DESDOBRO",
     {}},
    {32, "Copiando dados... (Códigos da Receita)", "RECTAB", "cdsRectabXML",
     "SELECT * FROM RECTAB WHERE VALIDO = 'S'  ORDER BY CODRE",
     {}},
    {33, "Copiando dados... (Fichas de Despesas do Orçamento)", "DESORC", "cdsDesorcXML",
     "SELECT * FROM DESORC ORDER BY FICHA",
     {}},
    {34, "Copiando dados... (Fichas de Receitas do Orçamento)", "RECORC", "cdsRecOrcXML",
     "SELECT * FROM RECORC ORDER BY FICHA",
     {}},
    {35, "Copiando dados... (Fichas de Receitas do Orçamento)", "RECORC_DEDUCOES", "cdsRecOrc_DeducoesXML",
     "SELECT A.* FROM RECORC_DEDUCOES A INNER JOIN RECORC B ON B.FICHA = A.FICHA  ORDER BY A.CODRE",
     {}},
    {36, "Copiando dados... (Fichas de Despesas da Execução)", "DESDIS", "cdsDesdisXML",
     "SELECT DISTINCT A.*, B.NOME FROM DESDIS A INNER JOIN TABUNIDADE B ON B.CODLO = A.CODLO ORDER BY A.FICHA",
     {}},
    {37, "Copiando dados... (Fichas de Receitas da Execução)", "RECDIS", "cdsRecDisXML",
     "SELECT DISTINCT A.*, B.NOMRE FROM RECDIS A INNER JOIN RECTAB B ON B.CODRE = A.CODRE WHERE (TOTOR<>0.00 OR ALTDO<>0.00 OR TOTLA<>0.00) ORDER BY A.FICHA",
     {}},
    {38, "Copiando dados... (Decretos)", "CADDECRETO", "cdsCadDecretoXML",
     "SELECT DECRETO, HISTORICO, DTLAN, LEI, DTLEI, VALOR, HISTO, PROJETO, DATAPUB, NUMPUB, HIST FROM CADDECRETO WHERE EXTRACT(MONTH FROM DTLAN) <= ? ORDER BY DTLAN, DECRETO",
     {Parametro::Mes}},
    {39, "Copiando dados... (Fichas dos Decretos)", "DESALD", "cdsDesaldXML",
     "SELECT NLANC, FICHA, DECRETO, IE, VALOR, DTLAN, DESALD_INCORPA, EXCECAO, EXCECAO_JUST, TIPOANULA, TIPO_MS, TIPO_RECURSO FROM DESALD WHERE EXTRACT(MONTH FROM DTLAN) <= ? ORDER BY DTLAN, NLANC",
     {Parametro::Mes}},
    {40, "Copiando dados... (Lançamentos de Receita)", "RECEIT", "cdsReceitXML",
     "SELECT A.*, B.EMPRESA FROM RECEIT A INNER JOIN RECDIS B ON B.FICHA = A.FICHA WHERE EXTRACT(MONTH FROM A.DTLAN) <= ? ORDER BY A.DTLAN, A.FICHA",
     {Parametro::Mes}},
    {41, "Copiando dados... (Lançamentos de Alterações de Receita)", "RECALP", "cdsRecAlpXML",
     "SELECT A.* FROM RECALP A INNER JOIN RECDIS B ON B.FICHA = A.FICHA WHERE EXTRACT(MONTH FROM A.DTLAN) <= ? ORDER BY A.DTLAN, A.NLANC",
     {Parametro::Mes}},
    {42, "Copiando dados... (Reservas)", "RESERVA", "cdsReservaXML",
     "SELECT A.*, B.EMPRESA FROM RESERVA A INNER JOIN DESDIS B ON B.FICHA = A.FICHA WHERE EXTRACT(MONTH FROM DATA) <= ? ORDER BY A.DATA, A.RESERVA",
     {Parametro::Mes}},
    {43, "Copiando dados... (Empenhos)", "DESPES", "cdsDespesXML",
     "SELECT A.*, B.EMPRESA, B.BALCO, B.RPROC AS PROCESSADO, C.CODLO, C.NOME AS NOMECODLO FROM DESPES A INNER JOIN DESDIS B ON B.FICHA = A.FICHA INNER JOIN TABUNIDADE C ON C.CODLO = B.CODLO WHERE  ((EXTRACT(MONTH FROM A.DATAE) <= ? AND EXTRACT(YEAR FROM A.DATAE) = ?)        OR ( EXTRACT(YEAR FROM A.DATAE) < ?)) ORDER BY A.DATAE, A.PKEMP",
     {Parametro::Mes, Parametro::Ano, Parametro::Ano}},
    {44, "Copiando dados... (Itens dos Empenhos)", "DESPESITEM", "cdsDespesItemXML",
     "SELECT C.*, B.EMPRESA FROM DESPESITEM C INNER JOIN DESPES A ON A.pkemp = C.pkemp INNER JOIN DESDIS B ON B.FICHA = A.FICHA WHERE ((EXTRACT(MONTH FROM A.DATAE) <= ? AND EXTRACT(YEAR FROM A.DATAE) = ?)        OR (EXTRACT(YEAR FROM A.DATAE) < ?)) ORDER BY A.DATAE, C.PKEMP, C.ITEM",
     {Parametro::Mes, Parametro::Ano, Parametro::Ano}},
    {45, "Copiando dados... (Prestação de Contas de Adiantamento)", "DESPESAD", "cdsDespesADXML",
     "SELECT C.*, B.EMPRESA FROM DESPESAD C INNER JOIN DESPES A ON A.pkemp = C.pkemp INNER JOIN DESDIS B ON B.FICHA = A.FICHA WHERE EXTRACT(MONTH FROM C.DTPRESTACAO) <= ? ORDER BY C.DTPRESTACAO, C.PKEMP, C.NUMSUB",
     {Parametro::Mes}},
    {46, "Copiando dados... (Prestação de Contas de Adiantamento)", "DESPESADDOC", "cdsDespesADDocXML",
     "SELECT C.*, B.EMPRESA FROM DESPESADDOC C INNER JOIN DESPES A ON A.pkemp = C.pkemp INNER JOIN DESDIS B ON B.FICHA = A.FICHA WHERE EXTRACT(MONTH FROM C.DATA) <= ? ORDER BY C.DATA, C.PKEMP, C.NUMSUB, C.ITEM",
     {Parametro::Mes}},
    {47, "Copiando dados... (Prestação de Contas de Adiantamento)", "DESPESADDOC_TEMP", "cdsDespesADDoc_TempXML",
     "SELECT C.*, B.EMPRESA FROM DESPESADDOC_TEMP C INNER JOIN DESPES A ON A.pkemp = C.pkemp INNER JOIN DESDIS B ON B.FICHA = A.FICHA WHERE EXTRACT(MONTH FROM C.DATA) <= ? ORDER BY C.DATA, C.PKEMP, C.NUMSUB",
     {Parametro::Mes}},
    {48, "Copiando dados... (Liquidações)", "VIEWLIQ", "cdsViewLiqXML",
     "SELECT C.*, B.FICHA, B.EMPRESA FROM VIEWLIQ C INNER JOIN DESPES A ON A.pkemp = C.pkemp INNER JOIN DESDIS B ON B.FICHA = A.FICHA WHERE ((EXTRACT(MONTH FROM C.DATAE) <= ? AND EXTRACT(YEAR FROM C.DATAE) = ?)        OR ( EXTRACT(YEAR FROM C.DATAE) < ?)) ORDER BY C.DATAE, C.PKEMP, C.NUMSUB",
     {Parametro::Mes, Parametro::Ano, Parametro::Ano}},
    {49, "Copiando dados... (Itens das Liquidações)", "VIEWLIQ_ITEM", "cdsViewLiqItemXML",
     "SELECT D.*, C.EMPRESA FROM VIEWLIQ_ITEM D INNER JOIN VIEWLIQ A ON A.pkemp = D.pkemp AND A.NUMSUB = D.NUMLIQ INNER JOIN DESPES B ON B.pkemp = D.pkemp INNER JOIN DESDIS C ON C.FICHA = B.FICHA WHERE ((EXTRACT(MONTH FROM A.DATAE) <= ? AND EXTRACT(YEAR FROM A.DATAE) = ?)        OR ( EXTRACT(YEAR FROM A.DATAE) < ?)) ORDER BY A.DATAE, D.PKEMP, D.NUMLIQ, D.ITEM",
     {Parametro::Mes, Parametro::Ano, Parametro::Ano}},
    {50, "Copiando dados... (Parcelas)", "DESSUB", "cdsDessubXML",
     "SELECT C.*, B.FICHA, B.EMPRESA FROM DESSUB C INNER JOIN DESPES A ON A.pkemp = C.pkemp INNER JOIN DESDIS B ON B.FICHA = A.FICHA WHERE ((EXTRACT(MONTH FROM C.DATAE) <= ? AND EXTRACT(YEAR FROM C.DATAE) = ?)        OR ( EXTRACT(YEAR FROM C.DATAE) < ?)) ORDER BY C.DATAE, C.PKEMP, C.NUMLIQ, C.NUMSUB",
     {Parametro::Mes, Parametro::Ano, Parametro::Ano}},
    {51, "Copiando dados... (Ordens de Pagamentos)", "ORDPAG", "cdsOrdPagXML",
     "SELECT * FROM ORDPAG WHERE EXTRACT(MONTH FROM DATAE) <= ? ORDER BY DTPAG, ORDPG",
     {Parametro::Mes}},
    {52, "Copiando dados... (Parcelas de Ordem de Pagamento)", "SUBORD", "cdsSubOrdXML",
     "SELECT A.PKEMP, A.NUMSUB, A.ORDPG, A.COMP, B.EMPRESA FROM SUBORD A INNER JOIN ORDPAG B ON B.ORDPG = A.ORDPG WHERE EXTRACT(MONTH FROM B.DTPAG) <= ? ORDER BY B.DTPAG, A.PKEMP, A.NUMSUB, A.ORDPG",
     {Parametro::Mes}},
    {53, "Copiando dados... (Descontos de Parcelas)", "DESCSUB", "cdsDescSubXML",
     "SELECT A.FICHA, A.PKEMP, A.NUMSUB, A.VALOR, A.COMP, A.RETIDO, A.CONTA_ORIGEM, A.TIPODOCFINAN,  A.CHEQN, A.CONTA_DESTINO, A.BALCO_PATRIM, F.NOMRE, C.BALCO, C.EMPRESA  FROM DESCSUB A INNER JOIN DESSUB D ON D.PKEMP = A.PKEMP AND D.NUMSUB = A.NUMSUB INNER JOIN VIEWLIQ E ON E.PKEMP = D.PKEMP AND E.NUMSUB = D.NUMLIQ INNER JOIN DESPES B ON B.pkemp = A.pkemp INNER JOIN RECDIS C ON C.FICHA = A.FICHA INNER JOIN RECTAB F ON F.CODRE = C.CODRE WHERE ((EXTRACT(MONTH FROM D.DATAE) <= ? AND EXTRACT(YEAR FROM D.DATAE) = ?)        OR ( EXTRACT(YEAR FROM D.DATAE) < ?)) ORDER BY D.DTPAG, A.FICHA, A.PKEMP, A.NUMSUB",
     {Parametro::Mes, Parametro::Ano, Parametro::Ano}},
    {54, "Copiando dados... (Documentos de Ordem de Pagamento)", "CHEQORD", "cdsCheqOrdXML",
     "SELECT A.ORDPG, A.CHEQORD, A.CONTA, A.CHEQN, A.DTLAN, A.VALOR, A.COMP, A.DTIMP, A.TIPODOCFINAN,        A.DESFOR_BANCO, A.DESFOR_AGENCIA, A.DESFOR_CONTA, A.CONTA_DESTINO, B.EMPRESA FROM CHEQORD A INNER JOIN DESCON B ON B.CONTA = A.CONTA INNER JOIN ORDPAG C ON C.ORDPG = A.ORDPG WHERE EXTRACT(MONTH FROM A.DTLAN) <= ? ORDER BY A.DTLAN, A.ORDPG, A.CHEQORD",
     {Parametro::Mes}},
    {55, "Copiando dados... (Transferência entre Conta Corrente)", "TRANSFERENCIA", "cdsTransferenciaXML",
     "SELECT A.NTRANSF, A.CONTADESTINO, A.CONTAORIGEM, A.DTLAN, A.CHEQN, A.TIPO, A.PERCE, A.NOME,        A.VALOR, A.MODULO, A.LOGIN, A.TIPODOCFINAN, A.TRANSF_COMPLETA, O.EMPRESA FROM TRANSFERENCIA A INNER JOIN descon O ON O.conta = A.contaorigem INNER JOIN descon D ON D.conta = A.contadestino WHERE  O.empresa = D.empresa  AND EXTRACT(MONTH FROM A.DTLAN) <= ? ORDER BY A.DTLAN, A.NTRANSF",
     {Parametro::Mes}},
    {56, "Copiando dados... (Repasse)", "TRANSFENTIDADE", "cdsTransfEntidadeXML",
     "SELECT A.* FROM TRANSFENTIDADE A WHERE EXTRACT(MONTH FROM A.DTLAN) <= ? ORDER BY A.DTLAN, A.TRANSFENTIDADE",
     {Parametro::Mes}},
    {57, "Copiando dados... (Ordem de Crédito)", "ORDCRE", "cdsOrdCreXML",
     "SELECT A.ORDCRE, A.CONTA, A.DTLAN, A.NOME, A.VALOR, A.ORDPG, A.TRANSFENTIDADE, A.IMPORTOU, A.CHEQUE, A.TIPODOCFINAN FROM ORDCRE A INNER JOIN DESCON B ON B.CONTA = A.CONTA WHERE EXTRACT(MONTH FROM A.DTLAN) <= ? ORDER BY A.DTLAN, A.ORDCRE",
     {Parametro::Mes}},
    {58, "Copiando dados... (Conciliação)", "ORDCAIBANCO", "cdsOrdCaiBancoXML",
     "SELECT A.* FROM ORDCAIBANCO A INNER JOIN DESCON B ON B.CONTA = A.CONTA WHERE EXTRACT(MONTH FROM A.DTCONCILIA) <= ? ORDER BY A.DTCONCILIA, A.NLANC",
     {Parametro::Mes}},
    {59, "Copiando dados... (Diário)", "CONDIA_TCE", "cdsConDia_TCEXML",
     "SELECT A.* FROM CONDIA_TCE A WHERE EXTRACT(MONTH FROM A.DATAE) <= ? ORDER BY A.DATAE, A.SEQUENCIA",
     {Parametro::Mes}},
};

// Position of the last " ORDER BY " outside quotes (npos when none).
size_t posicaoOrderBy(std::string_view s) {
    // Starts at npos, so a statement with no ORDER BY is later cut with substr(0, npos), which
    // keeps the whole text.
    size_t achado = std::string_view::npos;
    // True while the scan is between an opening apostrophe and its closing one. A doubled
    // apostrophe flips the flag twice and leaves it as it was.
    bool aspas = false;
    // Scans the whole string and does not stop at a match, so the position kept is the last one.
    // That is the statement's own ORDER BY even if an earlier one appears outside quotes.
    for (size_t i = 0; i < s.size(); ++i) {
        // The flag is flipped before the test, so the opening apostrophe already counts as quoted.
        // The test itself starts with a space, so it can never match at an apostrophe.
        if (s[i] == '\'') aspas = !aspas;
        // compare with a count that runs past the end compares a shorter piece, which never equals
        // the 10-character pattern. Since i is always below size(), it never throws. In step 27
        // the text has two spaces before ORDER BY, and the match starts at the second one.
        if (!aspas && s.compare(i, 10, " ORDER BY ") == 0) achado = i;
    }
    // Returns the start of the leading space, so the cut text ends just before " ORDER BY ".
    return achado;
}

// Position of the first " FROM " outside parentheses and quotes.
size_t posicaoFrom(std::string_view s) {
    // Depth of open parentheses. A FROM found inside them, as in EXTRACT(MONTH FROM DTASSI), is
    // never taken as the end of the select list.
    int nivel = 0;
    // Same quote rule as posicaoOrderBy.
    bool aspas = false;
    // Returns at the first match, unlike posicaoOrderBy. The select list ends at the first
    // top-level FROM, and later FROMs belong to joins or WHERE clauses.
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\'') aspas = !aspas;
        // Skips everything inside quotes. This includes parentheses there, so a quoted "(" cannot
        // unbalance the depth count.
        if (aspas) continue;
        if (c == '(') ++nivel;
        else if (c == ')') --nivel;
        else if (nivel == 0 && s.compare(i, 6, " FROM ") == 0) return i;
    }
    // Reached only when no top-level FROM exists. sqlContagem then falls back to wrapping the
    // whole statement.
    return std::string_view::npos;
}

} // namespace

// The table is a namespace-scope constant, so the returned reference stays valid for the whole
// program. Its order is the run order, and numero matches the position plus one.
const std::vector<Passo>& passos() { return kPassos; }

// Worked example for step 1: "SELECT * FROM TABEMPRESA WHERE TIPO <> 1 ORDER BY EMPRESA" loses "
// ORDER BY EMPRESA". posicaoFrom then points at " FROM TABEMPRESA ...", giving "SELECT COUNT(*)
// FROM TABEMPRESA WHERE TIPO <> 1". It has no "?", matching the step's empty parametros.
std::string sqlContagem(const Passo& p) {
    std::string_view s = p.sql;
    // The ORDER BY is dropped because a count needs no order. Its plain columns, such as EMPRESA,
    // could not stand beside COUNT(*) without a GROUP BY.
    s = s.substr(0, posicaoOrderBy(s));
    // A DISTINCT select list decides which rows are duplicates, so replacing it would count
    // duplicates too. The statement is kept whole as a derived table instead. For step 36 this
    // gives "SELECT COUNT(*) FROM (SELECT DISTINCT A.*, B.NOME FROM DESDIS A INNER JOIN TABUNIDADE
    // B ON B.CODLO = A.CODLO)".
    if (s.starts_with("SELECT DISTINCT ")) return "SELECT COUNT(*) FROM (" + std::string(s) + ")";
    size_t de = posicaoFrom(s);
    // Without a top-level FROM there is no select list to replace, so the statement is counted as
    // a derived table in the same way as DISTINCT.
    if (de == std::string_view::npos) return "SELECT COUNT(*) FROM (" + std::string(s) + ")";
    // substr(de) starts at the space before FROM, so the join needs no extra space. For step 43
    // the result is "SELECT COUNT(*) FROM DESPES A INNER JOIN DESDIS B ... WHERE ((... <= ? AND
    // ... = ?) OR (... < ?))". It keeps the three "?" bound as Mes, Ano, Ano.
    return "SELECT COUNT(*)" + std::string(s.substr(de));
}

} // namespace kimb::exporta
