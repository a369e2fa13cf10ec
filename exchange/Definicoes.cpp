/*
 * Holds, as text, the column layout of each table the exchange packet carries, and turns these
 * layouts into DefinicaoTabela values on first use. Each Entrada pairs a table name and a
 * record-set name with a list of columns separated by semicolons. monta splits that list with
 * separa, parses each column with interpreta (which reads widths and decimals through numero) and
 * collects the results in table order. definicoes builds the vector once, in a function-local
 * static, and returns a reference to it; definicao searches that vector by table name. Malformed
 * column text throws Erro when the vector is first built, so a bad entry surfaces on the first
 * call to either public function.
 */
#include "Definicoes.h"

#include "common/Erro.h"
#include "common/Texto.h"

#include <charconv>

namespace kimb::troca {

namespace {

// One entry per table: name, record set and its columns written as
// "NAME type [width[,decimals]] [fixed] [req]" separated by semicolons.
// Type words: string, i2, i4, r8, decimal p,s, date, time, timestamp, memo, blob.
struct Entrada {
    // Name matched by definicao through iguaisSemCaixa; it is copied into the first member of
    // DefinicaoTabela.
    const char* tabela;
    // Record-set name, copied unchanged into the second member of DefinicaoTabela; nothing in this
    // file looks it up.
    const char* recordSet;
    // Column list. separa trims spaces around each item and between words, so extra spaces are
    // harmless. An empty item, from two semicolons in a row or a trailing one, is skipped rather
    // than rejected. Tabs are not trimmed, so a tab next to a word makes that word fail to match.
    const char* campos;
};

// The order here becomes the order of definicoes() and the order in which definicao searches, so a
// repeated table name would hide the later entry. Within an entry, columns keep their written
// order. Worked examples: "VALCAPSOCIAL decimal 15,2" gives a Decimal of width 15 with 2 decimals.
// "TIPOCO string 2 fixed req" gives a required TextoFixo of width 2. "FUNCAO string 2 req" gives a
// required Texto of width 2. A width may follow only string or decimal, "fixed" may follow only
// the string width, and "req" must be the last word.
const Entrada kTabelas[] = {
    {"TABEMPRESA", "cdsTabEmpresaXML",
     "EMPRESA i4 req; NOME string 80 req; ENDERECO string 60; FONE string 15; FAX string 15; BANCO string 3; AGENCIA string 6; CONTA string 15; CONTATO string 30; BAIRRO string 60; TIPO i4; MNOME string 1; CODIF i4; CODAUDESP i4; CGC string 18; NEMPG i4; NEMP string 1; PODER string 2; NEMPGEX i4; NEMPGRE i4; ORDPGSEQ i4; CEP string 9; NOME_CONT string 40; CPF_CONT string 14; CRC_CONT string 20; UF_CRC_CONT string 2; NOME_TESOU string 40; CPF_TESOU string 14; NOME_ORDENA string 40; CPF_ORDENA string 14; CARGO_ORDENA string 45; NOME_FINAN string 40; CPF_FINAN string 14; CARGO_FINAN string 45; NOME_AUTORID string 40; CPF_AUTORID string 14; CARGO_AUTORID string 45; ADM string 1; CARGO_TESOU string 45; COD_TCE string 10; GERA_AUDESP string 1; RG_CONT string 15; END_CONT string 80; FONE_CONT string 13; FILIACAO_CONT string 255; INIMANDATO_CONT string 4; FIMMANDATO_CONT string 4; EMAIL_CONT string 50; RG_TESOU string 15; END_TESOU string 80; FONE_TESOU string 13; FILIACAO_TESOU string 255; INIMANDATO_TESOU string 4; FIMMANDATO_TESOU string 4; EMAIL_TESOU string 50; RG_ORDENA string 15; END_ORDENA string 80; FONE_ORDENA string 13; FILIACAO_ORDENA string 255; INIMANDATO_ORDENA string 4; FIMMANDATO_ORDENA string 4; EMAIL_ORDENA string 50; RG_FINAN string 15; END_FINAN string 80; FONE_FINAN string 13; FILIACAO_FINAN string 255; INIMANDATO_FINAN string 4; FIMMANDATO_FINAN string 4; EMAIL_FINAN string 50; RG_AUTORID string 15; END_AUTORID string 80; FONE_AUTORID string 13; FILIACAO_AUTORID string 255; INIMANDATO_AUTORID string 4; FIMMANDATO_AUTORID string 4; EMAIL_AUTORID string 50; RESP_LIQUIDA string 20; MATR_ORDENA string 10; DATA_EXT date; CODIGO_ORG string 2; MOSTRA_WEB string 1 req; USA_TABCUSTO string 1; QTDNIVEL_TABCUSTO i4; SEPARA_TABCUSTO string 1; N1_TABCUSTO i4; N2_TABCUSTO i4; N3_TABCUSTO i4; N4_TABCUSTO i4; N5_TABCUSTO i4; N6_TABCUSTO i4; N7_TABCUSTO i4; N8_TABCUSTO i4; TIPO_TCE i4; BAIRRO_CONT string 20; BAIRRO_TESOU string 20; BAIRRO_ORDENA string 20; BAIRRO_FINAN string 20; BAIRRO_AUTORID string 20; CIDADE_CONT string 40; CIDADE_TESOU string 40; CIDADE_ORDENA string 40; CIDADE_FINAN string 40; CIDADE_AUTORID string 40; UF_CONT string 2; UF_TESOU string 2; UF_ORDENA string 2; UF_FINAN string 2; UF_AUTORID string 2; CEP_CONT string 9; CEP_TESOU string 9; CEP_ORDENA string 9; CEP_FINAN string 9; CEP_AUTORID string 9; CARGO_CONTADOR string 45; NORDPG string 1; BLOQ_CONTAS date; BLOQ_DIARIOTCE date; BLOQ_DIARIOKIMB date; DATA_INICIO date; NOME_GESTOR string 40; RG_GESTOR string 15; CPF_GESTOR string 14; UF_GESTOR string 2; INIMANDATO_GESTOR date; FIMMANDATO_GESTOR date; END_GESTOR string 80; EMAIL_GESTOR string 50; CIDADE_GESTOR string 40; CEP_GESTOR string 9; CARGO_GESTOR string 45; BAIRRO_GESTOR string 20; FONE_GESTOR string 20; EMAIL_EMPRESA string 50; RG_EMISSOR_GESTOR string 10; RG_EMISSOR_AUTORID string 10; RG_EMISSOR_CONT string 10; RG_EMISSOR_FINAN string 10; RG_EMISSOR_ORDENA string 10; RG_EMISSOR_TESOU string 10; CRC_CONT_UF string 2; FIMMANDATO_AUTORIDADE date; FIMMANDATO_CONTADOR date; FIMMANDATO_FINANCAS date; FIMMANDATO_ORDENADOR date; FIMMANDATO_TESOUREIRO date; INIMANDATO_AUTORIDADE date; INIMANDATO_CONTADOR date; INIMANDATO_FINANCAS date; INIMANDATO_ORDENADOR date; INIMANDATO_TESOUREIRO date; CODMUNTCE i4; INCORPORADO string 1; WEBIP string 22; WEBPORTAFDB string 5; WEBCAMINHOFDB string 200; COD_UNID i4; CODLO_TCE string 7; CONTEMPLA_MG string 5; PERC_MG r8; TRAVA date; TRAVADIARIO date; TRAVAFINAL date; NEXTRA i4"},
    {"TABFUNCAO", "cdsTabFuncaoXML",
     "FUNCAO string 2 req; NOME string 60"},
    {"TABSUBFUNCAO", "cdsTabSubFuncaoXML",
     "SUBFUNCAO string 3 req; NOME string 60"},
    {"FONINDUSO", "cdsFonIndusoXML",
     "FONINDUSO i4 req; DESCRICAO string 100"},
    {"FONGRUPO", "cdsFonGrupoXML",
     "FONGRUPO string 3 req; FONGRUPODESC string 70 req; FONTIPO i4"},
    {"FONCODIGO", "cdsFonCodigoXML",
     "FONCODIGO string 4 req; FONCODIGODESC string 250 req; TIPO string 1 req; FONCODIGOTCE string 4; VINCULADO string 1"},
    {"EVENTOGRUPO", "cdsEventoGrupoXML",
     "EVGRUPO string 3 req; EVGRUPONOME string 45"},
    {"EVCODIGO", "cdsEvCodigoXML",
     "EVGRUPO string 3 req; EVCODIGO string 3 req; EVNOME string 45; CATEC string 12"},
    {"VINGRUPO", "cdsVinGrupoXML",
     "VINGRUPO string 3 req; VINGRUPONOME string 40"},
    {"VINCODIGO", "cdsVinCodigoXML",
     "VINGRUPO string 3 req; VINCODIGO string 3 req; VINCODIGONOME string 40; CLASSE string 1; TIPO string 1; EMPRESA i4; FONGRUPO string 3; FONCODIGO string 4; DT_INSERIR date; DT_ALTERAR date; VINCODIGO_TCE string 4; REENVIO i4; TIPOREENVIO string 9; VINCULO_TCE string 15; VINCODIGO_TCE2 string 7; VINCULADO string 1; SAUDE string 1; ENSINO string 1; FUNDEB string 1; FMDCA string 1; DETALHAMENTO string 255; ENVIADO_TCE string 2; PADRAO string 1"},
    {"DESFOR", "cdsDesforXML",
     "CODIF i4 req; NOME string 50; ENDER string 80; COMPL string 20; CEP string 9; CEPCI string 30; UF string 2; INSMF string 18; INEST string 15; VENCI timestamp; BANCO string 3; AGENC string 6; CONTA string 15; TELEF string 15; FAX string 15; VALOR r8; EMAED r8; CONTATO string 30; DTCAD date; EMAIL string 100; SITE string 100; MODCONTA string 2; CODTIP string 2; NOM_FANT string 50; CODATIV i4; DTALTERA date; PISPASEP string 20; DT_ALTERAR date; DT_INSERIR date; NUMERO string 20; BAIRRO string 60; TIPO_EMPRESA string 10; NACIONALIDADE string 15; REENVIO i4; DOC_XML string 20; SEFIP_CBO string 8; SEFIP_CATEG string 3; SEFIP_OCORRENCIA string 2; SEFIP_CTPS string 7; SEFIP_CTPS_SERIE string 5; AUDESP_TIPO i4; AUDESP_NUMERO string 20; TIPOREENVIO string 9; CODIGO_SIA i4; NIM r8; CODMUNIC i4; CRCINSC string 15; CRCGRUPO string 15; VALCAPSOCIAL decimal 15,2; OBSER memo; SIMPLESNACIONAL string 3; BLOQ_OPCAO string 1; TIPO_BLOQ string 50; DATA_BLOQ date; DESCRICAO_BLOQ string 255; MSG_BLOQ string 100; ISS r8; INSCIM string 15; RESTPED_BLOQ string 1; RESTEMP_BLOQ string 1; RESTPAG_BLOQ string 1; TIPO_EMPRESA_TCE i4; CODRUA i4; CODBAIRRO i4; CODCIDADE i4; MATRICULA string 20; CARGO string 40; DATA_VALIDADE date; CODPENALIDADE i4; OPCAO_BLOQ string 50; DATA_BLOQ_FIM date; ID string 20; IDUG string 20; CRC_DTINSC timestamp; CRC_DTRENOV timestamp; CRC_DTVALID timestamp; DOC_TIPO_XML string 2; INSMF_TIPO_BORDERO string 2; INSMF_BORDERO string 18; ATIVTEXTO memo; CODIF_UG i4"},
    {"CONTRATOS", "cdsContratosXML",
     "CODIGO string 7 req; DTASSI date; DTPUBL date; FLEGAL string 15; MODALI string 20; NPROLI string 20; OBJETO string 60; RESPON string 60; OBJETI string 60; VALCON r8; TIPOCO string 2 fixed req; FORPAG memo; GARANT string 2 fixed; VIGENI date req; VIGENF date req; SUBCON string 1 fixed; CPFTRA string 14; REGEXE string 1 fixed; CPFLEG string 11; VEICPUB string 60; DTANULA date; MOTIANU string 100; DTPUBANU date; VEICANU string 60; TIPOANU string 1 fixed; CODIF i4; NUMOBRA i4; EMPRESA i4; REENVIO i4; ANO i4; CONTRATO_XML string 20; OBJETO_COMPLETO memo; TIPOREENVIO string 9; TIPOCOOBRA string 2; CONTRATONUM string 30; NUMLICMOD string 7; DTESTORNOANULA date; RESPON_DOC string 15; MULTA_RESCISORIA string 256; MULTA_INADIMPLENCIA string 256; SEQUENCIA i4; REIMPLANTA string 1; ATAREGPRECO string 1; VALPROP r8; VALEST r8; VALFED r8; FUNDLEGAL string 50; PROCLIC string 9; NUMLIC i4; NUMANU string 10; BALCO_DEBITO string 21; AQUIS_IMEDIATA string 1 fixed; TIPOFORPAG i4; EMPENHADOANT decimal 15,2; EMPENHADO decimal 15,2; LIQUIDADOANT decimal 15,2; LIQUIDADO decimal 15,2; ADITADO decimal 15,2; SALDOEMPENHAR decimal 15,2; SALDOLIQUIDAR decimal 15,2; ID_CONTRATO string 20; MODALIDADE_LIC string 2; FUNDAMENTACAOLEGAL string 2; JUSTIFICATIVA string 250; RAZAOESCOLHA string 245; NUM_INSTRCONTRATO string 3; CHAMADAPUB string 1; TCE_CODORGAOOFICIAL i4"},
    {"CADCONV", "cdsCadConvXML",
     "CONVENIO i4 req; VINGRUPO string 3; VINCODIGO string 3; BALCO string 6; TIPO string 2; NOME string 50; ESPECIF string 254; DATA timestamp; PRAZO i4; TPEM string 3; VALOR r8; AGENTE string 45; NUMERO string 7; DTVENC timestamp; DTPUB timestamp; TIPOPRES string 30; NUMCONV string 12; CODIF i4; FONGRUPO string 3; FONCODIGO string 4; LEGISLACAOTIPO i4; LEGISLACAONUM string 12; PROCESSO string 10; NUMOBRA i4; EMPRESA i4; CONTA string 12; CODIF_CONC i4; DT_ALTERAR date; DT_INSERIR date; PARTICFAVOR decimal 15,2; PARTICCONC decimal 15,2; TIPOCONC string 25; TIPOFAVOREC string 25; MODALIDADE string 35; NUMPARCELA i4; REENVIO i4; ANO i4; FUNCAO string 2; TIPOREENVIO string 9; VALORCONTRAPARTIDA decimal 15,2; NOMEVEICPUB string 50; NUMEDICAOPUB string 20; REIMPLANTA string 1; NUMCONV_PADRAOTCE string 12; CONVBALCO_TCE string 21; NUMTERMO string 10; UNIMEDIDA string 5; METAFISICA r8; CODRE string 25; SEQ_ORDCRO i4; TIPOESFERA string 1; PR_CODSIT string 9; ID_COD_FORNECEDOR i4; ID_CONVENIOINICIAL string 20"},
    {"CONPLA", "cdsConplaXML",
     "BALCO string 6 req; TIP string 1; TITCO string 50; D_C string 1; CREDIT r8; DEBIT r8; SALDO r8; CODIGO_TCE string 20; SEQ_TCE string 10; DT_INSERIR date; DT_ALTERAR date"},
    {"CONPLA_KIMB", "cdsConpla_KimbXML",
     "EMPRESA i4 req; BALCO string 6 req; TIP string 1; TITCO string 50; D_C string 1; CREDIT r8; DEBIT r8; SALDO r8; CODIGO_TCE string 20; SEQ_TCE string 10; DT_INSERIR date; DT_ALTERAR date"},
    {"DESCON", "cdsDesconXML",
     "BANCO string 3 req; CONTA string 12 req; BALCO string 6 req; RECUR string 16; DTLAN timestamp; TIPO string 2; VINGRUPO string 3 req; VINCODIGO string 3 req; CREDI r8; DEBIT r8; SALDO r8; SALDOINICIAL r8; SALDOBANCO r8; AGENCIA string 6; BALCO_TCE string 21; CONVENIO string 10; MODCONTA string 2; FONGRUPO string 3; FONCODIGO string 3; TIPOCONTRATO string 1; EMPRESA i4; DTALTERA date; CONTAC string 16; DT_INSERIR date; DT_ALTERAR date; DATA_ENCERRA date; REENVIO i4; CONTA_XML string 20; DV_CONTA_XML string 1; AGENCIA_XML string 7; DVAGENCIA_XML string 1; CODIGO_UG_BANCO i4; CODIGO_GT_BANCO i4; FUNDO i4; XML_CONCILIA string 1; TIPOREENVIO string 9; CLASSPI string 2; FONINDUSO i4; FONRO i4; AGENCIA_BORDERO string 10; OPERCAO_BORDERO string 10; CONTA_BORDERO string 20; NOME_COMPLETO string 150; TIPO_AL string 1; CLASS_AL string 1; MASCARA string 18; PODER_TCE string 2; ORGAO_TCE string 3; COD_RELACIONAMENTO_TCE i4; VINTIPO i4; TRAVA_CONCILIA date; TIPOAPLICMG string 2; TRAVA_CONC_USUARIO date; COD string 11; ENVIADO_TCE string 2; SALDOINICIAL_MS r8"},
    {"BANCOS", "cdsBancosXML",
     "BANCO string 3 req; SIGLA string 14; NOME string 40; DTINIC timestamp; CONVENIO i4"},
    {"AGENCIA", "cdsAgenciaXML",
     "AGENCIA string 6 req; DVAGENCIA string 1; NOMEAGENCIA string 100; ENDERECO string 60; BAIRRO string 50; CEP string 8; CIDADE string 50; FONE string 17; BANCO string 3; UF string 2; CODCIDADE i4"},
    {"TABPODER", "cdsTabPoderXML",
     "PODER string 2 req; NOME string 60; CODTCE string 20"},
    {"TABORGAO", "cdsTabOrgaoXML",
     "PODER string 2 req; ORGAO string 3 req; NOME string 60; CODAUDESP i4; CODTCE string 20"},
    {"TABUNIDADE", "cdsTabUnidadeXML",
     "PODER string 2 req; ORGAO string 3 req; UNIDADE string 2 req; NOME string 60; CODLO string 8; CODAUDESP i4; DT_INSERIR date; DT_ALTERAR date; LEI_NUMERO i4; DT_LEI date; CODTCE string 20"},
    {"TABPROJATIV", "cdsTabPojAtivXML",
     "PROJATIV string 4 req; NOME string 120; DT_INSERIR date; DT_ALTERAR date; INDICADOR string 100; UNIDADE string 100; UNIDADE_MT string 2; REENVIO string 2; TIPOREENVIO string 1; TIPO i4 req; PRODUTO_TCE string 5; ENVIADO_TCE string 2; CODCADUNIMEDIDA i4"},
    {"TABPROGRAMA", "cdsTabProgramaXML",
     "PROGRAMA string 4 req; NOME string 120; DT_INSERIR date; DT_ALTERAR date; OBJETIVO memo; PUBLICO string 100; TIPO string 1 req; REENVIO string 2; TIPOREENVIO string 1; CLASSIF string 1; TCE_PUBLICO string 4; OBJ_MILENIO i4"},
    {"TABCATEGORIA", "cdsTabCategoriaXML",
     "CATEGORIA string 1 req; NOME string 60; VALIDO string 1"},
    {"TABMODALIDADE", "cdsTabModalidadeXML",
     "MODALIDADE string 2 req; NOME string 60; VALIDO string 1"},
    {"TABGRUPO", "cdsTabGrupoXML",
     "GRUPO string 1 req; NOME string 60; VALIDO string 1"},
    {"TABELEMENTO", "cdsTabElementoXML",
     "ELEMENTO string 2 req; NOME string 60; VALIDO string 1"},
    {"TABCATEC", "cdsTabCatecXML",
     "CATEGORIA string 1 req; GRUPO string 1 req; MODALIDADE string 2 req; ELEMENTO string 2 req; DESDOBRO string 2 req; NOME string 60 req; COD_TCE string 20; CATEC string 12; VALIDO string 1; TIPO_CAT string 1; IMPORTADO string 1; CATEC_ORIGEM string 12; CONTA_SIOPS string 25; CONTA_SICONFI string 25"},
    {"DESORC", "cdsDesorcXML",
     "FICHA i4 req; PODER string 2 req; ORGAO string 3 req; UNIDADE string 2 req; FUNCAO string 2; SUBFUNCAO string 3; PROGRAMA string 4; PROJATIV string 4; ACAO string 4; CATEGORIA string 1; GRUPO string 1; MODALIDADE string 2; ELEMENTO string 2; DESDOBRO string 2; TIPO string 2; VINGRUPO string 3; VINCODIGO string 3; INCI string 8; DOTAC r8; CODLO string 8; CFPRO string 21; CATEC string 12; FONGRUPO string 3; FONCODIGO string 4; FONINDUSO i4; EMPRESA i4; DT_INSERIR date; DT_ALTERAR date; ESFERA string 2; FUNDO i4; FONRO i4; COD_RELACIONAMENTO_TCE i4; VINTIPO i4"},
    {"RECORC", "cdsRecOrcXML",
     "FICHA i4 req; CODRE string 25 req; LEGIS string 60; DTREC timestamp; TIPO string 2; TOTOR r8; ALTDO r8; TOTLA r8; DIFOA r8; PERCE r8; VINCODIGO string 3 req; VINGRUPO string 3 req; FONGRUPO string 3; FONCODIGO string 4; FONINDUSO i4; PODER string 2; EMPRESA i4; DEDUZ r8; FUNDO i4; FONRO i4; COD_RELACIONAMENTO_TCE i4; CONTR_VARIACAO string 1; VINTIPO i4; ESFERA string 2"},
    {"RECORC_DEDUCOES", "cdsRecOrc_DeducoesXML",
     "CODRE string 25; CODRE_REF string 25 req; VINGRUPO string 3; VINCODIGO string 3; VALOR r8; COD_TCE string 25; FICHA i4 req; CONTA_SIOPS string 25; CONTA_SIOPE string 25"},
    {"DESDIS", "cdsDesdisXML",
     "FICHA i4 req; PODER string 2 req; ORGAO string 3 req; UNIDADE string 2 req; FUNCAO string 2; SUBFUNCAO string 3; PROGRAMA string 4; PROJATIV string 4; ACAO string 4; CATEGORIA string 1; GRUPO string 1; MODALIDADE string 2; ELEMENTO string 2; DESDOBRO string 2; TIPO string 2; VINGRUPO string 3 req; VINCODIGO string 3 req; BALCO string 6; INCI string 8; DOTAC r8; EMAED r8; ALTDO r8; SATUA r8; TIPOORC string 1; CODLO string 8; CFPRO string 21; CATEC string 12; FORIGEM i4; EXTRA string 1 req; ESPECIAL string 1; FONGRUPO string 3; FONCODIGO string 4; FONINDUSO i4; TOTRESERVA r8; SALDO_RESERVA r8; BALCO_TCE string 21; RESTOS string 1; EMPRESA i4; CODFOR i4; CREDITO string 2; DT_INSERIR date; DT_ALTERAR date; EXP_TCE string 1; GRUPO_TCE string 5; COD_TCE string 18; REABERTURA string 1; SALDO_ANT r8; SUBTIPO string 2; ESFERA string 2; FICHA_EXTRA i4; FUNDO i4; RPROC string 1; FONRO i4; TIPO_TCE string 10; SUBTIPO_TCE string 10; SUBTIPO2_TCE string 10; DESC_SUBTIPO_TCE string 80; DESC_SUBTIPO2_TCE string 80; SUBTIPO3_TCE string 80; DESC_SUBTIPO3_TCE string 80; MASCARA string 18; VINTIPO i4; COD string 11; CONTA_SIOPS string 25; CONTA_SIOPE string 25; EDCRECHE string 1; EDPREESCOLA string 1; CONTA_SICONFI string 25; FICHA_UG i4; EMPRESA_UG i4; NOME string 60"},
    {"RECDIS", "cdsRecDisXML",
     "FICHA i4 req; CODRE string 25 req; LEGIS string 60; VINGRUPO string 3 req; VINCODIGO string 3 req; DTREC timestamp; BALCO string 6; TIPO string 2; TOTOR r8; ALTDO r8; TOTLA r8; DIFOA r8; PERCE r8; EXTRA string 1 req; FONGRUPO string 3; FONCODIGO string 4; FONINDUSO i4; BALCO_TCE string 21; EMPRESA i4; CODFOR i4; DT_INSERIR date; DT_ALTERAR date; EXP_TCE string 1; GRUPO_TCE string 5; COD_TCE string 21; DEDUZ r8; FICHA_EXTRA i4; INSS string 1; FUNDO i4; COD_MS string 10; FONRO i4; IRRF string 1; ISSQN string 1; PREV string 1; TIPO_TCE string 10; SUBTIPO_TCE string 10; SUBTIPO2_TCE string 10; DESC_SUBTIPO_TCE string 80; DESC_SUBTIPO2_TCE string 80; SUBTIPO3_TCE string 80; DESC_SUBTIPO3_TCE string 80; MASCARA string 18; CONTR_VARIACAO string 1; VINTIPO i4; COD string 11; CONTA_SIOPS string 25; CONTA_SIOPE string 25; ESFERA string 2; FICHA_UG i4; EMPRESA_UG i4; NOMRE string 60"},
    {"CADDECRETO", "cdsCadDecretoXML",
     "DECRETO i4 req; HISTORICO string 250; DTLAN timestamp req; LEI i4; DTLEI timestamp; VALOR r8; HISTO memo; PROJETO i4; DATAPUB date; NUMPUB string 10; HIST string 255"},
    {"DESALD", "cdsDesaldXML",
     "NLANC i4 req; FICHA i4 req; DECRETO i4 req; IE i2; VALOR r8; DTLAN timestamp; DESALD_INCORPA i4; EXCECAO string 1; EXCECAO_JUST i4; TIPOANULA i4; TIPO_MS string 60; TIPO_RECURSO string 60; NLANC_UG i4; FICHA_UG i4; EMPRESA_UG i4"},
    {"RECEIT", "cdsReceitXML",
     "NLANC i4 req; FICHA i4 req; DTREC timestamp; CONTA string 12 req; ORDCRE i4; DTLAN timestamp req; HISTO string 120; CHEQUE string 6; INTERESSADO string 50; VAREC r8; PKEMP i4; NUMSUB i4; IMPORTOU string 1; TRANSFENTIDADE i4; FICHADEDUZ i4; SISTEMA string 5; VADIN r8; VACHE r8; MODULO string 10; LOGIN string 30; NLANC_ANULA i4; CODIF i4; RECEIT_BALCO string 21; CONVENIO i4; CONTRATO string 7; ALIENACAO string 180; DTIMPORTACAO timestamp; BALCO_KIMB string 6; TIPODOCFINAN i4; SIA_DIVIDA i4; SIA_PARCELA i4; SIA_TPARCELA i4; CX_SIA string 6; BALCO_TCE3 string 21; CODDIVIDA_FUNDADA i4; BALCO_TCE string 21; BALCO_PATRIM string 21; VAREC_CONTABIL decimal 15,2; VAREC_DEPRECIADO decimal 15,2; TIPOLANC i4; NLANC_REPASSE i4; REPASSOU i4; VAREC_TOTAL r8; PERCENT r8; PKEXTRA i4; NLANC_UG i4; FICHA_UG i4; EMPRESA_UG i4; EMPRESA i4"},
    {"RESERVA", "cdsReservaXML",
     "RESERVA i4 req; FICHA i4; HISTORICO string 1024; DATA date; VALOR r8; EMPENHADO r8; NUMPED string 8; PROC string 12; ANULA r8; ANU_RESERVA i4; TIPO_RESERVA string 2; NUMPROJETO i4; CONTA_BANCO string 12; VINGRUPO string 3; VINCODIGO string 3; NUMORC string 8; NUMLIC i4; INTEGRACAO string 20; RESERVA_EMPRESA i4; FONRO i4; DOTAC_EPOCA r8; EMAED_EPOCA r8; SATUA_EPOCA r8; RESERVA_EPOCA r8; SALDO_RESERVA_EPOCA r8; VALOR_EPOCA r8; EMPRESA_UG i4; RESERVA_UG i4; FICHA_UG i4; EMPRESA i4"},
    {"DESPES", "cdsDespesXML",
     "PKEMP i4 req; NEMPG i4 req; TPEM string 2 req; PKEMPA i4; EVGRUPO string 3; EVCODIGO string 3; DATAE timestamp req; HISTO i4; NEMPF i4; DOCUM string 20; VENCI timestamp; PRODU memo; DTPAG timestamp; SUBEM i2; IE i2; TIPO string 2; FICHA i4; DTLIQ timestamp; FASE i2; DTJUS timestamp; VADEM r8; LICIT string 40; PROC string 20; CATEGORIA string 1; GRUPO string 1; MODALIDADE string 2; ELEMENTO string 2; DESDOBRO string 2; CATEC string 12; ORDCRE i4; REQUI string 8; CODIF i4 req; DOTAC r8; VATON r8; EMAED r8; SATUA r8; VAPAG r8; ANULA r8; NEMPV r8; DESCO r8; SALDOSUB r8; DTANULA timestamp; INCORPA string 1 fixed; SUBEMPENHADO r8; VALOR r8; VINGRUPO string 3 req; VINCODIGO string 3 req; CODLO_ANT string 7; CFPRO_ANT string 21; CATEC_ANT string 12; PKEMPR i4; CONTRATO string 7; NUMPED string 8; RESERVA i4; INCORPORAFOLHA string 1 fixed; REFFOLHA string 7; TRANSFENTIDADE i4; CODOBRA i4; NUMLICMOD string 7; CONVENIO i4; FRG string 3; BALCO_TCE string 21; DT_ALTERAR date; DT_INSERIR date; GRUPO_TCE string 5; COD_TCE string 18; DIG string 3; REFORCO string 1; LOCALIDADE string 120; INCISO string 40; ANO_RESTO string 4; INCORPORADO string 1; MUDOULIQ string 1; MUDOUPAG string 1; ESFERA_ANT string 2; REENVIO i4; EVENTO_TCE i4; BALCO_TCE2 string 21; LOGIN string 30; NEMPG_XML string 12; BALCO_KIMB string 6; FUNDO_RP i4; UG_AUDESP i4; UO_AUDESP i4; UE_AUDESP i4; TCMCE_TIPOFOLHA string 60; TIPOREENVIO string 9; NPROCLIQUID string 1; FONRO i4; FRI i4; FRC string 4; TPEM_RESTO string 2; TCEMT_TIPOENG string 2; TCEMT_CODGOBRAS string 20; EMPRESAFOLHA string 3; PKEMPE i4; CODDIVIDA_FUNDADA i4; ESTORNOSEQ_ORDCRONOL i4; BALCO_TCE3 string 21; TIPO_FUNDMT i4; FOLHA_CTRL_ID i4; TCEMT_DIVIDA i4; FUNDLEGAL string 50; NUMORC string 8; BALCO_PATRIM string 21; PROCLIC string 9; NUMLIC i4; BALCO_DEBITO string 21; BALCO_CREDITO string 21; FOLHA_CODEVENTO string 20; LOGDTAINI timestamp; LOGDTAFIM timestamp; PRECATORIO string 1; SUBDESDOBRO string 11; FONCODIGO_TCE string 4; FOLHA_RETENCAO string 1; CHAMADAPUB string 1; LOGIN_NUMERO i4; UG i4; PROCLIC_XML string 25; CATEC_ANT2 string 12; BALCO_CREDITO_ANT string 21; FORN_TIPO_XML i4; FORN_IDENT_XML string 20; PKEXTRA i4; DTLIMPCTA timestamp; FICHA_UG i4; PKEMP_UG i4; EMPRESA_UG i4; PROCESSADO string 1; BALCO string 6; NOMECODLO string 60; CODLO string 8; EMPRESA i4"},
    {"DESPESITEM", "cdsDespesItemXML",
     "PKEMP i4 req; ITEM i4 req; CADPRO string 11; QTD r8; UND string 3; DESCR string 1024; VLUNIT r8; VLTOTAL r8; CODREDUZ string 12; MARCA string 50; HISTO i4; OBS string 1024; PKEMP_UG i4; EMPRESA_UG i4; EMPRESA i4"},
    {"DESPESAD", "cdsDespesADXML",
     "PKEMP i4 req; DTPRESTACAO timestamp; OBS blob; TOTALPRESTACAO r8; TIPO string 1; NUMBILH string 30; CNPJEMI string 20; NOMEEMI string 80; DATABILH date; MOTIVO memo; DESTINO string 80; DATASAI date; HORASAI time; DATACHE date; HORACHE time; MATRICULA string 20; NOMESERV string 80; VALORBILH r8; NATUREZA string 30; DTNATUREZA timestamp; QTDDIARIAS i4; VLRUNIDIARIAS r8; VLRTOTALDIARIAS r8; DOCUMENTO string 30; DATADOC date; TIPODOC string 20; UFDESTINO string 2; NUMSUB i4 req; PKEMP_UG i4; EMPRESA_UG i4; EMPRESA i4"},
    {"DESPESADDOC", "cdsDespesADDocXML",
     "PKEMP i4 req; ITEM i4 req; DOCUM string 30; DATA timestamp; NOME string 40; QUANT r8; PRODU string 50; VAUN r8; TOTAL r8; NUMSUB i4 req; PKEMP_UG i4; EMPRESA_UG i4; EMPRESA i4"},
    {"DESPESADDOC_TEMP", "cdsDespesADDoc_TempXML",
     "PKEMP i4 req; NUMSUB i4 req; ITEM i4 req; DOCUM string 30; DATA timestamp; NOME string 40; QUANT r8; PRODU string 50; VAUN r8; TOTAL r8; PKEMP_UG i4; EMPRESA_UG i4; EMPRESA i4"},
    {"VIEWLIQ", "cdsViewLiqXML",
     "PKEMP i4 req; NUMSUB i4 req; NEMPF i2; VENCI timestamp; DATAE timestamp; DTPAG timestamp; HISTO i2; IE i2; NEMPV i4; FASE i2; DTJUS timestamp; DOTAC r8; VATON r8; EMAED r8; VADEM r8; SATUA r8; VAPAG r8; ANULA r8; DESCO r8; DOC string 16; PRODU memo; SUBEM i4; SUBEMPENHADO r8; VALOR r8; NUMSUBA i4; INCORPORADO string 1; LOGIN string 30; DATAALTERACAO timestamp; LIQSEQ_ORDCRONOL i4; LIQBALCO_TCE string 21; TCMCE_TIPOFOLHA string 60; LOGIN_NUMERO i4; LIQ i4; NUMSUBR i4; FICHA i4; PKEMP_UG i4; EMPRESA_UG i4; EMPRESA i4"},
    {"VIEWLIQ_ITEM", "cdsViewLiqItemXML",
     "PKEMP i4 req; NUMLIQ i4 req; ITEM i4 req; CADPRO string 11; QTD r8; UND string 5; DESCR string 1024; VLUNIT r8; VLTOTAL r8; CODREDUZ string 12; CATEG_DESP_TCE string 3; OBJ_DESP_TCE string 9; ITEMLIC i4; LOTELIC string 10; HISTO i4; PKEMP_UG i4; EMPRESA_UG i4; EMPRESA i4"},
    {"DESSUB", "cdsDessubXML",
     "PKEMP i4 req; NUMSUB i4 req; NEMPF i2; VENCI timestamp; PRODU memo; DTPAG timestamp; HISTO i2; IE i2; NEMPV i4; FASE i2; DTJUS timestamp; DOTAC r8; VATON r8; EMAED r8; VADEM r8; SATUA r8; VAPAG r8; ANULA r8; DESCO r8; DATAE timestamp; VALOR r8; DOC string 16; NUMSUBA i4; NUMLIQ i4 req; PARCELA i4 req; INCORPORADO string 1; LOGIN string 30; OBITEM i4; PARCELA_DIVIDA i4; LOGIN_NUMERO i4; LIQ i4; FICHA i4 req; PKEMP_UG i4; EMPRESA_UG i4; EMPRESA i4"},
    {"ORDPAG", "cdsOrdPagXML",
     "ORDPG i4 req; CODIF i4 req; DATAE timestamp; DTPAG timestamp; VENCI timestamp; PRODU string 250; VALOR r8; COMP string 1; DESCO r8; ANULA r8; NUMBOR i4; ORDPGSEQ i4; ORDPG_ANULA i4; ORDPG_TEMP i4; EMPRESA i4; BORDERO string 1; NRSEQUENCIA i4; GEXTRA string 1; ORDPG_UG i4; ORDPGSEQ_UG i4; CODIF_UG i4; EMPRESA_UG i4"},
    {"SUBORD", "cdsSubOrdXML",
     "PKEMP i4 req; NUMSUB i4 req; ORDPG i4 req; COMP string 1; PKEMP_UG i4; ORDPG_UG i4; EMPRESA_UG i4; EMPRESA i4"},
    {"DESCSUB", "cdsDescSubXML",
     "FICHA i4 req; PKEMP i4 req; NUMSUB i4 req; VALOR r8; COMP string 1; RETIDO r8; CONTA_ORIGEM string 12; TIPODOCFINAN i4; CHEQN string 6; CONTA_DESTINO string 12; BALCO_PATRIM string 21; FICHA_UG i4; PKEMP_UG i4; BALCO string 6; NOMRE string 60; EMPRESA_UG i4; EMPRESA i4"},
    {"CHEQORD", "cdsCheqOrdXML",
     "ORDPG i4 req; CHEQORD i4 req; CONTA string 12 req; CHEQN string 6; DTLAN timestamp; VALOR r8; COMP string 1; DTIMP timestamp; TIPODOCFINAN i4; DESFOR_BANCO string 3; DESFOR_AGENCIA string 6; DESFOR_CONTA string 15; CONTA_DESTINO string 12; ORDPG_UG i4; CHEQORD_UG i4; EMPRESA i4"},
    {"TRANSFERENCIA", "cdsTransferenciaXML",
     "NTRANSF i4 req; CONTADESTINO string 12 req; CONTAORIGEM string 12 req; DTLAN timestamp req; CHEQN string 6; TIPO string 2; PERCE r8; NOME string 50; VALOR r8; MODULO string 10; LOGIN string 30; TIPODOCFINAN i4; TRANSF_COMPLETA string 1024; NTRANSF_UG i4; EMPRESA_UG i4; EMPRESA i4"},
    {"TRANSFENTIDADE", "cdsTransfEntidadeXML",
     "TRANSFENTIDADE i4 req; CONTAORIGEM string 12; CONTADESTINO string 12; FICHARECEITA i4; FICHADESPESA i4; HISTO string 200; DTLAN date; CHEQUE string 6; VALOR r8; ENTIDADEORIGEM i4; ENTIDADEDESTINO i4; TIPODOCFINAN i4; TIPODEVOLUCAO string 1; BALCO_TCEO string 21; BALCO_TCED string 21; IDEXTRAANULADO_MS i4; IDEXTRAANULADO_MS2 i4; TRANSFENTIDADE_UG i4; EMPRESA_UG i4"},
    {"ORDCRE", "cdsOrdCreXML",
     "ORDCRE i4 req; CONTA string 12 req; DTLAN timestamp req; NOME string 30; VALOR r8; ORDPG i4; TRANSFENTIDADE i4; IMPORTOU string 1; CHEQUE string 6; TIPODOCFINAN i4"},
    {"ORDCAI", "cdsOrdCaiXML",
     "REG i4 req; ORDCRE i4; NTRANSF i4; CONTA string 12 req; DTLAN timestamp req; CHEQN string 6; CONCILIADO string 1; DTCONCILIA timestamp; NOME string 50; CHEQORD i4; DEBIT r8; CREDI r8; TIPODOCFINAN i4; CODBLOCO i4; ORDSEQ_ORDCRONOL i4; SEQ_TRANSF_FINAN i4"},
    {"ORDCAIBANCO", "cdsOrdCaiBancoXML",
     "NLANC i4 req; CONTA string 12 req; DTCONCILIA timestamp; CHEQN string 6; NOME string 50; DEBIT r8; CREDI r8; DTCONTABILIZADO date; TIPODOCFINAN i4; BCOEXTMOV i4"},
    {"RECALP", "cdsRecAlpXML",
     "NLANC i4 req; FICHA i4 req; DTLAN timestamp; HISTO string 80; VALOR r8; FICHA_DEDUZ i4; TIPO_TCE i4"},
    {"EXTRA", "cdsExtraXML",
     "EMPRESA i4 req; EXTRA i4 req; CODIF i4; BALCO string 6; BALCO_TCE string 21; DESCRICAO string 80; SALDO_INICIAL r8; CREDIT r8; DEBIT r8; SALDO r8; SEQ_TCE string 10; VINGRUPO string 3; VINCODIGO string 3; FUNDO i4; EXTRA_ANT i4; RPROC string 1; TIPO_TCE i4; SUBTIPO_TCE i4; CREDI_INDEPEND r8; DEBIT_INDEPEND r8; LICITA string 1; MASCARA string 18; COD_TIPOEXTRA i4; EVGRUPO string 3; EVCODIGO string 3; EXCECAO_BALCO string 1; EMPRESA_UG i4; EXTRA_UG i4"},
    {"CONDIA_TCE", "cdsConDia_TCEXML",
     "SEQUENCIA r8 req; UG i4; FONGRUPO string 3; FONCODIGO string 3; BALCO string 21; TITCO string 30; DATAE timestamp; HISTO i4; DEBIT r8; CREDI r8; SALDO r8; IE i4; DISCRI string 180; IMP string 3; SEQ r8; TIPO string 1; VINGRUPO string 3; VINCODIGO string 3; EVENTO string 10; GRUPO decimal 18,2; NDOC string 20; PKEMP i4; RECEIT i4; EXTRA string 1; NTRANSF i4; FICHA_REC i4; FICHA_DES i4; CONTA string 12; DESALD i4; CODLO string 7; CODRE string 25; MES i4; GRUPO_DES string 1; CODIF i4; VENCIMENTO date; AUTOMA i4; CONTRATO string 7; CONVENIO i4; INCORPA string 1; CDFUNCAO string 2; CDSUBFUNCAO string 3; CDPROGRAMA string 4; ANO_CONV i4; ANO_CONTRATO i4; ANO_DOC i4; DTREF date; CDPODER string 2; CDORGAO string 3; CDPROJATIV string 4; CDCATEC string 12; FORN_TIPO i4; FORN_IDENT string 20; NUMCONV string 12; AD_PERIODO i4; AD_DTPAG date; CONTA_XML string 20; DVCONTA_XML string 1; BANCO string 3; AGENCIA string 7; DVAGENCIA string 1; DATA_XML date; ORGAORECEBEDOR i4; PROCESSO string 15; ORGAOCONCESSOR i4; TPEM_NDOC i4; LICIT i4; NUMLIC string 25; REGIMEDESPESA i4; CODIGOCONTRIBUINTE string 2; NUMCONTRATO string 20; UE i4; UO i4; CODCONTRIBUICAO i4; EXERC_COMPET string 4; MASCARA string 18; SEQ_ORDCRO i4; XML i4; BALCO_ANTERIOR string 21; CHAVE string 20; ORDPGSEQ i4; NUMLIQ i4; ISF string 1; CHEQORD i4; EVENTO_TCE string 8; SEQ_SAGRES i4; LOGIN_MANUAL string 30; DT_LANCMANUAL date; HORA_LANCMANUAL time; FONINDUSO i4; FONRO i4; CODIGO_PAT i4; CODIGO_PAT_MOV i4; DECRETO i4; DECRETO_TIPOALT string 3; CONTA_TIPO string 3; NUMEROATO string 25; TIPOATO string 2; GRUPO_PAT i4; CHAPA_PAT string 6; CONTRATO_TIPO string 2; CONTRATO_ADIT string 8; CONVENIO_ADIT string 8; OBRA_NUMERO i4; OBRA_ANO string 4; CONTRATO_ADIT_ANO string 4; CONVENIO_ADIT_ANO string 4; DOC_FIN string 10; DOC_FIN_TIPO i4; ESTORNO string 1; SEQUENCIA_UG r8; UG_UG i4"},
    {"DESFOR_ATIV", "cdsDesfor_AtivXML",
     "CODATIV i4 req; DESCRICAO string 250; SESSAO string 10; DIVISAO string 10; GRUPO string 10; CLASSE string 10; TIPO string 1; TABELA_CNAE string 1; ALTERA string 1; SUBCLASSE string 20"},
    {"RECTAB", "cdsRectabXML",
     "CODRE string 25 req; NOMRE string 60 req; NIVEL i4 req; COD_TCE string 25; CODRENUMERO string 25; NOMREC string 250; VALIDO string 1; TIPO string 1; IMPORTADO string 1; CODRE_ORIGEM string 25; ENVIADO_TCE string 2; CONTA_SICONFI string 25; CORRELACIONADO string 1"},
    {"DESHIS", "cdsDesHisXML",
     "HISTO i4 req; PRODU string 1024; MUSO string 4; MODAL i4"},
    {"DESHISMOD", "cdsDesHisModXML",
     "MODAL i4 req; NOME string 60"},
    {"CADFUNDOXML", "cdsCadFundoXML",
     "FUNDO i4 req; NOMEABREVIADO string 60; NOMEFUNDO string 120; CGC string 20; ENDERECO string 80; BAIRRO string 60; CEP string 10; COD_TCE string 15"},
};

// Splits s at every sep, trims spaces from each piece and keeps only the pieces that are not
// empty. The views point into s, so s must outlive the result: kTabelas text is static, and
// interpreta's pieces point into its own argument. Trace for "a;;b;": the pieces are "a", "", "b"
// and a final "", so the result is {"a", "b"}. An empty s yields one empty piece and so an empty
// vector.
std::vector<std::string_view> separa(std::string_view s, char sep) {
    std::vector<std::string_view> r;
    size_t i = 0;
    // The bound is <= rather than < so that the piece after the last separator, or the whole of s
    // when there is no separator, is still read.
    while (i <= s.size()) {
        size_t j = s.find(sep, i);
        if (j == std::string_view::npos) j = s.size();
        std::string_view p = s.substr(i, j - i);
        while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
        while (!p.empty() && p.back() == ' ') p.remove_suffix(1);
        // Empty pieces are dropped here, which is why doubled separators and trailing semicolons
        // are accepted.
        if (!p.empty()) r.push_back(p);
        // j + 1 steps past the separator. After the last piece it exceeds the size and ends the
        // loop, because j is at most s.size().
        i = j + 1;
    }
    return r;
}

// Parses the whole of s as a base-10 int with from_chars. A leading '+' or a blank is not
// accepted. A value outside the int range returns an error code, and trailing characters such as
// "15," or "2x" leave p short of the end. Both cases throw an Erro that names the table and quotes
// only the bad number text.
int numero(std::string_view s, std::string_view tabela) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        throw Erro("Definição inválida da tabela " + std::string(tabela) + ": \"" + std::string(s) + "\".");
    return v;
}

// Turns one column item into a Campo. Word 0 is the name and word 1 the type; then come the type's
// own words, then an optional "req", and nothing after it. "string" needs a width and may add
// "fixed"; "decimal" needs one "p,s" word. The other eight type words take no arguments and leave
// tamanho and decimais as Campo sets them by default. Word order is fixed: "string 2 req fixed"
// fails, because "fixed" is checked only right after the width, and "req" then stops short of the
// last word.
Campo interpreta(std::string_view texto, std::string_view tabela) {
    auto partes = separa(texto, ' ');
    // Builds the Erro rather than throwing it, so each failing check writes throw invalida(). The
    // message quotes the whole column item, not just the word that failed.
    auto invalida = [&] {
        return Erro("Definição inválida da tabela " + std::string(tabela) + ": \"" + std::string(texto) + "\".");
    };
    // A name with no type fails here. An empty item never arrives, because separa in monta drops
    // it.
    if (partes.size() < 2) throw invalida();
    Campo c;
    c.nome = std::string(partes[0]);
    std::string_view tipo = partes[1];
    // i indexes the first word not yet used. Each branch that reads extra words moves i forward,
    // so the req check and the end check below apply to every type.
    size_t i = 2;
    if (tipo == "string") {
        if (partes.size() < 3) throw invalida();
        c.tipo = TipoCampo::Texto;
        c.tamanho = numero(partes[2], tabela);
        i = 3;
        // Trace for "TIPOCO string 2 fixed req": the width is 2 and i becomes 3, "fixed" switches
        // the type to TextoFixo and makes i 4, then "req" makes i 5, which equals the word count.
        if (i < partes.size() && partes[i] == "fixed") { c.tipo = TipoCampo::TextoFixo; ++i; }
    } else if (tipo == "decimal") {
        if (partes.size() < 3) throw invalida();
        // The precision and scale must be one word with no blank after the comma. "15,2" gives
        // tamanho 15 and decimais 2. "15, 2" fails: its third word "15," splits into one piece,
        // and "2" would also be left over. Empty pieces are dropped, so "15,,2" still reads as 15
        // and 2.
        auto ps = separa(partes[2], ',');
        if (ps.size() != 2) throw invalida();
        c.tipo = TipoCampo::Decimal;
        c.tamanho = numero(ps[0], tabela);
        c.decimais = numero(ps[1], tabela);
        i = 3;
    } else if (tipo == "i2") c.tipo = TipoCampo::SmallInt;
    else if (tipo == "i4") c.tipo = TipoCampo::Inteiro;
    else if (tipo == "r8") c.tipo = TipoCampo::Double;
    else if (tipo == "date") c.tipo = TipoCampo::Data;
    else if (tipo == "time") c.tipo = TipoCampo::Hora;
    else if (tipo == "timestamp") c.tipo = TipoCampo::DataHora;
    else if (tipo == "memo") c.tipo = TipoCampo::Memo;
    else if (tipo == "blob") c.tipo = TipoCampo::Blob;
    else throw invalida();
    // "req" is optional and marks the column as required; for "EMPRESA i4 req" it sets requerido
    // and leaves i at 3.
    if (i < partes.size() && partes[i] == "req") { c.requerido = true; ++i; }
    // Any word left over makes the whole item invalid instead of being ignored. This covers a
    // width given to a type without one, as in "CODIF i4 10", a misspelled flag, and "fixed" after
    // a decimal.
    if (i != partes.size()) throw invalida();
    return c;
}

// Builds one DefinicaoTabela per kTabelas entry, in table order, with the columns parsed in
// written order. The first malformed column throws straight out of monta, so no partial vector is
// ever returned. Trace for the TABFUNCAO entry: its list splits into "FUNCAO string 2 req" and
// "NOME string 60", which give a required Texto of width 2 and a Texto of width 60 without the
// required mark.
std::vector<DefinicaoTabela> monta() {
    std::vector<DefinicaoTabela> r;
    // std::size works because kTabelas is a real array; reserving once avoids regrowth while the
    // definitions are pushed.
    r.reserve(std::size(kTabelas));
    for (const Entrada& e : kTabelas) {
        // The brace order follows DefinicaoTabela's members: table name, record-set name, then the
        // column vector, left empty and filled below.
        DefinicaoTabela d{e.tabela, e.recordSet, {}};
        for (std::string_view c : separa(e.campos, ';')) d.campos.push_back(interpreta(c, e.tabela));
        r.push_back(std::move(d));
    }
    return r;
}

} // namespace

const std::vector<DefinicaoTabela>& definicoes() {
    // monta runs only on the first call, and the language makes that initialization safe when two
    // threads call at once. If monta throws, the static stays uninitialized and the next call runs
    // monta again.
    static const std::vector<DefinicaoTabela> todas = monta();
    // The vector lives until the program exits, so references and pointers into it, such as the
    // one definicao returns, never dangle.
    return todas;
}

// Searches every table definition in order and returns the first one iguaisSemCaixa matches, or
// nullptr when none does, so callers must check the result. A first call here also builds the
// definitions, so it can throw Erro from a bad entry.
const DefinicaoTabela* definicao(std::string_view tabela) {
    for (const DefinicaoTabela& d : definicoes())
        if (iguaisSemCaixa(d.tabela, tabela)) return &d;
    return nullptr;
}

} // namespace kimb::troca
