/*
 * Accounting database of one fiscal year, as the consolidation module uses it.
 *
 * The suite's schema tool owns the full schema of this database. This script
 * holds only the part this module relies on: the tables and columns it reads
 * and writes, their primary keys and links, the generators, the triggers it
 * switches off and on around bulk writes, and the numbering triggers for rows
 * inserted with key 0. It serves to build test and demonstration databases.
 *
 * Apply to an empty dialect-3 database whose default character set is
 * WIN1252:   isql-fb -q -i schema/kimb.sql DATABASE
 * The rows every database needs (VERSAO, CADCLI, TABEMPRESA) are added by the
 * creation routine, not here. The program's user XTQRPDU0 is created outside.
 *
 * Money amounts are DOUBLE PRECISION in most tables, NUMERIC(15,2) in a few.
 * Flags and balance accumulators carry the defaults the suite's database
 * gives them ('N', 0): a row written without them gets them.
 * Texts are WIN1252; this file itself is plain ASCII.
 */

/* ---------------------------------------------------------------- generators */

/* Key generators the module moves past the keys it writes. */
CREATE GENERATOR GEN_DESPES;
CREATE GENERATOR GEN_ORDPAG;
CREATE GENERATOR GEN_CHEQORD;
CREATE GENERATOR GEN_ORDCRE;
/* Generators of our own for the tables that number rows inserted with key 0. */
CREATE GENERATOR GEN_DESALD;
CREATE GENERATOR GEN_RESERVA;
CREATE GENERATOR GEN_TRANSFERENCIA;
CREATE GENERATOR GEN_CONDIA_TCE;
CREATE GENERATOR GEN_RATEIO_PAGAMENTO;

/* ---------------------------------------------------------------- exceptions */

CREATE EXCEPTION E_PERIODO_ENCERRADO 'Periodo encerrado: a data do lancamento nao e posterior a trava (CADCLI.TRAVA).';

/* -------------------------------------------------------------------- tables */

/* Client record: one row, the owner of the database. */
CREATE TABLE CADCLI (
    EMPRESA     INTEGER,
    CLNT1       VARCHAR(80),
    ENDERE      VARCHAR(80),
    CGC         VARCHAR(18),
    EST         VARCHAR(2),
    MEXER       VARCHAR(4),
    TRAVA       DATE,
    TRAVADIARIO DATE,
    BLOQBANCO   VARCHAR(1),
    BLOQNOME    VARCHAR(30),
    BLOQMSG     VARCHAR(255),
    BAIXA       VARCHAR(1)
);

/* Number of the last schema script applied by the schema tool. */
CREATE TABLE VERSAO (
    NROSCRIPT INTEGER NOT NULL
);

CREATE TABLE PARAMORC (
    EXECUCAO VARCHAR(1)
);

CREATE TABLE LOGO (
    LOGO   BLOB SUB_TYPE 0,
    MOSTRA CHAR(1)
);

CREATE TABLE TIPO_DOC_FINANCEIRO (
    CODIGO    INTEGER NOT NULL,
    DESCRICAO VARCHAR(60),
    REGPADRAO VARCHAR(1),
    CONSTRAINT PK_TIPO_DOC_FINANCEIRO PRIMARY KEY (CODIGO)
);

/* Breakdown of confirmed payment orders over documents and accounts. */
CREATE TABLE RATEIO_PAGAMENTO (
    ID           INTEGER NOT NULL,
    ORDPG        INTEGER,
    ITEM         INTEGER,
    PKEMP        INTEGER,
    NEMPG        INTEGER,
    NUMSUB       INTEGER,
    DESCO        DOUBLE PRECISION,
    ANULA        DOUBLE PRECISION,
    CONTA        VARCHAR(12),
    CHEQN        VARCHAR(8),
    VALOR        DOUBLE PRECISION,
    DTLAN        DATE,
    EMPRESA      INTEGER,
    ORDPGSEQ     INTEGER,
    TIPODOCFINAN INTEGER,
    CHEQORDR     INTEGER,
    FICHAREC     INTEGER,
    CONSTRAINT PK_RATEIO_PAGAMENTO PRIMARY KEY (ID)
);

/*
 * The tables carried by the exchange file, in file order. Columns that the
 * export takes from joined tables (the entity code of movements, names of
 * units and revenue codes, ...) are not columns here.
 */

CREATE TABLE TABEMPRESA (
    EMPRESA               INTEGER NOT NULL,
    NOME                  VARCHAR(80) NOT NULL,
    ENDERECO              VARCHAR(60),
    FONE                  VARCHAR(15),
    FAX                   VARCHAR(15),
    BANCO                 VARCHAR(3),
    AGENCIA               VARCHAR(6),
    CONTA                 VARCHAR(15),
    CONTATO               VARCHAR(30),
    BAIRRO                VARCHAR(60),
    TIPO                  INTEGER,
    MNOME                 VARCHAR(1),
    CODIF                 INTEGER,
    CODAUDESP             INTEGER,
    CGC                   VARCHAR(18),
    NEMPG                 INTEGER,
    NEMP                  VARCHAR(1),
    PODER                 VARCHAR(2),
    NEMPGEX               INTEGER,
    NEMPGRE               INTEGER,
    ORDPGSEQ              INTEGER,
    CEP                   VARCHAR(9),
    NOME_CONT             VARCHAR(40),
    CPF_CONT              VARCHAR(14),
    CRC_CONT              VARCHAR(20),
    UF_CRC_CONT           VARCHAR(2),
    NOME_TESOU            VARCHAR(40),
    CPF_TESOU             VARCHAR(14),
    NOME_ORDENA           VARCHAR(40),
    CPF_ORDENA            VARCHAR(14),
    CARGO_ORDENA          VARCHAR(45),
    NOME_FINAN            VARCHAR(40),
    CPF_FINAN             VARCHAR(14),
    CARGO_FINAN           VARCHAR(45),
    NOME_AUTORID          VARCHAR(40),
    CPF_AUTORID           VARCHAR(14),
    CARGO_AUTORID         VARCHAR(45),
    ADM                   VARCHAR(1),
    CARGO_TESOU           VARCHAR(45),
    COD_TCE               VARCHAR(10),
    GERA_AUDESP           VARCHAR(1),
    RG_CONT               VARCHAR(15),
    END_CONT              VARCHAR(80),
    FONE_CONT             VARCHAR(13),
    FILIACAO_CONT         VARCHAR(255),
    INIMANDATO_CONT       VARCHAR(4),
    FIMMANDATO_CONT       VARCHAR(4),
    EMAIL_CONT            VARCHAR(50),
    RG_TESOU              VARCHAR(15),
    END_TESOU             VARCHAR(80),
    FONE_TESOU            VARCHAR(13),
    FILIACAO_TESOU        VARCHAR(255),
    INIMANDATO_TESOU      VARCHAR(4),
    FIMMANDATO_TESOU      VARCHAR(4),
    EMAIL_TESOU           VARCHAR(50),
    RG_ORDENA             VARCHAR(15),
    END_ORDENA            VARCHAR(80),
    FONE_ORDENA           VARCHAR(13),
    FILIACAO_ORDENA       VARCHAR(255),
    INIMANDATO_ORDENA     VARCHAR(4),
    FIMMANDATO_ORDENA     VARCHAR(4),
    EMAIL_ORDENA          VARCHAR(50),
    RG_FINAN              VARCHAR(15),
    END_FINAN             VARCHAR(80),
    FONE_FINAN            VARCHAR(13),
    FILIACAO_FINAN        VARCHAR(255),
    INIMANDATO_FINAN      VARCHAR(4),
    FIMMANDATO_FINAN      VARCHAR(4),
    EMAIL_FINAN           VARCHAR(50),
    RG_AUTORID            VARCHAR(15),
    END_AUTORID           VARCHAR(80),
    FONE_AUTORID          VARCHAR(13),
    FILIACAO_AUTORID      VARCHAR(255),
    INIMANDATO_AUTORID    VARCHAR(4),
    FIMMANDATO_AUTORID    VARCHAR(4),
    EMAIL_AUTORID         VARCHAR(50),
    RESP_LIQUIDA          VARCHAR(20),
    MATR_ORDENA           VARCHAR(10),
    DATA_EXT              DATE,
    CODIGO_ORG            VARCHAR(2),
    MOSTRA_WEB            VARCHAR(1) NOT NULL,
    USA_TABCUSTO          VARCHAR(1),
    QTDNIVEL_TABCUSTO     INTEGER,
    SEPARA_TABCUSTO       VARCHAR(1),
    N1_TABCUSTO           INTEGER,
    N2_TABCUSTO           INTEGER,
    N3_TABCUSTO           INTEGER,
    N4_TABCUSTO           INTEGER,
    N5_TABCUSTO           INTEGER,
    N6_TABCUSTO           INTEGER,
    N7_TABCUSTO           INTEGER,
    N8_TABCUSTO           INTEGER,
    TIPO_TCE              INTEGER,
    BAIRRO_CONT           VARCHAR(20),
    BAIRRO_TESOU          VARCHAR(20),
    BAIRRO_ORDENA         VARCHAR(20),
    BAIRRO_FINAN          VARCHAR(20),
    BAIRRO_AUTORID        VARCHAR(20),
    CIDADE_CONT           VARCHAR(40),
    CIDADE_TESOU          VARCHAR(40),
    CIDADE_ORDENA         VARCHAR(40),
    CIDADE_FINAN          VARCHAR(40),
    CIDADE_AUTORID        VARCHAR(40),
    UF_CONT               VARCHAR(2),
    UF_TESOU              VARCHAR(2),
    UF_ORDENA             VARCHAR(2),
    UF_FINAN              VARCHAR(2),
    UF_AUTORID            VARCHAR(2),
    CEP_CONT              VARCHAR(9),
    CEP_TESOU             VARCHAR(9),
    CEP_ORDENA            VARCHAR(9),
    CEP_FINAN             VARCHAR(9),
    CEP_AUTORID           VARCHAR(9),
    CARGO_CONTADOR        VARCHAR(45),
    NORDPG                VARCHAR(1),
    BLOQ_CONTAS           DATE,
    BLOQ_DIARIOTCE        DATE,
    BLOQ_DIARIOKIMB       DATE,
    DATA_INICIO           DATE,
    NOME_GESTOR           VARCHAR(40),
    RG_GESTOR             VARCHAR(15),
    CPF_GESTOR            VARCHAR(14),
    UF_GESTOR             VARCHAR(2),
    INIMANDATO_GESTOR     DATE,
    FIMMANDATO_GESTOR     DATE,
    END_GESTOR            VARCHAR(80),
    EMAIL_GESTOR          VARCHAR(50),
    CIDADE_GESTOR         VARCHAR(40),
    CEP_GESTOR            VARCHAR(9),
    CARGO_GESTOR          VARCHAR(45),
    BAIRRO_GESTOR         VARCHAR(20),
    FONE_GESTOR           VARCHAR(20),
    EMAIL_EMPRESA         VARCHAR(50),
    RG_EMISSOR_GESTOR     VARCHAR(10),
    RG_EMISSOR_AUTORID    VARCHAR(10),
    RG_EMISSOR_CONT       VARCHAR(10),
    RG_EMISSOR_FINAN      VARCHAR(10),
    RG_EMISSOR_ORDENA     VARCHAR(10),
    RG_EMISSOR_TESOU      VARCHAR(10),
    CRC_CONT_UF           VARCHAR(2),
    FIMMANDATO_AUTORIDADE DATE,
    FIMMANDATO_CONTADOR   DATE,
    FIMMANDATO_FINANCAS   DATE,
    FIMMANDATO_ORDENADOR  DATE,
    FIMMANDATO_TESOUREIRO DATE,
    INIMANDATO_AUTORIDADE DATE,
    INIMANDATO_CONTADOR   DATE,
    INIMANDATO_FINANCAS   DATE,
    INIMANDATO_ORDENADOR  DATE,
    INIMANDATO_TESOUREIRO DATE,
    CODMUNTCE             INTEGER,
    INCORPORADO           VARCHAR(1),
    WEBIP                 VARCHAR(22),
    WEBPORTAFDB           VARCHAR(5),
    WEBCAMINHOFDB         VARCHAR(200),
    COD_UNID              INTEGER,
    CODLO_TCE             VARCHAR(7),
    CONTEMPLA_MG          VARCHAR(5),
    PERC_MG               DOUBLE PRECISION,
    TRAVA                 DATE,
    TRAVADIARIO           DATE,
    TRAVAFINAL            DATE,
    NEXTRA                INTEGER,
    EMPRESA_UG            INTEGER,
    CONSTRAINT PK_TABEMPRESA PRIMARY KEY (EMPRESA)
);

CREATE TABLE TABFUNCAO (
    FUNCAO VARCHAR(2) NOT NULL,
    NOME   VARCHAR(60),
    CONSTRAINT PK_TABFUNCAO PRIMARY KEY (FUNCAO)
);

CREATE TABLE TABSUBFUNCAO (
    SUBFUNCAO VARCHAR(3) NOT NULL,
    NOME      VARCHAR(60),
    CONSTRAINT PK_TABSUBFUNCAO PRIMARY KEY (SUBFUNCAO)
);

CREATE TABLE FONINDUSO (
    FONINDUSO INTEGER NOT NULL,
    DESCRICAO VARCHAR(100),
    CONSTRAINT PK_FONINDUSO PRIMARY KEY (FONINDUSO)
);

CREATE TABLE FONGRUPO (
    FONGRUPO     VARCHAR(3) NOT NULL,
    FONGRUPODESC VARCHAR(70) NOT NULL,
    FONTIPO      INTEGER,
    CONSTRAINT PK_FONGRUPO PRIMARY KEY (FONGRUPO)
);

CREATE TABLE FONCODIGO (
    FONCODIGO     VARCHAR(4) NOT NULL,
    FONCODIGODESC VARCHAR(250) NOT NULL,
    TIPO          VARCHAR(1) NOT NULL,
    FONCODIGOTCE  VARCHAR(4),
    VINCULADO     VARCHAR(1),
    CONSTRAINT PK_FONCODIGO PRIMARY KEY (FONCODIGO)
);

CREATE TABLE EVENTOGRUPO (
    EVGRUPO     VARCHAR(3) NOT NULL,
    EVGRUPONOME VARCHAR(45),
    CONSTRAINT PK_EVENTOGRUPO PRIMARY KEY (EVGRUPO)
);

CREATE TABLE EVCODIGO (
    EVGRUPO  VARCHAR(3) NOT NULL,
    EVCODIGO VARCHAR(3) NOT NULL,
    EVNOME   VARCHAR(45),
    CATEC    VARCHAR(12),
    CONSTRAINT PK_EVCODIGO PRIMARY KEY (EVGRUPO, EVCODIGO)
);

CREATE TABLE VINGRUPO (
    VINGRUPO     VARCHAR(3) NOT NULL,
    VINGRUPONOME VARCHAR(40),
    CONSTRAINT PK_VINGRUPO PRIMARY KEY (VINGRUPO)
);

CREATE TABLE VINCODIGO (
    VINGRUPO       VARCHAR(3) NOT NULL,
    VINCODIGO      VARCHAR(3) NOT NULL,
    VINCODIGONOME  VARCHAR(40),
    CLASSE         VARCHAR(1),
    TIPO           VARCHAR(1),
    EMPRESA        INTEGER,
    FONGRUPO       VARCHAR(3),
    FONCODIGO      VARCHAR(4),
    DT_INSERIR     DATE,
    DT_ALTERAR     DATE,
    VINCODIGO_TCE  VARCHAR(4),
    REENVIO        INTEGER,
    TIPOREENVIO    VARCHAR(9),
    VINCULO_TCE    VARCHAR(15),
    VINCODIGO_TCE2 VARCHAR(7),
    VINCULADO      VARCHAR(1),
    SAUDE          VARCHAR(1),
    ENSINO         VARCHAR(1),
    FUNDEB         VARCHAR(1),
    FMDCA          VARCHAR(1),
    DETALHAMENTO   VARCHAR(255),
    ENVIADO_TCE    VARCHAR(2),
    PADRAO         VARCHAR(1),
    CONSTRAINT PK_VINCODIGO PRIMARY KEY (VINGRUPO, VINCODIGO)
);

CREATE TABLE DESFOR (
    CODIF              INTEGER NOT NULL,
    NOME               VARCHAR(50),
    ENDER              VARCHAR(80),
    COMPL              VARCHAR(20),
    CEP                VARCHAR(9),
    CEPCI              VARCHAR(30),
    UF                 VARCHAR(2),
    INSMF              VARCHAR(18),
    INEST              VARCHAR(15),
    VENCI              TIMESTAMP,
    BANCO              VARCHAR(3),
    AGENC              VARCHAR(6),
    CONTA              VARCHAR(15),
    TELEF              VARCHAR(15),
    FAX                VARCHAR(15),
    VALOR              DOUBLE PRECISION,
    EMAED              DOUBLE PRECISION,
    CONTATO            VARCHAR(30),
    DTCAD              DATE,
    EMAIL              VARCHAR(100),
    SITE               VARCHAR(100),
    MODCONTA           VARCHAR(2),
    CODTIP             VARCHAR(2),
    NOM_FANT           VARCHAR(50),
    CODATIV            INTEGER,
    DTALTERA           DATE,
    PISPASEP           VARCHAR(20),
    DT_ALTERAR         DATE,
    DT_INSERIR         DATE,
    NUMERO             VARCHAR(20),
    BAIRRO             VARCHAR(60),
    TIPO_EMPRESA       VARCHAR(10),
    NACIONALIDADE      VARCHAR(15),
    REENVIO            INTEGER,
    DOC_XML            VARCHAR(20),
    SEFIP_CBO          VARCHAR(8),
    SEFIP_CATEG        VARCHAR(3),
    SEFIP_OCORRENCIA   VARCHAR(2),
    SEFIP_CTPS         VARCHAR(7),
    SEFIP_CTPS_SERIE   VARCHAR(5),
    AUDESP_TIPO        INTEGER,
    AUDESP_NUMERO      VARCHAR(20),
    TIPOREENVIO        VARCHAR(9),
    CODIGO_SIA         INTEGER,
    NIM                DOUBLE PRECISION,
    CODMUNIC           INTEGER,
    CRCINSC            VARCHAR(15),
    CRCGRUPO           VARCHAR(15),
    VALCAPSOCIAL       NUMERIC(15,2),
    OBSER              BLOB SUB_TYPE TEXT,
    SIMPLESNACIONAL    VARCHAR(3),
    BLOQ_OPCAO         VARCHAR(1),
    TIPO_BLOQ          VARCHAR(50),
    DATA_BLOQ          DATE,
    DESCRICAO_BLOQ     VARCHAR(255),
    MSG_BLOQ           VARCHAR(100),
    ISS                DOUBLE PRECISION,
    INSCIM             VARCHAR(15),
    RESTPED_BLOQ       VARCHAR(1),
    RESTEMP_BLOQ       VARCHAR(1),
    RESTPAG_BLOQ       VARCHAR(1),
    TIPO_EMPRESA_TCE   INTEGER,
    CODRUA             INTEGER,
    CODBAIRRO          INTEGER,
    CODCIDADE          INTEGER,
    MATRICULA          VARCHAR(20),
    CARGO              VARCHAR(40),
    DATA_VALIDADE      DATE,
    CODPENALIDADE      INTEGER,
    OPCAO_BLOQ         VARCHAR(50),
    DATA_BLOQ_FIM      DATE,
    ID                 VARCHAR(20),
    IDUG               VARCHAR(20),
    CRC_DTINSC         TIMESTAMP,
    CRC_DTRENOV        TIMESTAMP,
    CRC_DTVALID        TIMESTAMP,
    DOC_TIPO_XML       VARCHAR(2),
    INSMF_TIPO_BORDERO VARCHAR(2),
    INSMF_BORDERO      VARCHAR(18),
    ATIVTEXTO          BLOB SUB_TYPE TEXT,
    CODIF_UG           INTEGER,
    EMPRESA_UG         INTEGER,
    CONSTRAINT PK_DESFOR PRIMARY KEY (CODIF)
);

CREATE TABLE CONTRATOS (
    CODIGO              VARCHAR(7) NOT NULL,
    DTASSI              DATE,
    DTPUBL              DATE,
    FLEGAL              VARCHAR(15),
    MODALI              VARCHAR(20),
    NPROLI              VARCHAR(20),
    OBJETO              VARCHAR(60),
    RESPON              VARCHAR(60),
    OBJETI              VARCHAR(60),
    VALCON              DOUBLE PRECISION,
    TIPOCO              CHAR(2) NOT NULL,
    FORPAG              BLOB SUB_TYPE TEXT,
    GARANT              CHAR(2),
    VIGENI              DATE NOT NULL,
    VIGENF              DATE NOT NULL,
    SUBCON              CHAR(1),
    CPFTRA              VARCHAR(14),
    REGEXE              CHAR(1),
    CPFLEG              VARCHAR(11),
    VEICPUB             VARCHAR(60),
    DTANULA             DATE,
    MOTIANU             VARCHAR(100),
    DTPUBANU            DATE,
    VEICANU             VARCHAR(60),
    TIPOANU             CHAR(1),
    CODIF               INTEGER,
    NUMOBRA             INTEGER,
    EMPRESA             INTEGER,
    REENVIO             INTEGER,
    ANO                 INTEGER,
    CONTRATO_XML        VARCHAR(20),
    OBJETO_COMPLETO     BLOB SUB_TYPE TEXT,
    TIPOREENVIO         VARCHAR(9),
    TIPOCOOBRA          VARCHAR(2),
    CONTRATONUM         VARCHAR(30),
    NUMLICMOD           VARCHAR(7),
    DTESTORNOANULA      DATE,
    RESPON_DOC          VARCHAR(15),
    MULTA_RESCISORIA    VARCHAR(256),
    MULTA_INADIMPLENCIA VARCHAR(256),
    SEQUENCIA           INTEGER,
    REIMPLANTA          VARCHAR(1),
    ATAREGPRECO         VARCHAR(1),
    VALPROP             DOUBLE PRECISION,
    VALEST              DOUBLE PRECISION,
    VALFED              DOUBLE PRECISION,
    FUNDLEGAL           VARCHAR(50),
    PROCLIC             VARCHAR(9),
    NUMLIC              INTEGER,
    NUMANU              VARCHAR(10),
    BALCO_DEBITO        VARCHAR(21),
    AQUIS_IMEDIATA      CHAR(1),
    TIPOFORPAG          INTEGER,
    EMPENHADOANT        NUMERIC(15,2),
    EMPENHADO           NUMERIC(15,2),
    LIQUIDADOANT        NUMERIC(15,2),
    LIQUIDADO           NUMERIC(15,2),
    ADITADO             NUMERIC(15,2),
    SALDOEMPENHAR       NUMERIC(15,2),
    SALDOLIQUIDAR       NUMERIC(15,2),
    ID_CONTRATO         VARCHAR(20),
    MODALIDADE_LIC      VARCHAR(2),
    FUNDAMENTACAOLEGAL  VARCHAR(2),
    JUSTIFICATIVA       VARCHAR(250),
    RAZAOESCOLHA        VARCHAR(245),
    NUM_INSTRCONTRATO   VARCHAR(3),
    CHAMADAPUB          VARCHAR(1),
    TCE_CODORGAOOFICIAL INTEGER,
    CONSTRAINT PK_CONTRATOS PRIMARY KEY (CODIGO)
);

CREATE TABLE CADCONV (
    CONVENIO           INTEGER NOT NULL,
    VINGRUPO           VARCHAR(3),
    VINCODIGO          VARCHAR(3),
    BALCO              VARCHAR(6),
    TIPO               VARCHAR(2),
    NOME               VARCHAR(50),
    ESPECIF            VARCHAR(254),
    DATA               TIMESTAMP,
    PRAZO              INTEGER,
    TPEM               VARCHAR(3),
    VALOR              DOUBLE PRECISION,
    AGENTE             VARCHAR(45),
    NUMERO             VARCHAR(7),
    DTVENC             TIMESTAMP,
    DTPUB              TIMESTAMP,
    TIPOPRES           VARCHAR(30),
    NUMCONV            VARCHAR(12),
    CODIF              INTEGER,
    FONGRUPO           VARCHAR(3),
    FONCODIGO          VARCHAR(4),
    LEGISLACAOTIPO     INTEGER,
    LEGISLACAONUM      VARCHAR(12),
    PROCESSO           VARCHAR(10),
    NUMOBRA            INTEGER,
    EMPRESA            INTEGER,
    CONTA              VARCHAR(12),
    CODIF_CONC         INTEGER,
    DT_ALTERAR         DATE,
    DT_INSERIR         DATE,
    PARTICFAVOR        NUMERIC(15,2),
    PARTICCONC         NUMERIC(15,2),
    TIPOCONC           VARCHAR(25),
    TIPOFAVOREC        VARCHAR(25),
    MODALIDADE         VARCHAR(35),
    NUMPARCELA         INTEGER,
    REENVIO            INTEGER,
    ANO                INTEGER,
    FUNCAO             VARCHAR(2),
    TIPOREENVIO        VARCHAR(9),
    VALORCONTRAPARTIDA NUMERIC(15,2),
    NOMEVEICPUB        VARCHAR(50),
    NUMEDICAOPUB       VARCHAR(20),
    REIMPLANTA         VARCHAR(1),
    NUMCONV_PADRAOTCE  VARCHAR(12),
    CONVBALCO_TCE      VARCHAR(21),
    NUMTERMO           VARCHAR(10),
    UNIMEDIDA          VARCHAR(5),
    METAFISICA         DOUBLE PRECISION,
    CODRE              VARCHAR(25),
    SEQ_ORDCRO         INTEGER,
    TIPOESFERA         VARCHAR(1),
    PR_CODSIT          VARCHAR(9),
    ID_COD_FORNECEDOR  INTEGER,
    ID_CONVENIOINICIAL VARCHAR(20),
    CONSTRAINT PK_CADCONV PRIMARY KEY (CONVENIO)
);

CREATE TABLE CONPLA (
    BALCO      VARCHAR(6) NOT NULL,
    TIP        VARCHAR(1),
    TITCO      VARCHAR(50),
    D_C        VARCHAR(1),
    CREDIT     DOUBLE PRECISION,
    DEBIT      DOUBLE PRECISION,
    SALDO      DOUBLE PRECISION,
    CODIGO_TCE VARCHAR(20),
    SEQ_TCE    VARCHAR(10),
    DT_INSERIR DATE,
    DT_ALTERAR DATE,
    CONSTRAINT PK_CONPLA PRIMARY KEY (BALCO)
);

CREATE TABLE CONPLA_KIMB (
    EMPRESA    INTEGER NOT NULL,
    BALCO      VARCHAR(6) NOT NULL,
    TIP        VARCHAR(1),
    TITCO      VARCHAR(50),
    D_C        VARCHAR(1),
    CREDIT     DOUBLE PRECISION,
    DEBIT      DOUBLE PRECISION,
    SALDO      DOUBLE PRECISION,
    CODIGO_TCE VARCHAR(20),
    SEQ_TCE    VARCHAR(10),
    DT_INSERIR DATE,
    DT_ALTERAR DATE,
    CONSTRAINT PK_CONPLA_KIMB PRIMARY KEY (EMPRESA, BALCO)
);

CREATE TABLE DESCON (
    BANCO                  VARCHAR(3) NOT NULL,
    CONTA                  VARCHAR(12) NOT NULL,
    BALCO                  VARCHAR(6) NOT NULL,
    RECUR                  VARCHAR(16),
    DTLAN                  TIMESTAMP,
    TIPO                   VARCHAR(2),
    VINGRUPO               VARCHAR(3) NOT NULL,
    VINCODIGO              VARCHAR(3) NOT NULL,
    CREDI                  DOUBLE PRECISION DEFAULT 0,
    DEBIT                  DOUBLE PRECISION DEFAULT 0,
    SALDO                  DOUBLE PRECISION,
    SALDOINICIAL           DOUBLE PRECISION,
    SALDOBANCO             DOUBLE PRECISION,
    AGENCIA                VARCHAR(6),
    BALCO_TCE              VARCHAR(21),
    CONVENIO               VARCHAR(10),
    MODCONTA               VARCHAR(2),
    FONGRUPO               VARCHAR(3),
    FONCODIGO              VARCHAR(3),
    TIPOCONTRATO           VARCHAR(1),
    EMPRESA                INTEGER,
    DTALTERA               DATE,
    CONTAC                 VARCHAR(16),
    DT_INSERIR             DATE,
    DT_ALTERAR             DATE,
    DATA_ENCERRA           DATE,
    REENVIO                INTEGER,
    CONTA_XML              VARCHAR(20),
    DV_CONTA_XML           VARCHAR(1),
    AGENCIA_XML            VARCHAR(7),
    DVAGENCIA_XML          VARCHAR(1),
    CODIGO_UG_BANCO        INTEGER,
    CODIGO_GT_BANCO        INTEGER,
    FUNDO                  INTEGER,
    XML_CONCILIA           VARCHAR(1),
    TIPOREENVIO            VARCHAR(9),
    CLASSPI                VARCHAR(2),
    FONINDUSO              INTEGER,
    FONRO                  INTEGER,
    AGENCIA_BORDERO        VARCHAR(10),
    OPERCAO_BORDERO        VARCHAR(10),
    CONTA_BORDERO          VARCHAR(20),
    NOME_COMPLETO          VARCHAR(150),
    TIPO_AL                VARCHAR(1),
    CLASS_AL               VARCHAR(1),
    MASCARA                VARCHAR(18),
    PODER_TCE              VARCHAR(2),
    ORGAO_TCE              VARCHAR(3),
    COD_RELACIONAMENTO_TCE INTEGER,
    VINTIPO                INTEGER,
    TRAVA_CONCILIA         DATE,
    TIPOAPLICMG            VARCHAR(2),
    TRAVA_CONC_USUARIO     DATE,
    COD                    VARCHAR(11),
    ENVIADO_TCE            VARCHAR(2),
    SALDOINICIAL_MS        DOUBLE PRECISION,
    CONSTRAINT PK_DESCON PRIMARY KEY (CONTA)
);

CREATE TABLE BANCOS (
    BANCO    VARCHAR(3) NOT NULL,
    SIGLA    VARCHAR(14),
    NOME     VARCHAR(40),
    DTINIC   TIMESTAMP,
    CONVENIO INTEGER,
    CONSTRAINT PK_BANCOS PRIMARY KEY (BANCO)
);

CREATE TABLE AGENCIA (
    AGENCIA     VARCHAR(6) NOT NULL,
    DVAGENCIA   VARCHAR(1),
    NOMEAGENCIA VARCHAR(100),
    ENDERECO    VARCHAR(60),
    BAIRRO      VARCHAR(50),
    CEP         VARCHAR(8),
    CIDADE      VARCHAR(50),
    FONE        VARCHAR(17),
    BANCO       VARCHAR(3),
    UF          VARCHAR(2),
    CODCIDADE   INTEGER,
    CONSTRAINT PK_AGENCIA PRIMARY KEY (AGENCIA)
);

CREATE TABLE TABPODER (
    PODER  VARCHAR(2) NOT NULL,
    NOME   VARCHAR(60),
    CODTCE VARCHAR(20),
    CONSTRAINT PK_TABPODER PRIMARY KEY (PODER)
);

CREATE TABLE TABORGAO (
    PODER     VARCHAR(2) NOT NULL,
    ORGAO     VARCHAR(3) NOT NULL,
    NOME      VARCHAR(60),
    CODAUDESP INTEGER,
    CODTCE    VARCHAR(20),
    CONSTRAINT PK_TABORGAO PRIMARY KEY (PODER, ORGAO)
);

CREATE TABLE TABUNIDADE (
    PODER      VARCHAR(2) NOT NULL,
    ORGAO      VARCHAR(3) NOT NULL,
    UNIDADE    VARCHAR(2) NOT NULL,
    NOME       VARCHAR(60),
    CODLO      VARCHAR(8),
    CODAUDESP  INTEGER,
    DT_INSERIR DATE,
    DT_ALTERAR DATE,
    LEI_NUMERO INTEGER,
    DT_LEI     DATE,
    CODTCE     VARCHAR(20),
    CONSTRAINT PK_TABUNIDADE PRIMARY KEY (PODER, ORGAO, UNIDADE)
);

CREATE TABLE TABPROJATIV (
    PROJATIV        VARCHAR(4) NOT NULL,
    NOME            VARCHAR(120),
    DT_INSERIR      DATE,
    DT_ALTERAR      DATE,
    INDICADOR       VARCHAR(100),
    UNIDADE         VARCHAR(100),
    UNIDADE_MT      VARCHAR(2),
    REENVIO         VARCHAR(2),
    TIPOREENVIO     VARCHAR(1),
    TIPO            INTEGER NOT NULL,
    PRODUTO_TCE     VARCHAR(5),
    ENVIADO_TCE     VARCHAR(2),
    CODCADUNIMEDIDA INTEGER,
    CONSTRAINT PK_TABPROJATIV PRIMARY KEY (PROJATIV)
);

CREATE TABLE TABPROGRAMA (
    PROGRAMA    VARCHAR(4) NOT NULL,
    NOME        VARCHAR(120),
    DT_INSERIR  DATE,
    DT_ALTERAR  DATE,
    OBJETIVO    BLOB SUB_TYPE TEXT,
    PUBLICO     VARCHAR(100),
    TIPO        VARCHAR(1) NOT NULL,
    REENVIO     VARCHAR(2),
    TIPOREENVIO VARCHAR(1),
    CLASSIF     VARCHAR(1),
    TCE_PUBLICO VARCHAR(4),
    OBJ_MILENIO INTEGER,
    CONSTRAINT PK_TABPROGRAMA PRIMARY KEY (PROGRAMA)
);

CREATE TABLE TABCATEGORIA (
    CATEGORIA VARCHAR(1) NOT NULL,
    NOME      VARCHAR(60),
    VALIDO    VARCHAR(1),
    CONSTRAINT PK_TABCATEGORIA PRIMARY KEY (CATEGORIA)
);

CREATE TABLE TABMODALIDADE (
    MODALIDADE VARCHAR(2) NOT NULL,
    NOME       VARCHAR(60),
    VALIDO     VARCHAR(1),
    CONSTRAINT PK_TABMODALIDADE PRIMARY KEY (MODALIDADE)
);

CREATE TABLE TABGRUPO (
    GRUPO  VARCHAR(1) NOT NULL,
    NOME   VARCHAR(60),
    VALIDO VARCHAR(1),
    CONSTRAINT PK_TABGRUPO PRIMARY KEY (GRUPO)
);

CREATE TABLE TABELEMENTO (
    ELEMENTO VARCHAR(2) NOT NULL,
    NOME     VARCHAR(60),
    VALIDO   VARCHAR(1),
    CONSTRAINT PK_TABELEMENTO PRIMARY KEY (ELEMENTO)
);

CREATE TABLE TABCATEC (
    CATEGORIA     VARCHAR(1) NOT NULL,
    GRUPO         VARCHAR(1) NOT NULL,
    MODALIDADE    VARCHAR(2) NOT NULL,
    ELEMENTO      VARCHAR(2) NOT NULL,
    DESDOBRO      VARCHAR(2) NOT NULL,
    NOME          VARCHAR(60) NOT NULL,
    COD_TCE       VARCHAR(20),
    CATEC         VARCHAR(12),
    VALIDO        VARCHAR(1),
    TIPO_CAT      VARCHAR(1),
    IMPORTADO     VARCHAR(1),
    CATEC_ORIGEM  VARCHAR(12),
    CONTA_SIOPS   VARCHAR(25),
    CONTA_SICONFI VARCHAR(25),
    CONSTRAINT PK_TABCATEC PRIMARY KEY (CATEGORIA, GRUPO, MODALIDADE, ELEMENTO, DESDOBRO)
);

CREATE TABLE DESORC (
    FICHA                  INTEGER NOT NULL,
    PODER                  VARCHAR(2) NOT NULL,
    ORGAO                  VARCHAR(3) NOT NULL,
    UNIDADE                VARCHAR(2) NOT NULL,
    FUNCAO                 VARCHAR(2),
    SUBFUNCAO              VARCHAR(3),
    PROGRAMA               VARCHAR(4),
    PROJATIV               VARCHAR(4),
    ACAO                   VARCHAR(4),
    CATEGORIA              VARCHAR(1),
    GRUPO                  VARCHAR(1),
    MODALIDADE             VARCHAR(2),
    ELEMENTO               VARCHAR(2),
    DESDOBRO               VARCHAR(2),
    TIPO                   VARCHAR(2),
    VINGRUPO               VARCHAR(3),
    VINCODIGO              VARCHAR(3),
    INCI                   VARCHAR(8),
    DOTAC                  DOUBLE PRECISION,
    CODLO                  VARCHAR(8),
    CFPRO                  VARCHAR(21),
    CATEC                  VARCHAR(12),
    FONGRUPO               VARCHAR(3),
    FONCODIGO              VARCHAR(4),
    FONINDUSO              INTEGER,
    EMPRESA                INTEGER,
    DT_INSERIR             DATE,
    DT_ALTERAR             DATE,
    ESFERA                 VARCHAR(2),
    FUNDO                  INTEGER,
    FONRO                  INTEGER,
    COD_RELACIONAMENTO_TCE INTEGER,
    VINTIPO                INTEGER,
    CONSTRAINT PK_DESORC PRIMARY KEY (FICHA)
);

CREATE TABLE RECORC (
    FICHA                  INTEGER NOT NULL,
    CODRE                  VARCHAR(25) NOT NULL,
    LEGIS                  VARCHAR(60),
    DTREC                  TIMESTAMP,
    TIPO                   VARCHAR(2),
    TOTOR                  DOUBLE PRECISION,
    ALTDO                  DOUBLE PRECISION,
    TOTLA                  DOUBLE PRECISION,
    DIFOA                  DOUBLE PRECISION,
    PERCE                  DOUBLE PRECISION,
    VINCODIGO              VARCHAR(3) NOT NULL,
    VINGRUPO               VARCHAR(3) NOT NULL,
    FONGRUPO               VARCHAR(3),
    FONCODIGO              VARCHAR(4),
    FONINDUSO              INTEGER,
    PODER                  VARCHAR(2),
    EMPRESA                INTEGER,
    DEDUZ                  DOUBLE PRECISION,
    FUNDO                  INTEGER,
    FONRO                  INTEGER,
    COD_RELACIONAMENTO_TCE INTEGER,
    CONTR_VARIACAO         VARCHAR(1),
    VINTIPO                INTEGER,
    ESFERA                 VARCHAR(2),
    CONSTRAINT PK_RECORC PRIMARY KEY (FICHA)
);

CREATE TABLE RECORC_DEDUCOES (
    CODRE       VARCHAR(25),
    CODRE_REF   VARCHAR(25) NOT NULL,
    VINGRUPO    VARCHAR(3),
    VINCODIGO   VARCHAR(3),
    VALOR       DOUBLE PRECISION,
    COD_TCE     VARCHAR(25),
    FICHA       INTEGER NOT NULL,
    CONTA_SIOPS VARCHAR(25),
    CONTA_SIOPE VARCHAR(25),
    CONSTRAINT PK_RECORC_DEDUCOES PRIMARY KEY (FICHA, CODRE_REF)
);

CREATE TABLE DESDIS (
    FICHA             INTEGER NOT NULL,
    PODER             VARCHAR(2) NOT NULL,
    ORGAO             VARCHAR(3) NOT NULL,
    UNIDADE           VARCHAR(2) NOT NULL,
    FUNCAO            VARCHAR(2),
    SUBFUNCAO         VARCHAR(3),
    PROGRAMA          VARCHAR(4),
    PROJATIV          VARCHAR(4),
    ACAO              VARCHAR(4),
    CATEGORIA         VARCHAR(1),
    GRUPO             VARCHAR(1),
    MODALIDADE        VARCHAR(2),
    ELEMENTO          VARCHAR(2),
    DESDOBRO          VARCHAR(2),
    TIPO              VARCHAR(2),
    VINGRUPO          VARCHAR(3) NOT NULL,
    VINCODIGO         VARCHAR(3) NOT NULL,
    BALCO             VARCHAR(6),
    INCI              VARCHAR(8),
    DOTAC             DOUBLE PRECISION DEFAULT 0,
    EMAED             DOUBLE PRECISION DEFAULT 0,
    ALTDO             DOUBLE PRECISION DEFAULT 0,
    SATUA             DOUBLE PRECISION,
    TIPOORC           VARCHAR(1),
    CODLO             VARCHAR(8),
    CFPRO             VARCHAR(21),
    CATEC             VARCHAR(12),
    FORIGEM           INTEGER,
    EXTRA             VARCHAR(1) DEFAULT 'N' NOT NULL,
    ESPECIAL          VARCHAR(1),
    FONGRUPO          VARCHAR(3),
    FONCODIGO         VARCHAR(4),
    FONINDUSO         INTEGER,
    TOTRESERVA        DOUBLE PRECISION DEFAULT 0,
    SALDO_RESERVA     DOUBLE PRECISION,
    BALCO_TCE         VARCHAR(21),
    RESTOS            VARCHAR(1),
    EMPRESA           INTEGER,
    CODFOR            INTEGER,
    CREDITO           VARCHAR(2),
    DT_INSERIR        DATE,
    DT_ALTERAR        DATE,
    EXP_TCE           VARCHAR(1),
    GRUPO_TCE         VARCHAR(5),
    COD_TCE           VARCHAR(18),
    REABERTURA        VARCHAR(1),
    SALDO_ANT         DOUBLE PRECISION,
    SUBTIPO           VARCHAR(2),
    ESFERA            VARCHAR(2),
    FICHA_EXTRA       INTEGER,
    FUNDO             INTEGER,
    RPROC             VARCHAR(1),
    FONRO             INTEGER,
    TIPO_TCE          VARCHAR(10),
    SUBTIPO_TCE       VARCHAR(10),
    SUBTIPO2_TCE      VARCHAR(10),
    DESC_SUBTIPO_TCE  VARCHAR(80),
    DESC_SUBTIPO2_TCE VARCHAR(80),
    SUBTIPO3_TCE      VARCHAR(80),
    DESC_SUBTIPO3_TCE VARCHAR(80),
    MASCARA           VARCHAR(18),
    VINTIPO           INTEGER,
    COD               VARCHAR(11),
    CONTA_SIOPS       VARCHAR(25),
    CONTA_SIOPE       VARCHAR(25),
    EDCRECHE          VARCHAR(1),
    EDPREESCOLA       VARCHAR(1),
    CONTA_SICONFI     VARCHAR(25),
    FICHA_UG          INTEGER,
    EMPRESA_UG        INTEGER,
    CONSTRAINT PK_DESDIS PRIMARY KEY (FICHA)
);

CREATE TABLE RECDIS (
    FICHA             INTEGER NOT NULL,
    CODRE             VARCHAR(25) NOT NULL,
    LEGIS             VARCHAR(60),
    VINGRUPO          VARCHAR(3) NOT NULL,
    VINCODIGO         VARCHAR(3) NOT NULL,
    DTREC             TIMESTAMP,
    BALCO             VARCHAR(6),
    TIPO              VARCHAR(2),
    TOTOR             DOUBLE PRECISION DEFAULT 0,
    ALTDO             DOUBLE PRECISION DEFAULT 0,
    TOTLA             DOUBLE PRECISION DEFAULT 0,
    DIFOA             DOUBLE PRECISION,
    PERCE             DOUBLE PRECISION,
    EXTRA             VARCHAR(1) DEFAULT 'N' NOT NULL,
    FONGRUPO          VARCHAR(3),
    FONCODIGO         VARCHAR(4),
    FONINDUSO         INTEGER,
    BALCO_TCE         VARCHAR(21),
    EMPRESA           INTEGER,
    CODFOR            INTEGER,
    DT_INSERIR        DATE,
    DT_ALTERAR        DATE,
    EXP_TCE           VARCHAR(1),
    GRUPO_TCE         VARCHAR(5),
    COD_TCE           VARCHAR(21),
    DEDUZ             DOUBLE PRECISION,
    FICHA_EXTRA       INTEGER,
    INSS              VARCHAR(1),
    FUNDO             INTEGER,
    COD_MS            VARCHAR(10),
    FONRO             INTEGER,
    IRRF              VARCHAR(1),
    ISSQN             VARCHAR(1),
    PREV              VARCHAR(1),
    TIPO_TCE          VARCHAR(10),
    SUBTIPO_TCE       VARCHAR(10),
    SUBTIPO2_TCE      VARCHAR(10),
    DESC_SUBTIPO_TCE  VARCHAR(80),
    DESC_SUBTIPO2_TCE VARCHAR(80),
    SUBTIPO3_TCE      VARCHAR(80),
    DESC_SUBTIPO3_TCE VARCHAR(80),
    MASCARA           VARCHAR(18),
    CONTR_VARIACAO    VARCHAR(1),
    VINTIPO           INTEGER,
    COD               VARCHAR(11),
    CONTA_SIOPS       VARCHAR(25),
    CONTA_SIOPE       VARCHAR(25),
    ESFERA            VARCHAR(2),
    FICHA_UG          INTEGER,
    EMPRESA_UG        INTEGER,
    CONSTRAINT PK_RECDIS PRIMARY KEY (FICHA)
);

CREATE TABLE CADDECRETO (
    DECRETO   INTEGER NOT NULL,
    HISTORICO VARCHAR(250),
    DTLAN     TIMESTAMP NOT NULL,
    LEI       INTEGER,
    DTLEI     TIMESTAMP,
    VALOR     DOUBLE PRECISION,
    HISTO     BLOB SUB_TYPE TEXT,
    PROJETO   INTEGER,
    DATAPUB   DATE,
    NUMPUB    VARCHAR(10),
    HIST      VARCHAR(255),
    CONSTRAINT PK_CADDECRETO PRIMARY KEY (DECRETO)
);

CREATE TABLE DESALD (
    NLANC          INTEGER NOT NULL,
    FICHA          INTEGER NOT NULL,
    DECRETO        INTEGER NOT NULL,
    IE             SMALLINT,
    VALOR          DOUBLE PRECISION,
    DTLAN          TIMESTAMP,
    DESALD_INCORPA INTEGER,
    EXCECAO        VARCHAR(1),
    EXCECAO_JUST   INTEGER,
    TIPOANULA      INTEGER,
    TIPO_MS        VARCHAR(60),
    TIPO_RECURSO   VARCHAR(60),
    NLANC_UG       INTEGER,
    FICHA_UG       INTEGER,
    EMPRESA_UG     INTEGER,
    CONSTRAINT PK_DESALD PRIMARY KEY (NLANC)
);

CREATE TABLE RECEIT (
    NLANC             INTEGER NOT NULL,
    FICHA             INTEGER NOT NULL,
    DTREC             TIMESTAMP,
    CONTA             VARCHAR(12) NOT NULL,
    ORDCRE            INTEGER,
    DTLAN             TIMESTAMP NOT NULL,
    HISTO             VARCHAR(120),
    CHEQUE            VARCHAR(6),
    INTERESSADO       VARCHAR(50),
    VAREC             DOUBLE PRECISION,
    PKEMP             INTEGER,
    NUMSUB            INTEGER,
    IMPORTOU          VARCHAR(1),
    TRANSFENTIDADE    INTEGER,
    FICHADEDUZ        INTEGER,
    SISTEMA           VARCHAR(5),
    VADIN             DOUBLE PRECISION,
    VACHE             DOUBLE PRECISION,
    MODULO            VARCHAR(10),
    LOGIN             VARCHAR(30),
    NLANC_ANULA       INTEGER,
    CODIF             INTEGER,
    RECEIT_BALCO      VARCHAR(21),
    CONVENIO          INTEGER,
    CONTRATO          VARCHAR(7),
    ALIENACAO         VARCHAR(180),
    DTIMPORTACAO      TIMESTAMP,
    BALCO_KIMB        VARCHAR(6),
    TIPODOCFINAN      INTEGER,
    SIA_DIVIDA        INTEGER,
    SIA_PARCELA       INTEGER,
    SIA_TPARCELA      INTEGER,
    CX_SIA            VARCHAR(6),
    BALCO_TCE3        VARCHAR(21),
    CODDIVIDA_FUNDADA INTEGER,
    BALCO_TCE         VARCHAR(21),
    BALCO_PATRIM      VARCHAR(21),
    VAREC_CONTABIL    NUMERIC(15,2),
    VAREC_DEPRECIADO  NUMERIC(15,2),
    TIPOLANC          INTEGER,
    NLANC_REPASSE     INTEGER,
    REPASSOU          INTEGER,
    VAREC_TOTAL       DOUBLE PRECISION,
    PERCENT           DOUBLE PRECISION,
    PKEXTRA           INTEGER,
    NLANC_UG          INTEGER,
    FICHA_UG          INTEGER,
    EMPRESA_UG        INTEGER,
    CONSTRAINT PK_RECEIT PRIMARY KEY (NLANC)
);

CREATE TABLE RESERVA (
    RESERVA             INTEGER NOT NULL,
    FICHA               INTEGER,
    HISTORICO           VARCHAR(1024),
    DATA                DATE,
    VALOR               DOUBLE PRECISION,
    EMPENHADO           DOUBLE PRECISION,
    NUMPED              VARCHAR(8),
    PROC                VARCHAR(12),
    ANULA               DOUBLE PRECISION,
    ANU_RESERVA         INTEGER,
    TIPO_RESERVA        VARCHAR(2),
    NUMPROJETO          INTEGER,
    CONTA_BANCO         VARCHAR(12),
    VINGRUPO            VARCHAR(3),
    VINCODIGO           VARCHAR(3),
    NUMORC              VARCHAR(8),
    NUMLIC              INTEGER,
    INTEGRACAO          VARCHAR(20),
    RESERVA_EMPRESA     INTEGER,
    FONRO               INTEGER,
    DOTAC_EPOCA         DOUBLE PRECISION,
    EMAED_EPOCA         DOUBLE PRECISION,
    SATUA_EPOCA         DOUBLE PRECISION,
    RESERVA_EPOCA       DOUBLE PRECISION,
    SALDO_RESERVA_EPOCA DOUBLE PRECISION,
    VALOR_EPOCA         DOUBLE PRECISION,
    EMPRESA_UG          INTEGER,
    RESERVA_UG          INTEGER,
    FICHA_UG            INTEGER,
    CONSTRAINT PK_RESERVA PRIMARY KEY (RESERVA)
);

CREATE TABLE DESPES (
    PKEMP                INTEGER NOT NULL,
    NEMPG                INTEGER NOT NULL,
    TPEM                 VARCHAR(2) NOT NULL,
    PKEMPA               INTEGER,
    EVGRUPO              VARCHAR(3),
    EVCODIGO             VARCHAR(3),
    DATAE                TIMESTAMP NOT NULL,
    HISTO                INTEGER,
    NEMPF                INTEGER,
    DOCUM                VARCHAR(20),
    VENCI                TIMESTAMP,
    PRODU                BLOB SUB_TYPE TEXT,
    DTPAG                TIMESTAMP,
    SUBEM                SMALLINT,
    IE                   SMALLINT,
    TIPO                 VARCHAR(2),
    FICHA                INTEGER,
    DTLIQ                TIMESTAMP,
    FASE                 SMALLINT,
    DTJUS                TIMESTAMP,
    VADEM                DOUBLE PRECISION,
    LICIT                VARCHAR(40),
    PROC                 VARCHAR(20),
    CATEGORIA            VARCHAR(1),
    GRUPO                VARCHAR(1),
    MODALIDADE           VARCHAR(2),
    ELEMENTO             VARCHAR(2),
    DESDOBRO             VARCHAR(2),
    CATEC                VARCHAR(12),
    ORDCRE               INTEGER,
    REQUI                VARCHAR(8),
    CODIF                INTEGER NOT NULL,
    DOTAC                DOUBLE PRECISION,
    VATON                DOUBLE PRECISION,
    EMAED                DOUBLE PRECISION,
    SATUA                DOUBLE PRECISION,
    VAPAG                DOUBLE PRECISION,
    ANULA                DOUBLE PRECISION,
    NEMPV                DOUBLE PRECISION,
    DESCO                DOUBLE PRECISION,
    SALDOSUB             DOUBLE PRECISION,
    DTANULA              TIMESTAMP,
    INCORPA              CHAR(1),
    SUBEMPENHADO         DOUBLE PRECISION,
    VALOR                DOUBLE PRECISION,
    VINGRUPO             VARCHAR(3) NOT NULL,
    VINCODIGO            VARCHAR(3) NOT NULL,
    CODLO_ANT            VARCHAR(7),
    CFPRO_ANT            VARCHAR(21),
    CATEC_ANT            VARCHAR(12),
    PKEMPR               INTEGER,
    CONTRATO             VARCHAR(7),
    NUMPED               VARCHAR(8),
    RESERVA              INTEGER,
    INCORPORAFOLHA       CHAR(1),
    REFFOLHA             VARCHAR(7),
    TRANSFENTIDADE       INTEGER,
    CODOBRA              INTEGER,
    NUMLICMOD            VARCHAR(7),
    CONVENIO             INTEGER,
    FRG                  VARCHAR(3),
    BALCO_TCE            VARCHAR(21),
    DT_ALTERAR           DATE,
    DT_INSERIR           DATE,
    GRUPO_TCE            VARCHAR(5),
    COD_TCE              VARCHAR(18),
    DIG                  VARCHAR(3),
    REFORCO              VARCHAR(1),
    LOCALIDADE           VARCHAR(120),
    INCISO               VARCHAR(40),
    ANO_RESTO            VARCHAR(4),
    INCORPORADO          VARCHAR(1),
    MUDOULIQ             VARCHAR(1),
    MUDOUPAG             VARCHAR(1),
    ESFERA_ANT           VARCHAR(2),
    REENVIO              INTEGER,
    EVENTO_TCE           INTEGER,
    BALCO_TCE2           VARCHAR(21),
    LOGIN                VARCHAR(30),
    NEMPG_XML            VARCHAR(12),
    BALCO_KIMB           VARCHAR(6),
    FUNDO_RP             INTEGER,
    UG_AUDESP            INTEGER,
    UO_AUDESP            INTEGER,
    UE_AUDESP            INTEGER,
    TCMCE_TIPOFOLHA      VARCHAR(60),
    TIPOREENVIO          VARCHAR(9),
    NPROCLIQUID          VARCHAR(1),
    FONRO                INTEGER,
    FRI                  INTEGER,
    FRC                  VARCHAR(4),
    TPEM_RESTO           VARCHAR(2),
    TCEMT_TIPOENG        VARCHAR(2),
    TCEMT_CODGOBRAS      VARCHAR(20),
    EMPRESAFOLHA         VARCHAR(3),
    PKEMPE               INTEGER,
    CODDIVIDA_FUNDADA    INTEGER,
    ESTORNOSEQ_ORDCRONOL INTEGER,
    BALCO_TCE3           VARCHAR(21),
    TIPO_FUNDMT          INTEGER,
    FOLHA_CTRL_ID        INTEGER,
    TCEMT_DIVIDA         INTEGER,
    FUNDLEGAL            VARCHAR(50),
    NUMORC               VARCHAR(8),
    BALCO_PATRIM         VARCHAR(21),
    PROCLIC              VARCHAR(9),
    NUMLIC               INTEGER,
    BALCO_DEBITO         VARCHAR(21),
    BALCO_CREDITO        VARCHAR(21),
    FOLHA_CODEVENTO      VARCHAR(20),
    LOGDTAINI            TIMESTAMP,
    LOGDTAFIM            TIMESTAMP,
    PRECATORIO           VARCHAR(1),
    SUBDESDOBRO          VARCHAR(11),
    FONCODIGO_TCE        VARCHAR(4),
    FOLHA_RETENCAO       VARCHAR(1),
    CHAMADAPUB           VARCHAR(1),
    LOGIN_NUMERO         INTEGER,
    UG                   INTEGER,
    PROCLIC_XML          VARCHAR(25),
    CATEC_ANT2           VARCHAR(12),
    BALCO_CREDITO_ANT    VARCHAR(21),
    FORN_TIPO_XML        INTEGER,
    FORN_IDENT_XML       VARCHAR(20),
    PKEXTRA              INTEGER,
    DTLIMPCTA            TIMESTAMP,
    FICHA_UG             INTEGER,
    PKEMP_UG             INTEGER,
    EMPRESA_UG           INTEGER,
    CONSTRAINT PK_DESPES PRIMARY KEY (PKEMP)
);

CREATE TABLE DESPESITEM (
    PKEMP      INTEGER NOT NULL,
    ITEM       INTEGER NOT NULL,
    CADPRO     VARCHAR(11),
    QTD        DOUBLE PRECISION,
    UND        VARCHAR(3),
    DESCR      VARCHAR(1024),
    VLUNIT     DOUBLE PRECISION,
    VLTOTAL    DOUBLE PRECISION,
    CODREDUZ   VARCHAR(12),
    MARCA      VARCHAR(50),
    HISTO      INTEGER,
    OBS        VARCHAR(1024),
    PKEMP_UG   INTEGER,
    EMPRESA_UG INTEGER,
    CONSTRAINT PK_DESPESITEM PRIMARY KEY (PKEMP, ITEM)
);

CREATE TABLE DESPESAD (
    PKEMP           INTEGER NOT NULL,
    DTPRESTACAO     TIMESTAMP,
    OBS             BLOB SUB_TYPE 0,
    TOTALPRESTACAO  DOUBLE PRECISION,
    TIPO            VARCHAR(1),
    NUMBILH         VARCHAR(30),
    CNPJEMI         VARCHAR(20),
    NOMEEMI         VARCHAR(80),
    DATABILH        DATE,
    MOTIVO          BLOB SUB_TYPE TEXT,
    DESTINO         VARCHAR(80),
    DATASAI         DATE,
    HORASAI         TIME,
    DATACHE         DATE,
    HORACHE         TIME,
    MATRICULA       VARCHAR(20),
    NOMESERV        VARCHAR(80),
    VALORBILH       DOUBLE PRECISION,
    NATUREZA        VARCHAR(30),
    DTNATUREZA      TIMESTAMP,
    QTDDIARIAS      INTEGER,
    VLRUNIDIARIAS   DOUBLE PRECISION,
    VLRTOTALDIARIAS DOUBLE PRECISION,
    DOCUMENTO       VARCHAR(30),
    DATADOC         DATE,
    TIPODOC         VARCHAR(20),
    UFDESTINO       VARCHAR(2),
    NUMSUB          INTEGER NOT NULL,
    PKEMP_UG        INTEGER,
    EMPRESA_UG      INTEGER,
    CONSTRAINT PK_DESPESAD PRIMARY KEY (PKEMP, NUMSUB)
);

CREATE TABLE DESPESADDOC (
    PKEMP      INTEGER NOT NULL,
    ITEM       INTEGER NOT NULL,
    DOCUM      VARCHAR(30),
    DATA       TIMESTAMP,
    NOME       VARCHAR(40),
    QUANT      DOUBLE PRECISION,
    PRODU      VARCHAR(50),
    VAUN       DOUBLE PRECISION,
    TOTAL      DOUBLE PRECISION,
    NUMSUB     INTEGER NOT NULL,
    PKEMP_UG   INTEGER,
    EMPRESA_UG INTEGER,
    CONSTRAINT PK_DESPESADDOC PRIMARY KEY (PKEMP, NUMSUB, ITEM)
);

CREATE TABLE DESPESADDOC_TEMP (
    PKEMP      INTEGER NOT NULL,
    NUMSUB     INTEGER NOT NULL,
    ITEM       INTEGER NOT NULL,
    DOCUM      VARCHAR(30),
    DATA       TIMESTAMP,
    NOME       VARCHAR(40),
    QUANT      DOUBLE PRECISION,
    PRODU      VARCHAR(50),
    VAUN       DOUBLE PRECISION,
    TOTAL      DOUBLE PRECISION,
    PKEMP_UG   INTEGER,
    EMPRESA_UG INTEGER,
    CONSTRAINT PK_DESPESADDOC_TEMP PRIMARY KEY (PKEMP, NUMSUB, ITEM)
);

CREATE TABLE VIEWLIQ (
    PKEMP            INTEGER NOT NULL,
    NUMSUB           INTEGER NOT NULL,
    NEMPF            SMALLINT,
    VENCI            TIMESTAMP,
    DATAE            TIMESTAMP,
    DTPAG            TIMESTAMP,
    HISTO            SMALLINT,
    IE               SMALLINT,
    NEMPV            INTEGER,
    FASE             SMALLINT,
    DTJUS            TIMESTAMP,
    DOTAC            DOUBLE PRECISION,
    VATON            DOUBLE PRECISION,
    EMAED            DOUBLE PRECISION,
    VADEM            DOUBLE PRECISION,
    SATUA            DOUBLE PRECISION,
    VAPAG            DOUBLE PRECISION,
    ANULA            DOUBLE PRECISION,
    DESCO            DOUBLE PRECISION,
    DOC              VARCHAR(16),
    PRODU            BLOB SUB_TYPE TEXT,
    SUBEM            INTEGER,
    SUBEMPENHADO     DOUBLE PRECISION,
    VALOR            DOUBLE PRECISION,
    NUMSUBA          INTEGER,
    INCORPORADO      VARCHAR(1),
    LOGIN            VARCHAR(30),
    DATAALTERACAO    TIMESTAMP,
    LIQSEQ_ORDCRONOL INTEGER,
    LIQBALCO_TCE     VARCHAR(21),
    TCMCE_TIPOFOLHA  VARCHAR(60),
    LOGIN_NUMERO     INTEGER,
    LIQ              INTEGER,
    NUMSUBR          INTEGER,
    PKEMP_UG         INTEGER,
    EMPRESA_UG       INTEGER,
    CONSTRAINT PK_VIEWLIQ PRIMARY KEY (PKEMP, NUMSUB)
);

CREATE TABLE VIEWLIQ_ITEM (
    PKEMP          INTEGER NOT NULL,
    NUMLIQ         INTEGER NOT NULL,
    ITEM           INTEGER NOT NULL,
    CADPRO         VARCHAR(11),
    QTD            DOUBLE PRECISION,
    UND            VARCHAR(5),
    DESCR          VARCHAR(1024),
    VLUNIT         DOUBLE PRECISION,
    VLTOTAL        DOUBLE PRECISION,
    CODREDUZ       VARCHAR(12),
    CATEG_DESP_TCE VARCHAR(3),
    OBJ_DESP_TCE   VARCHAR(9),
    ITEMLIC        INTEGER,
    LOTELIC        VARCHAR(10),
    HISTO          INTEGER,
    PKEMP_UG       INTEGER,
    EMPRESA_UG     INTEGER,
    CONSTRAINT PK_VIEWLIQ_ITEM PRIMARY KEY (PKEMP, NUMLIQ, ITEM)
);

CREATE TABLE DESSUB (
    PKEMP          INTEGER NOT NULL,
    NUMSUB         INTEGER NOT NULL,
    NEMPF          SMALLINT,
    VENCI          TIMESTAMP,
    PRODU          BLOB SUB_TYPE TEXT,
    DTPAG          TIMESTAMP,
    HISTO          SMALLINT,
    IE             SMALLINT,
    NEMPV          INTEGER,
    FASE           SMALLINT,
    DTJUS          TIMESTAMP,
    DOTAC          DOUBLE PRECISION,
    VATON          DOUBLE PRECISION,
    EMAED          DOUBLE PRECISION,
    VADEM          DOUBLE PRECISION,
    SATUA          DOUBLE PRECISION,
    VAPAG          DOUBLE PRECISION,
    ANULA          DOUBLE PRECISION,
    DESCO          DOUBLE PRECISION,
    DATAE          TIMESTAMP,
    VALOR          DOUBLE PRECISION,
    DOC            VARCHAR(16),
    NUMSUBA        INTEGER,
    NUMLIQ         INTEGER NOT NULL,
    PARCELA        INTEGER NOT NULL,
    INCORPORADO    VARCHAR(1),
    LOGIN          VARCHAR(30),
    OBITEM         INTEGER,
    PARCELA_DIVIDA INTEGER,
    LOGIN_NUMERO   INTEGER,
    LIQ            INTEGER,
    PKEMP_UG       INTEGER,
    EMPRESA_UG     INTEGER,
    CONSTRAINT PK_DESSUB PRIMARY KEY (PKEMP, NUMSUB)
);

CREATE TABLE ORDPAG (
    ORDPG       INTEGER NOT NULL,
    CODIF       INTEGER NOT NULL,
    DATAE       TIMESTAMP,
    DTPAG       TIMESTAMP,
    VENCI       TIMESTAMP,
    PRODU       VARCHAR(250),
    VALOR       DOUBLE PRECISION,
    COMP        VARCHAR(1) DEFAULT 'N',
    DESCO       DOUBLE PRECISION,
    ANULA       DOUBLE PRECISION,
    NUMBOR      INTEGER,
    ORDPGSEQ    INTEGER,
    ORDPG_ANULA INTEGER,
    ORDPG_TEMP  INTEGER,
    EMPRESA     INTEGER,
    BORDERO     VARCHAR(1),
    NRSEQUENCIA INTEGER,
    GEXTRA      VARCHAR(1),
    ORDPG_UG    INTEGER,
    ORDPGSEQ_UG INTEGER,
    CODIF_UG    INTEGER,
    EMPRESA_UG  INTEGER,
    CONSTRAINT PK_ORDPAG PRIMARY KEY (ORDPG)
);

CREATE TABLE SUBORD (
    PKEMP      INTEGER NOT NULL,
    NUMSUB     INTEGER NOT NULL,
    ORDPG      INTEGER NOT NULL,
    COMP       VARCHAR(1) DEFAULT 'N',
    PKEMP_UG   INTEGER,
    ORDPG_UG   INTEGER,
    EMPRESA_UG INTEGER,
    CONSTRAINT PK_SUBORD PRIMARY KEY (PKEMP, NUMSUB, ORDPG)
);

CREATE TABLE DESCSUB (
    FICHA         INTEGER NOT NULL,
    PKEMP         INTEGER NOT NULL,
    NUMSUB        INTEGER NOT NULL,
    VALOR         DOUBLE PRECISION,
    COMP          VARCHAR(1) DEFAULT 'N',
    RETIDO        DOUBLE PRECISION,
    CONTA_ORIGEM  VARCHAR(12),
    TIPODOCFINAN  INTEGER,
    CHEQN         VARCHAR(6),
    CONTA_DESTINO VARCHAR(12),
    BALCO_PATRIM  VARCHAR(21),
    FICHA_UG      INTEGER,
    PKEMP_UG      INTEGER,
    EMPRESA_UG    INTEGER,
    CODRE         VARCHAR(25),
    VINGRUPO      VARCHAR(3),
    VINCODIGO     VARCHAR(3),
    FONGRUPO      VARCHAR(3),
    CONSTRAINT PK_DESCSUB PRIMARY KEY (PKEMP, NUMSUB, FICHA)
);

CREATE TABLE CHEQORD (
    ORDPG          INTEGER NOT NULL,
    CHEQORD        INTEGER NOT NULL,
    CONTA          VARCHAR(12) NOT NULL,
    CHEQN          VARCHAR(6),
    DTLAN          TIMESTAMP,
    VALOR          DOUBLE PRECISION,
    COMP           VARCHAR(1) DEFAULT 'N',
    DTIMP          TIMESTAMP,
    TIPODOCFINAN   INTEGER,
    DESFOR_BANCO   VARCHAR(3),
    DESFOR_AGENCIA VARCHAR(6),
    DESFOR_CONTA   VARCHAR(15),
    CONTA_DESTINO  VARCHAR(12),
    ORDPG_UG       INTEGER,
    CHEQORD_UG     INTEGER,
    CONSTRAINT PK_CHEQORD PRIMARY KEY (ORDPG, CHEQORD)
);

CREATE TABLE TRANSFERENCIA (
    NTRANSF         INTEGER NOT NULL,
    CONTADESTINO    VARCHAR(12) NOT NULL,
    CONTAORIGEM     VARCHAR(12) NOT NULL,
    DTLAN           TIMESTAMP NOT NULL,
    CHEQN           VARCHAR(6),
    TIPO            VARCHAR(2),
    PERCE           DOUBLE PRECISION,
    NOME            VARCHAR(50),
    VALOR           DOUBLE PRECISION,
    MODULO          VARCHAR(10),
    LOGIN           VARCHAR(30),
    TIPODOCFINAN    INTEGER,
    TRANSF_COMPLETA VARCHAR(1024),
    NTRANSF_UG      INTEGER,
    EMPRESA_UG      INTEGER,
    CONSTRAINT PK_TRANSFERENCIA PRIMARY KEY (NTRANSF)
);

CREATE TABLE TRANSFENTIDADE (
    TRANSFENTIDADE     INTEGER NOT NULL,
    CONTAORIGEM        VARCHAR(12),
    CONTADESTINO       VARCHAR(12),
    FICHARECEITA       INTEGER,
    FICHADESPESA       INTEGER,
    HISTO              VARCHAR(200),
    DTLAN              DATE,
    CHEQUE             VARCHAR(6),
    VALOR              DOUBLE PRECISION,
    ENTIDADEORIGEM     INTEGER,
    ENTIDADEDESTINO    INTEGER,
    TIPODOCFINAN       INTEGER,
    TIPODEVOLUCAO      VARCHAR(1),
    BALCO_TCEO         VARCHAR(21),
    BALCO_TCED         VARCHAR(21),
    IDEXTRAANULADO_MS  INTEGER,
    IDEXTRAANULADO_MS2 INTEGER,
    TRANSFENTIDADE_UG  INTEGER,
    EMPRESA_UG         INTEGER,
    CONSTRAINT PK_TRANSFENTIDADE PRIMARY KEY (TRANSFENTIDADE)
);

CREATE TABLE ORDCRE (
    ORDCRE         INTEGER NOT NULL,
    CONTA          VARCHAR(12) NOT NULL,
    DTLAN          TIMESTAMP NOT NULL,
    NOME           VARCHAR(30),
    VALOR          DOUBLE PRECISION,
    ORDPG          INTEGER,
    TRANSFENTIDADE INTEGER,
    IMPORTOU       VARCHAR(1),
    CHEQUE         VARCHAR(6),
    TIPODOCFINAN   INTEGER,
    CONSTRAINT PK_ORDCRE PRIMARY KEY (ORDCRE)
);

CREATE TABLE ORDCAI (
    REG              INTEGER NOT NULL,
    ORDCRE           INTEGER,
    NTRANSF          INTEGER,
    CONTA            VARCHAR(12) NOT NULL,
    DTLAN            TIMESTAMP NOT NULL,
    CHEQN            VARCHAR(6),
    CONCILIADO       VARCHAR(1),
    DTCONCILIA       TIMESTAMP,
    NOME             VARCHAR(50),
    CHEQORD          INTEGER,
    DEBIT            DOUBLE PRECISION,
    CREDI            DOUBLE PRECISION,
    TIPODOCFINAN     INTEGER,
    CODBLOCO         INTEGER,
    ORDSEQ_ORDCRONOL INTEGER,
    SEQ_TRANSF_FINAN INTEGER,
    CONSTRAINT PK_ORDCAI PRIMARY KEY (REG)
);

CREATE TABLE ORDCAIBANCO (
    NLANC           INTEGER NOT NULL,
    CONTA           VARCHAR(12) NOT NULL,
    DTCONCILIA      TIMESTAMP,
    CHEQN           VARCHAR(6),
    NOME            VARCHAR(50),
    DEBIT           DOUBLE PRECISION,
    CREDI           DOUBLE PRECISION,
    DTCONTABILIZADO DATE,
    TIPODOCFINAN    INTEGER,
    BCOEXTMOV       INTEGER,
    CONSTRAINT PK_ORDCAIBANCO PRIMARY KEY (NLANC)
);

CREATE TABLE RECALP (
    NLANC       INTEGER NOT NULL,
    FICHA       INTEGER NOT NULL,
    DTLAN       TIMESTAMP,
    HISTO       VARCHAR(80),
    VALOR       DOUBLE PRECISION,
    FICHA_DEDUZ INTEGER,
    TIPO_TCE    INTEGER,
    CONSTRAINT PK_RECALP PRIMARY KEY (NLANC)
);

CREATE TABLE EXTRA (
    EMPRESA        INTEGER NOT NULL,
    EXTRA          INTEGER NOT NULL,
    CODIF          INTEGER,
    BALCO          VARCHAR(6),
    BALCO_TCE      VARCHAR(21),
    DESCRICAO      VARCHAR(80),
    SALDO_INICIAL  DOUBLE PRECISION,
    CREDIT         DOUBLE PRECISION,
    DEBIT          DOUBLE PRECISION,
    SALDO          DOUBLE PRECISION,
    SEQ_TCE        VARCHAR(10),
    VINGRUPO       VARCHAR(3),
    VINCODIGO      VARCHAR(3),
    FUNDO          INTEGER,
    EXTRA_ANT      INTEGER,
    RPROC          VARCHAR(1),
    TIPO_TCE       INTEGER,
    SUBTIPO_TCE    INTEGER,
    CREDI_INDEPEND DOUBLE PRECISION,
    DEBIT_INDEPEND DOUBLE PRECISION,
    LICITA         VARCHAR(1),
    MASCARA        VARCHAR(18),
    COD_TIPOEXTRA  INTEGER,
    EVGRUPO        VARCHAR(3),
    EVCODIGO       VARCHAR(3),
    EXCECAO_BALCO  VARCHAR(1),
    EMPRESA_UG     INTEGER,
    EXTRA_UG       INTEGER,
    CONSTRAINT PK_EXTRA PRIMARY KEY (EXTRA)
);

CREATE TABLE CONDIA_TCE (
    SEQUENCIA          DOUBLE PRECISION NOT NULL,
    UG                 INTEGER,
    FONGRUPO           VARCHAR(3),
    FONCODIGO          VARCHAR(3),
    BALCO              VARCHAR(21),
    TITCO              VARCHAR(30),
    DATAE              TIMESTAMP,
    HISTO              INTEGER,
    DEBIT              DOUBLE PRECISION,
    CREDI              DOUBLE PRECISION,
    SALDO              DOUBLE PRECISION,
    IE                 INTEGER,
    DISCRI             VARCHAR(180),
    IMP                VARCHAR(3),
    SEQ                DOUBLE PRECISION,
    TIPO               VARCHAR(1),
    VINGRUPO           VARCHAR(3),
    VINCODIGO          VARCHAR(3),
    EVENTO             VARCHAR(10),
    GRUPO              NUMERIC(18,2),
    NDOC               VARCHAR(20),
    PKEMP              INTEGER,
    RECEIT             INTEGER,
    EXTRA              VARCHAR(1),
    NTRANSF            INTEGER,
    FICHA_REC          INTEGER,
    FICHA_DES          INTEGER,
    CONTA              VARCHAR(12),
    DESALD             INTEGER,
    CODLO              VARCHAR(7),
    CODRE              VARCHAR(25),
    MES                INTEGER,
    GRUPO_DES          VARCHAR(1),
    CODIF              INTEGER,
    VENCIMENTO         DATE,
    AUTOMA             INTEGER,
    CONTRATO           VARCHAR(7),
    CONVENIO           INTEGER,
    INCORPA            VARCHAR(1),
    CDFUNCAO           VARCHAR(2),
    CDSUBFUNCAO        VARCHAR(3),
    CDPROGRAMA         VARCHAR(4),
    ANO_CONV           INTEGER,
    ANO_CONTRATO       INTEGER,
    ANO_DOC            INTEGER,
    DTREF              DATE,
    CDPODER            VARCHAR(2),
    CDORGAO            VARCHAR(3),
    CDPROJATIV         VARCHAR(4),
    CDCATEC            VARCHAR(12),
    FORN_TIPO          INTEGER,
    FORN_IDENT         VARCHAR(20),
    NUMCONV            VARCHAR(12),
    AD_PERIODO         INTEGER,
    AD_DTPAG           DATE,
    CONTA_XML          VARCHAR(20),
    DVCONTA_XML        VARCHAR(1),
    BANCO              VARCHAR(3),
    AGENCIA            VARCHAR(7),
    DVAGENCIA          VARCHAR(1),
    DATA_XML           DATE,
    ORGAORECEBEDOR     INTEGER,
    PROCESSO           VARCHAR(15),
    ORGAOCONCESSOR     INTEGER,
    TPEM_NDOC          INTEGER,
    LICIT              INTEGER,
    NUMLIC             VARCHAR(25),
    REGIMEDESPESA      INTEGER,
    CODIGOCONTRIBUINTE VARCHAR(2),
    NUMCONTRATO        VARCHAR(20),
    UE                 INTEGER,
    UO                 INTEGER,
    CODCONTRIBUICAO    INTEGER,
    EXERC_COMPET       VARCHAR(4),
    MASCARA            VARCHAR(18),
    SEQ_ORDCRO         INTEGER,
    XML                INTEGER,
    BALCO_ANTERIOR     VARCHAR(21),
    CHAVE              VARCHAR(20),
    ORDPGSEQ           INTEGER,
    NUMLIQ             INTEGER,
    ISF                VARCHAR(1),
    CHEQORD            INTEGER,
    EVENTO_TCE         VARCHAR(8),
    SEQ_SAGRES         INTEGER,
    LOGIN_MANUAL       VARCHAR(30),
    DT_LANCMANUAL      DATE,
    HORA_LANCMANUAL    TIME,
    FONINDUSO          INTEGER,
    FONRO              INTEGER,
    CODIGO_PAT         INTEGER,
    CODIGO_PAT_MOV     INTEGER,
    DECRETO            INTEGER,
    DECRETO_TIPOALT    VARCHAR(3),
    CONTA_TIPO         VARCHAR(3),
    NUMEROATO          VARCHAR(25),
    TIPOATO            VARCHAR(2),
    GRUPO_PAT          INTEGER,
    CHAPA_PAT          VARCHAR(6),
    CONTRATO_TIPO      VARCHAR(2),
    CONTRATO_ADIT      VARCHAR(8),
    CONVENIO_ADIT      VARCHAR(8),
    OBRA_NUMERO        INTEGER,
    OBRA_ANO           VARCHAR(4),
    CONTRATO_ADIT_ANO  VARCHAR(4),
    CONVENIO_ADIT_ANO  VARCHAR(4),
    DOC_FIN            VARCHAR(10),
    DOC_FIN_TIPO       INTEGER,
    ESTORNO            VARCHAR(1),
    SEQUENCIA_UG       DOUBLE PRECISION,
    UG_UG              INTEGER,
    CONSTRAINT PK_CONDIA_TCE PRIMARY KEY (SEQUENCIA)
);

CREATE TABLE DESFOR_ATIV (
    CODATIV     INTEGER NOT NULL,
    DESCRICAO   VARCHAR(250),
    SESSAO      VARCHAR(10),
    DIVISAO     VARCHAR(10),
    GRUPO       VARCHAR(10),
    CLASSE      VARCHAR(10),
    TIPO        VARCHAR(1),
    TABELA_CNAE VARCHAR(1),
    ALTERA      VARCHAR(1),
    SUBCLASSE   VARCHAR(20),
    CONSTRAINT PK_DESFOR_ATIV PRIMARY KEY (CODATIV)
);

CREATE TABLE RECTAB (
    CODRE          VARCHAR(25) NOT NULL,
    NOMRE          VARCHAR(60) NOT NULL,
    NIVEL          INTEGER NOT NULL,
    COD_TCE        VARCHAR(25),
    CODRENUMERO    VARCHAR(25),
    NOMREC         VARCHAR(250),
    VALIDO         VARCHAR(1),
    TIPO           VARCHAR(1),
    IMPORTADO      VARCHAR(1),
    CODRE_ORIGEM   VARCHAR(25),
    ENVIADO_TCE    VARCHAR(2),
    CONTA_SICONFI  VARCHAR(25),
    CORRELACIONADO VARCHAR(1),
    CONSTRAINT PK_RECTAB PRIMARY KEY (CODRE)
);

CREATE TABLE DESHIS (
    HISTO INTEGER NOT NULL,
    PRODU VARCHAR(1024),
    MUSO  VARCHAR(4),
    MODAL INTEGER,
    CONSTRAINT PK_DESHIS PRIMARY KEY (HISTO)
);

CREATE TABLE DESHISMOD (
    MODAL INTEGER NOT NULL,
    NOME  VARCHAR(60),
    CONSTRAINT PK_DESHISMOD PRIMARY KEY (MODAL)
);

CREATE TABLE CADFUNDO (
    FUNDO         INTEGER NOT NULL,
    NOMEABREVIADO VARCHAR(60),
    NOMEFUNDO     VARCHAR(120),
    CGC           VARCHAR(20),
    ENDERECO      VARCHAR(80),
    BAIRRO        VARCHAR(60),
    CEP           VARCHAR(10),
    COD_TCE       VARCHAR(15),
    CONSTRAINT PK_CADFUNDO PRIMARY KEY (FUNDO)
);

/* ------------------------------------------------------- unique keys, checks */

ALTER TABLE TABUNIDADE ADD CONSTRAINT UQ_TABUNIDADE_CODLO UNIQUE (CODLO);

ALTER TABLE DESDIS  ADD CONSTRAINT CK_DESDIS_EXTRA  CHECK (EXTRA IN ('S', 'N'));
ALTER TABLE RECDIS  ADD CONSTRAINT CK_RECDIS_EXTRA  CHECK (EXTRA IN ('S', 'N'));
ALTER TABLE ORDPAG  ADD CONSTRAINT CK_ORDPAG_COMP   CHECK (COMP IN ('S', 'N'));
ALTER TABLE SUBORD  ADD CONSTRAINT CK_SUBORD_COMP   CHECK (COMP IN ('S', 'N'));
ALTER TABLE CHEQORD ADD CONSTRAINT CK_CHEQORD_COMP  CHECK (COMP IN ('S', 'N'));

/* ------------------------------------------------------------- foreign keys */

/* Classifications */
ALTER TABLE TABORGAO   ADD CONSTRAINT FK_TABORGAO_PODER   FOREIGN KEY (PODER) REFERENCES TABPODER (PODER);
ALTER TABLE TABUNIDADE ADD CONSTRAINT FK_TABUNIDADE_ORGAO FOREIGN KEY (PODER, ORGAO) REFERENCES TABORGAO (PODER, ORGAO);
ALTER TABLE EVCODIGO   ADD CONSTRAINT FK_EVCODIGO_GRUPO   FOREIGN KEY (EVGRUPO) REFERENCES EVENTOGRUPO (EVGRUPO);
ALTER TABLE VINCODIGO  ADD CONSTRAINT FK_VINCODIGO_GRUPO  FOREIGN KEY (VINGRUPO) REFERENCES VINGRUPO (VINGRUPO);
ALTER TABLE DESHIS     ADD CONSTRAINT FK_DESHIS_MODAL     FOREIGN KEY (MODAL) REFERENCES DESHISMOD (MODAL);

/* Suppliers, banks, accounts */
ALTER TABLE AGENCIA     ADD CONSTRAINT FK_AGENCIA_BANCO     FOREIGN KEY (BANCO) REFERENCES BANCOS (BANCO);
ALTER TABLE ORDCAIBANCO ADD CONSTRAINT FK_ORDCAIBANCO_CONTA FOREIGN KEY (CONTA) REFERENCES DESCON (CONTA);
ALTER TABLE CONTRATOS   ADD CONSTRAINT FK_CONTRATOS_CODIF   FOREIGN KEY (CODIF) REFERENCES DESFOR (CODIF);
ALTER TABLE CADCONV     ADD CONSTRAINT FK_CADCONV_CODIF     FOREIGN KEY (CODIF) REFERENCES DESFOR (CODIF);
/*
 * TABEMPRESA.CODIF names the entity as a supplier but is not enforced: a new
 * entity is created from the exchange file before its suppliers arrive.
 */

/* Budget */
ALTER TABLE RECORC_DEDUCOES ADD CONSTRAINT FK_RECORC_DEDUCOES_FICHA FOREIGN KEY (FICHA) REFERENCES RECORC (FICHA);
ALTER TABLE DESDIS  ADD CONSTRAINT FK_DESDIS_CODLO    FOREIGN KEY (CODLO) REFERENCES TABUNIDADE (CODLO);
ALTER TABLE RECDIS  ADD CONSTRAINT FK_RECDIS_CODRE    FOREIGN KEY (CODRE) REFERENCES RECTAB (CODRE);
ALTER TABLE DESALD  ADD CONSTRAINT FK_DESALD_FICHA    FOREIGN KEY (FICHA) REFERENCES DESDIS (FICHA);
ALTER TABLE DESALD  ADD CONSTRAINT FK_DESALD_DECRETO  FOREIGN KEY (DECRETO) REFERENCES CADDECRETO (DECRETO);
ALTER TABLE RESERVA ADD CONSTRAINT FK_RESERVA_FICHA   FOREIGN KEY (FICHA) REFERENCES DESDIS (FICHA);

/* Revenue */
ALTER TABLE RECEIT ADD CONSTRAINT FK_RECEIT_FICHA FOREIGN KEY (FICHA) REFERENCES RECDIS (FICHA);
ALTER TABLE RECEIT ADD CONSTRAINT FK_RECEIT_CONTA FOREIGN KEY (CONTA) REFERENCES DESCON (CONTA);
ALTER TABLE RECALP ADD CONSTRAINT FK_RECALP_FICHA FOREIGN KEY (FICHA) REFERENCES RECDIS (FICHA);

/* Commitments, liquidations, sub-commitments */
ALTER TABLE DESPES       ADD CONSTRAINT FK_DESPES_FICHA      FOREIGN KEY (FICHA) REFERENCES DESDIS (FICHA);
ALTER TABLE DESPES       ADD CONSTRAINT FK_DESPES_CODIF      FOREIGN KEY (CODIF) REFERENCES DESFOR (CODIF);
/*
 * DESPES.ORDCRE is not enforced: an incorporated commitment keeps the credit
 * order number of its source database, which the consolidated one may lack.
 */
ALTER TABLE DESPESITEM   ADD CONSTRAINT FK_DESPESITEM_PKEMP  FOREIGN KEY (PKEMP) REFERENCES DESPES (PKEMP);
ALTER TABLE VIEWLIQ      ADD CONSTRAINT FK_VIEWLIQ_PKEMP     FOREIGN KEY (PKEMP) REFERENCES DESPES (PKEMP);
ALTER TABLE VIEWLIQ_ITEM ADD CONSTRAINT FK_VIEWLIQ_ITEM_LIQ  FOREIGN KEY (PKEMP, NUMLIQ) REFERENCES VIEWLIQ (PKEMP, NUMSUB);
ALTER TABLE DESSUB       ADD CONSTRAINT FK_DESSUB_LIQ        FOREIGN KEY (PKEMP, NUMLIQ) REFERENCES VIEWLIQ (PKEMP, NUMSUB);
ALTER TABLE DESCSUB      ADD CONSTRAINT FK_DESCSUB_DESSUB    FOREIGN KEY (PKEMP, NUMSUB) REFERENCES DESSUB (PKEMP, NUMSUB);
ALTER TABLE DESCSUB      ADD CONSTRAINT FK_DESCSUB_FICHA     FOREIGN KEY (FICHA) REFERENCES RECDIS (FICHA);

/* Payments */
ALTER TABLE SUBORD  ADD CONSTRAINT FK_SUBORD_DESSUB  FOREIGN KEY (PKEMP, NUMSUB) REFERENCES DESSUB (PKEMP, NUMSUB);
ALTER TABLE SUBORD  ADD CONSTRAINT FK_SUBORD_ORDPAG  FOREIGN KEY (ORDPG) REFERENCES ORDPAG (ORDPG);
ALTER TABLE CHEQORD ADD CONSTRAINT FK_CHEQORD_ORDPAG FOREIGN KEY (ORDPG) REFERENCES ORDPAG (ORDPG);
ALTER TABLE CHEQORD ADD CONSTRAINT FK_CHEQORD_CONTA  FOREIGN KEY (CONTA) REFERENCES DESCON (CONTA);

/* Transfers and credit orders */
ALTER TABLE TRANSFERENCIA ADD CONSTRAINT FK_TRANSFERENCIA_ORIGEM  FOREIGN KEY (CONTAORIGEM) REFERENCES DESCON (CONTA);
ALTER TABLE TRANSFERENCIA ADD CONSTRAINT FK_TRANSFERENCIA_DESTINO FOREIGN KEY (CONTADESTINO) REFERENCES DESCON (CONTA);
ALTER TABLE ORDCRE        ADD CONSTRAINT FK_ORDCRE_CONTA          FOREIGN KEY (CONTA) REFERENCES DESCON (CONTA);
ALTER TABLE ORDCRE        ADD CONSTRAINT FK_ORDCRE_ORDPAG         FOREIGN KEY (ORDPG) REFERENCES ORDPAG (ORDPG);

/* ------------------------------------------------------------------ indexes */

/* Look-ups by provenance (source entity and source keys). */
CREATE INDEX IX_DESDIS_EMPRESA    ON DESDIS (EMPRESA);
CREATE INDEX IX_DESDIS_UG         ON DESDIS (EMPRESA_UG, FICHA_UG);
CREATE INDEX IX_RECDIS_EMPRESA    ON RECDIS (EMPRESA);
CREATE INDEX IX_RECDIS_UG         ON RECDIS (EMPRESA_UG, FICHA_UG);
CREATE INDEX IX_DESALD_UG         ON DESALD (EMPRESA_UG, NLANC_UG);
CREATE INDEX IX_RECEIT_UG         ON RECEIT (EMPRESA_UG, NLANC_UG);
CREATE INDEX IX_RESERVA_UG        ON RESERVA (EMPRESA_UG, RESERVA_UG);
CREATE INDEX IX_DESPES_UG         ON DESPES (EMPRESA_UG, PKEMP_UG);
CREATE INDEX IX_DESPESITEM_UG     ON DESPESITEM (EMPRESA_UG, PKEMP_UG);
CREATE INDEX IX_VIEWLIQ_UG        ON VIEWLIQ (EMPRESA_UG, PKEMP_UG);
CREATE INDEX IX_VIEWLIQ_ITEM_UG   ON VIEWLIQ_ITEM (EMPRESA_UG, PKEMP_UG);
CREATE INDEX IX_DESSUB_UG         ON DESSUB (EMPRESA_UG, PKEMP_UG);
CREATE INDEX IX_DESCSUB_UG        ON DESCSUB (EMPRESA_UG, FICHA_UG);
CREATE INDEX IX_SUBORD_UG         ON SUBORD (EMPRESA_UG, PKEMP_UG);
CREATE INDEX IX_ORDPAG_UG         ON ORDPAG (EMPRESA, EMPRESA_UG, ORDPG_UG);
CREATE INDEX IX_CHEQORD_UG        ON CHEQORD (ORDPG_UG, CHEQORD_UG);
CREATE INDEX IX_DESFOR_CODIF_UG   ON DESFOR (CODIF_UG);
CREATE INDEX IX_DESFOR_INSMF      ON DESFOR (INSMF);
CREATE INDEX IX_TRANSFERENCIA_UG  ON TRANSFERENCIA (EMPRESA_UG, NTRANSF_UG);
CREATE INDEX IX_CONDIA_TCE_UG     ON CONDIA_TCE (UG, UG_UG, SEQUENCIA_UG);
/* Day-and-account sums of revenue, deposits, cash-book and apportionment. */
CREATE INDEX IX_RECEIT_DTLAN      ON RECEIT (DTLAN, CONTA);
CREATE INDEX IX_ORDCRE_DTLAN      ON ORDCRE (DTLAN, CONTA);
CREATE INDEX IX_ORDCAI_CONTA      ON ORDCAI (CONTA);
CREATE INDEX IX_RATEIO_DTLAN      ON RATEIO_PAGAMENTO (DTLAN);

/* -------------------------------------------------------------------- views */

/* Extra-budgetary balances: opening balance plus credits minus debits. */
CREATE VIEW SALDO_EXTRA (EMPRESA, EXTRA, BALCO, SALDO_INICIAL, CREDIT, DEBIT, SALDO) AS
SELECT EMPRESA, EXTRA, BALCO,
       COALESCE(SALDO_INICIAL, 0), COALESCE(CREDIT, 0), COALESCE(DEBIT, 0),
       COALESCE(SALDO_INICIAL, 0) + COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)
  FROM EXTRA;

COMMIT;

/* ----------------------------------------------------------------- triggers */

SET TERM ^ ;

/* Codes built from their parts when a row arrives without them. */

CREATE TRIGGER TI_TABUNIDADE_CODLO FOR TABUNIDADE ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.CODLO IS NULL OR TRIM(NEW.CODLO) = '') THEN
    NEW.CODLO = TRIM(NEW.PODER) || TRIM(NEW.ORGAO) || TRIM(NEW.UNIDADE);
END^

CREATE TRIGGER TI_DESDIS_CODIGOS FOR DESDIS ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.CODLO IS NULL OR TRIM(NEW.CODLO) = '') THEN
    NEW.CODLO = TRIM(NEW.PODER) || TRIM(NEW.ORGAO) || TRIM(NEW.UNIDADE);
  IF (NEW.CFPRO IS NULL) THEN
    NEW.CFPRO = TRIM(NEW.FUNCAO) || '.' || TRIM(NEW.SUBFUNCAO) || '.' || TRIM(NEW.PROGRAMA) || '.' || TRIM(NEW.PROJATIV) ||
                '.' || TRIM(NEW.ACAO);
  IF (NEW.CATEC IS NULL) THEN
    NEW.CATEC = TRIM(NEW.CATEGORIA) || '.' || TRIM(NEW.GRUPO) || '.' || TRIM(NEW.MODALIDADE) || '.' ||
                TRIM(NEW.ELEMENTO) || '.' || TRIM(NEW.DESDOBRO);
END^

/*
 * Allocation balances. A budget change (DESALD) moves the changed amount
 * ALTDO of its allocation; the allocation keeps its current balance
 * SATUA = DOTAC + ALTDO - EMAED and its balance after reservations
 * SALDO_RESERVA = SATUA - TOTRESERVA.
 */

CREATE TRIGGER TI_DESALD_SALDOFICHA FOR DESALD ACTIVE AFTER INSERT POSITION 10 AS
BEGIN
  IF (COALESCE(NEW.VALOR, 0) <> 0) THEN
    UPDATE DESDIS SET ALTDO = COALESCE(ALTDO, 0) + NEW.VALOR WHERE FICHA = NEW.FICHA;
END^

CREATE TRIGGER TU_DESALD_SALDOFICHA FOR DESALD ACTIVE AFTER UPDATE POSITION 10 AS
BEGIN
  IF (NEW.FICHA IS DISTINCT FROM OLD.FICHA OR NEW.VALOR IS DISTINCT FROM OLD.VALOR) THEN
  BEGIN
    UPDATE DESDIS SET ALTDO = COALESCE(ALTDO, 0) - COALESCE(OLD.VALOR, 0) WHERE FICHA = OLD.FICHA;
    UPDATE DESDIS SET ALTDO = COALESCE(ALTDO, 0) + COALESCE(NEW.VALOR, 0) WHERE FICHA = NEW.FICHA;
  END
END^

CREATE TRIGGER TI_DESDIS_SALDOFICHA FOR DESDIS ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (NEW.SATUA IS NULL) THEN
    NEW.SATUA = COALESCE(NEW.DOTAC, 0) + COALESCE(NEW.ALTDO, 0) - COALESCE(NEW.EMAED, 0);
  IF (NEW.SALDO_RESERVA IS NULL) THEN
    NEW.SALDO_RESERVA = NEW.SATUA - COALESCE(NEW.TOTRESERVA, 0);
END^

CREATE TRIGGER TU_DESDIS_SALDOFICHA FOR DESDIS ACTIVE BEFORE UPDATE POSITION 10 AS
BEGIN
  IF (NEW.DOTAC IS DISTINCT FROM OLD.DOTAC OR NEW.ALTDO IS DISTINCT FROM OLD.ALTDO OR
      NEW.EMAED IS DISTINCT FROM OLD.EMAED) THEN
    NEW.SATUA = COALESCE(NEW.DOTAC, 0) + COALESCE(NEW.ALTDO, 0) - COALESCE(NEW.EMAED, 0);
END^

CREATE TRIGGER TU_DESDIS_SALDOFICHARESERVA FOR DESDIS ACTIVE BEFORE UPDATE POSITION 20 AS
BEGIN
  IF (NEW.SATUA IS DISTINCT FROM OLD.SATUA OR NEW.TOTRESERVA IS DISTINCT FROM OLD.TOTRESERVA) THEN
    NEW.SALDO_RESERVA = COALESCE(NEW.SATUA, 0) - COALESCE(NEW.TOTRESERVA, 0);
END^

/*
 * Budget changes dated on or before the lock date CADCLI.TRAVA belong to a
 * closed period and are refused.
 */
CREATE TRIGGER TIUD_DESALD_TRAVA FOR DESALD ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 5 AS
DECLARE VARIABLE TRAVA DATE;
BEGIN
  SELECT FIRST 1 TRAVA FROM CADCLI INTO :TRAVA;
  IF (TRAVA IS NOT NULL) THEN
  BEGIN
    IF ((INSERTING OR UPDATING) AND CAST(NEW.DTLAN AS DATE) <= TRAVA) THEN
      EXCEPTION E_PERIODO_ENCERRADO;
    IF ((UPDATING OR DELETING) AND CAST(OLD.DTLAN AS DATE) <= TRAVA) THEN
      EXCEPTION E_PERIODO_ENCERRADO;
  END
END^

/*
 * Amounts still to be sub-committed: a commitment's SALDOSUB and a
 * liquidation's SATUA are its value VADEM less what was sub-committed
 * (SUBEMPENHADO). A changed liquidation value updates its commitment's
 * SUBEMPENHADO.
 */

CREATE TRIGGER TU_DESPES_SALDO_SUBEMPENHAR FOR DESPES ACTIVE BEFORE UPDATE POSITION 10 AS
BEGIN
  IF (NEW.VADEM IS DISTINCT FROM OLD.VADEM OR NEW.SUBEMPENHADO IS DISTINCT FROM OLD.SUBEMPENHADO) THEN
    NEW.SALDOSUB = COALESCE(NEW.VADEM, 0) - COALESCE(NEW.SUBEMPENHADO, 0);
END^

CREATE TRIGGER TU_VIEWLIQ_SALDO_SUBEMPENHAR FOR VIEWLIQ ACTIVE BEFORE UPDATE POSITION 10 AS
BEGIN
  IF (NEW.VADEM IS DISTINCT FROM OLD.VADEM OR NEW.SUBEMPENHADO IS DISTINCT FROM OLD.SUBEMPENHADO) THEN
    NEW.SATUA = COALESCE(NEW.VADEM, 0) - COALESCE(NEW.SUBEMPENHADO, 0);
END^

CREATE TRIGGER TU_VIEWLIQ FOR VIEWLIQ ACTIVE AFTER UPDATE POSITION 20 AS
BEGIN
  IF (NEW.VADEM IS DISTINCT FROM OLD.VADEM OR NEW.PKEMP IS DISTINCT FROM OLD.PKEMP) THEN
  BEGIN
    UPDATE DESPES SET SUBEMPENHADO = (SELECT COALESCE(SUM(VADEM), 0) FROM VIEWLIQ WHERE PKEMP = NEW.PKEMP)
     WHERE PKEMP = NEW.PKEMP;
    IF (OLD.PKEMP IS DISTINCT FROM NEW.PKEMP) THEN
      UPDATE DESPES SET SUBEMPENHADO = (SELECT COALESCE(SUM(VADEM), 0) FROM VIEWLIQ WHERE PKEMP = OLD.PKEMP)
       WHERE PKEMP = OLD.PKEMP;
  END
END^

/*
 * Discounts. A sub-commitment's DESCO is the sum of its discounts (DESCSUB);
 * a payment order's DESCO is the sum of the discounts of the sub-commitments
 * it pays (SUBORD).
 */

CREATE TRIGGER TU_DESCSUB FOR DESCSUB ACTIVE AFTER UPDATE POSITION 10 AS
BEGIN
  UPDATE DESSUB SET DESCO = (SELECT COALESCE(SUM(D.VALOR), 0) FROM DESCSUB D
                              WHERE D.PKEMP = NEW.PKEMP AND D.NUMSUB = NEW.NUMSUB)
   WHERE PKEMP = NEW.PKEMP AND NUMSUB = NEW.NUMSUB;
  IF (OLD.PKEMP IS DISTINCT FROM NEW.PKEMP OR OLD.NUMSUB IS DISTINCT FROM NEW.NUMSUB) THEN
    UPDATE DESSUB SET DESCO = (SELECT COALESCE(SUM(D.VALOR), 0) FROM DESCSUB D
                                WHERE D.PKEMP = OLD.PKEMP AND D.NUMSUB = OLD.NUMSUB)
     WHERE PKEMP = OLD.PKEMP AND NUMSUB = OLD.NUMSUB;
END^

CREATE TRIGGER TI_SUBORD_DESCO FOR SUBORD ACTIVE AFTER INSERT POSITION 10 AS
BEGIN
  UPDATE ORDPAG SET DESCO = (SELECT COALESCE(SUM(S.DESCO), 0) FROM SUBORD O
                               JOIN DESSUB S ON S.PKEMP = O.PKEMP AND S.NUMSUB = O.NUMSUB
                              WHERE O.ORDPG = NEW.ORDPG)
   WHERE ORDPG = NEW.ORDPG;
END^

CREATE TRIGGER TU_SUBORD_DESCO FOR SUBORD ACTIVE AFTER UPDATE POSITION 10 AS
BEGIN
  UPDATE ORDPAG SET DESCO = (SELECT COALESCE(SUM(S.DESCO), 0) FROM SUBORD O
                               JOIN DESSUB S ON S.PKEMP = O.PKEMP AND S.NUMSUB = O.NUMSUB
                              WHERE O.ORDPG = NEW.ORDPG)
   WHERE ORDPG = NEW.ORDPG;
  IF (OLD.ORDPG IS DISTINCT FROM NEW.ORDPG) THEN
    UPDATE ORDPAG SET DESCO = (SELECT COALESCE(SUM(S.DESCO), 0) FROM SUBORD O
                                 JOIN DESSUB S ON S.PKEMP = O.PKEMP AND S.NUMSUB = O.NUMSUB
                                WHERE O.ORDPG = OLD.ORDPG)
     WHERE ORDPG = OLD.ORDPG;
END^

/*
 * Numbering: a row inserted with key 0 or null takes the next value of its
 * generator. When that value is already taken by a key written by hand, the
 * generator jumps past the highest key in use.
 */

CREATE TRIGGER BI_DESALD_NUMERA FOR DESALD ACTIVE BEFORE INSERT POSITION 0 AS
DECLARE VARIABLE MAIOR BIGINT;
BEGIN
  IF (NEW.NLANC IS NULL OR NEW.NLANC = 0) THEN
  BEGIN
    NEW.NLANC = GEN_ID(GEN_DESALD, 1);
    IF (EXISTS(SELECT 1 FROM DESALD WHERE NLANC = NEW.NLANC)) THEN
    BEGIN
      SELECT CAST(MAX(NLANC) AS BIGINT) FROM DESALD INTO :MAIOR;
      NEW.NLANC = GEN_ID(GEN_DESALD, MAIOR - CAST(NEW.NLANC AS BIGINT) + 1);
    END
  END
END^

CREATE TRIGGER BI_RESERVA_NUMERA FOR RESERVA ACTIVE BEFORE INSERT POSITION 0 AS
DECLARE VARIABLE MAIOR BIGINT;
BEGIN
  IF (NEW.RESERVA IS NULL OR NEW.RESERVA = 0) THEN
  BEGIN
    NEW.RESERVA = GEN_ID(GEN_RESERVA, 1);
    IF (EXISTS(SELECT 1 FROM RESERVA WHERE RESERVA = NEW.RESERVA)) THEN
    BEGIN
      SELECT CAST(MAX(RESERVA) AS BIGINT) FROM RESERVA INTO :MAIOR;
      NEW.RESERVA = GEN_ID(GEN_RESERVA, MAIOR - CAST(NEW.RESERVA AS BIGINT) + 1);
    END
  END
END^

CREATE TRIGGER BI_TRANSFERENCIA_NUMERA FOR TRANSFERENCIA ACTIVE BEFORE INSERT POSITION 0 AS
DECLARE VARIABLE MAIOR BIGINT;
BEGIN
  IF (NEW.NTRANSF IS NULL OR NEW.NTRANSF = 0) THEN
  BEGIN
    NEW.NTRANSF = GEN_ID(GEN_TRANSFERENCIA, 1);
    IF (EXISTS(SELECT 1 FROM TRANSFERENCIA WHERE NTRANSF = NEW.NTRANSF)) THEN
    BEGIN
      SELECT CAST(MAX(NTRANSF) AS BIGINT) FROM TRANSFERENCIA INTO :MAIOR;
      NEW.NTRANSF = GEN_ID(GEN_TRANSFERENCIA, MAIOR - CAST(NEW.NTRANSF AS BIGINT) + 1);
    END
  END
END^

CREATE TRIGGER BI_CONDIA_TCE_NUMERA FOR CONDIA_TCE ACTIVE BEFORE INSERT POSITION 0 AS
DECLARE VARIABLE MAIOR BIGINT;
BEGIN
  IF (NEW.SEQUENCIA IS NULL OR NEW.SEQUENCIA = 0) THEN
  BEGIN
    NEW.SEQUENCIA = GEN_ID(GEN_CONDIA_TCE, 1);
    IF (EXISTS(SELECT 1 FROM CONDIA_TCE WHERE SEQUENCIA = NEW.SEQUENCIA)) THEN
    BEGIN
      SELECT CAST(MAX(SEQUENCIA) AS BIGINT) FROM CONDIA_TCE INTO :MAIOR;
      NEW.SEQUENCIA = GEN_ID(GEN_CONDIA_TCE, MAIOR - CAST(NEW.SEQUENCIA AS BIGINT) + 1);
    END
  END
END^

CREATE TRIGGER BI_ORDCRE_NUMERA FOR ORDCRE ACTIVE BEFORE INSERT POSITION 0 AS
DECLARE VARIABLE MAIOR BIGINT;
BEGIN
  IF (NEW.ORDCRE IS NULL OR NEW.ORDCRE = 0) THEN
  BEGIN
    NEW.ORDCRE = GEN_ID(GEN_ORDCRE, 1);
    IF (EXISTS(SELECT 1 FROM ORDCRE WHERE ORDCRE = NEW.ORDCRE)) THEN
    BEGIN
      SELECT CAST(MAX(ORDCRE) AS BIGINT) FROM ORDCRE INTO :MAIOR;
      NEW.ORDCRE = GEN_ID(GEN_ORDCRE, MAIOR - CAST(NEW.ORDCRE AS BIGINT) + 1);
    END
  END
END^

CREATE TRIGGER BI_RATEIO_PAGAMENTO_NUMERA FOR RATEIO_PAGAMENTO ACTIVE BEFORE INSERT POSITION 0 AS
DECLARE VARIABLE MAIOR BIGINT;
BEGIN
  IF (NEW.ID IS NULL OR NEW.ID = 0) THEN
  BEGIN
    NEW.ID = GEN_ID(GEN_RATEIO_PAGAMENTO, 1);
    IF (EXISTS(SELECT 1 FROM RATEIO_PAGAMENTO WHERE ID = NEW.ID)) THEN
    BEGIN
      SELECT CAST(MAX(ID) AS BIGINT) FROM RATEIO_PAGAMENTO INTO :MAIOR;
      NEW.ID = GEN_ID(GEN_RATEIO_PAGAMENTO, MAIOR - CAST(NEW.ID AS BIGINT) + 1);
    END
  END
END^

CREATE TRIGGER BI_DESPES_NUMERA FOR DESPES ACTIVE BEFORE INSERT POSITION 0 AS
DECLARE VARIABLE MAIOR BIGINT;
BEGIN
  IF (NEW.PKEMP IS NULL OR NEW.PKEMP = 0) THEN
  BEGIN
    NEW.PKEMP = GEN_ID(GEN_DESPES, 1);
    IF (EXISTS(SELECT 1 FROM DESPES WHERE PKEMP = NEW.PKEMP)) THEN
    BEGIN
      SELECT CAST(MAX(PKEMP) AS BIGINT) FROM DESPES INTO :MAIOR;
      NEW.PKEMP = GEN_ID(GEN_DESPES, MAIOR - CAST(NEW.PKEMP AS BIGINT) + 1);
    END
  END
END^

CREATE TRIGGER BI_ORDPAG_NUMERA FOR ORDPAG ACTIVE BEFORE INSERT POSITION 0 AS
DECLARE VARIABLE MAIOR BIGINT;
BEGIN
  IF (NEW.ORDPG IS NULL OR NEW.ORDPG = 0) THEN
  BEGIN
    NEW.ORDPG = GEN_ID(GEN_ORDPAG, 1);
    IF (EXISTS(SELECT 1 FROM ORDPAG WHERE ORDPG = NEW.ORDPG)) THEN
    BEGIN
      SELECT CAST(MAX(ORDPG) AS BIGINT) FROM ORDPAG INTO :MAIOR;
      NEW.ORDPG = GEN_ID(GEN_ORDPAG, MAIOR - CAST(NEW.ORDPG AS BIGINT) + 1);
    END
  END
END^

CREATE TRIGGER BI_CHEQORD_NUMERA FOR CHEQORD ACTIVE BEFORE INSERT POSITION 0 AS
DECLARE VARIABLE MAIOR BIGINT;
BEGIN
  IF (NEW.CHEQORD IS NULL OR NEW.CHEQORD = 0) THEN
  BEGIN
    NEW.CHEQORD = GEN_ID(GEN_CHEQORD, 1);
    IF (EXISTS(SELECT 1 FROM CHEQORD WHERE CHEQORD = NEW.CHEQORD)) THEN
    BEGIN
      SELECT CAST(MAX(CHEQORD) AS BIGINT) FROM CHEQORD INTO :MAIOR;
      NEW.CHEQORD = GEN_ID(GEN_CHEQORD, MAIOR - CAST(NEW.CHEQORD AS BIGINT) + 1);
    END
  END
END^

SET TERM ; ^

COMMIT;

/* ------------------------------------------------------------- privileges */

/* The program connects as XTQRPDU0 (with role RoleName, which need not exist). */
GRANT ALL ON CADCLI TO USER XTQRPDU0;
GRANT ALL ON VERSAO TO USER XTQRPDU0;
GRANT ALL ON PARAMORC TO USER XTQRPDU0;
GRANT ALL ON LOGO TO USER XTQRPDU0;
GRANT ALL ON TIPO_DOC_FINANCEIRO TO USER XTQRPDU0;
GRANT ALL ON RATEIO_PAGAMENTO TO USER XTQRPDU0;
GRANT ALL ON TABEMPRESA TO USER XTQRPDU0;
GRANT ALL ON TABFUNCAO TO USER XTQRPDU0;
GRANT ALL ON TABSUBFUNCAO TO USER XTQRPDU0;
GRANT ALL ON FONINDUSO TO USER XTQRPDU0;
GRANT ALL ON FONGRUPO TO USER XTQRPDU0;
GRANT ALL ON FONCODIGO TO USER XTQRPDU0;
GRANT ALL ON EVENTOGRUPO TO USER XTQRPDU0;
GRANT ALL ON EVCODIGO TO USER XTQRPDU0;
GRANT ALL ON VINGRUPO TO USER XTQRPDU0;
GRANT ALL ON VINCODIGO TO USER XTQRPDU0;
GRANT ALL ON DESFOR TO USER XTQRPDU0;
GRANT ALL ON CONTRATOS TO USER XTQRPDU0;
GRANT ALL ON CADCONV TO USER XTQRPDU0;
GRANT ALL ON CONPLA TO USER XTQRPDU0;
GRANT ALL ON CONPLA_KIMB TO USER XTQRPDU0;
GRANT ALL ON DESCON TO USER XTQRPDU0;
GRANT ALL ON BANCOS TO USER XTQRPDU0;
GRANT ALL ON AGENCIA TO USER XTQRPDU0;
GRANT ALL ON TABPODER TO USER XTQRPDU0;
GRANT ALL ON TABORGAO TO USER XTQRPDU0;
GRANT ALL ON TABUNIDADE TO USER XTQRPDU0;
GRANT ALL ON TABPROJATIV TO USER XTQRPDU0;
GRANT ALL ON TABPROGRAMA TO USER XTQRPDU0;
GRANT ALL ON TABCATEGORIA TO USER XTQRPDU0;
GRANT ALL ON TABMODALIDADE TO USER XTQRPDU0;
GRANT ALL ON TABGRUPO TO USER XTQRPDU0;
GRANT ALL ON TABELEMENTO TO USER XTQRPDU0;
GRANT ALL ON TABCATEC TO USER XTQRPDU0;
GRANT ALL ON DESORC TO USER XTQRPDU0;
GRANT ALL ON RECORC TO USER XTQRPDU0;
GRANT ALL ON RECORC_DEDUCOES TO USER XTQRPDU0;
GRANT ALL ON DESDIS TO USER XTQRPDU0;
GRANT ALL ON RECDIS TO USER XTQRPDU0;
GRANT ALL ON CADDECRETO TO USER XTQRPDU0;
GRANT ALL ON DESALD TO USER XTQRPDU0;
GRANT ALL ON RECEIT TO USER XTQRPDU0;
GRANT ALL ON RESERVA TO USER XTQRPDU0;
GRANT ALL ON DESPES TO USER XTQRPDU0;
GRANT ALL ON DESPESITEM TO USER XTQRPDU0;
GRANT ALL ON DESPESAD TO USER XTQRPDU0;
GRANT ALL ON DESPESADDOC TO USER XTQRPDU0;
GRANT ALL ON DESPESADDOC_TEMP TO USER XTQRPDU0;
GRANT ALL ON VIEWLIQ TO USER XTQRPDU0;
GRANT ALL ON VIEWLIQ_ITEM TO USER XTQRPDU0;
GRANT ALL ON DESSUB TO USER XTQRPDU0;
GRANT ALL ON ORDPAG TO USER XTQRPDU0;
GRANT ALL ON SUBORD TO USER XTQRPDU0;
GRANT ALL ON DESCSUB TO USER XTQRPDU0;
GRANT ALL ON CHEQORD TO USER XTQRPDU0;
GRANT ALL ON TRANSFERENCIA TO USER XTQRPDU0;
GRANT ALL ON TRANSFENTIDADE TO USER XTQRPDU0;
GRANT ALL ON ORDCRE TO USER XTQRPDU0;
GRANT ALL ON ORDCAI TO USER XTQRPDU0;
GRANT ALL ON ORDCAIBANCO TO USER XTQRPDU0;
GRANT ALL ON RECALP TO USER XTQRPDU0;
GRANT ALL ON EXTRA TO USER XTQRPDU0;
GRANT ALL ON CONDIA_TCE TO USER XTQRPDU0;
GRANT ALL ON DESFOR_ATIV TO USER XTQRPDU0;
GRANT ALL ON RECTAB TO USER XTQRPDU0;
GRANT ALL ON DESHIS TO USER XTQRPDU0;
GRANT ALL ON DESHISMOD TO USER XTQRPDU0;
GRANT ALL ON CADFUNDO TO USER XTQRPDU0;
GRANT ALL ON SALDO_EXTRA TO USER XTQRPDU0;
GRANT USAGE ON GENERATOR GEN_DESPES TO USER XTQRPDU0;
GRANT USAGE ON GENERATOR GEN_ORDPAG TO USER XTQRPDU0;
GRANT USAGE ON GENERATOR GEN_CHEQORD TO USER XTQRPDU0;
GRANT USAGE ON GENERATOR GEN_ORDCRE TO USER XTQRPDU0;
GRANT USAGE ON GENERATOR GEN_DESALD TO USER XTQRPDU0;
GRANT USAGE ON GENERATOR GEN_RESERVA TO USER XTQRPDU0;
GRANT USAGE ON GENERATOR GEN_TRANSFERENCIA TO USER XTQRPDU0;
GRANT USAGE ON GENERATOR GEN_CONDIA_TCE TO USER XTQRPDU0;
GRANT USAGE ON GENERATOR GEN_RATEIO_PAGAMENTO TO USER XTQRPDU0;
GRANT USAGE ON EXCEPTION E_PERIODO_ENCERRADO TO USER XTQRPDU0;
/* Switching the balance triggers off and on (ALTER TRIGGER ... INACTIVE / ACTIVE). */
GRANT ALTER ANY TABLE TO USER XTQRPDU0;
/* Moving the key generators (SET GENERATOR ... TO ...). */
GRANT ALTER ANY SEQUENCE TO USER XTQRPDU0;
/* The module's own bookkeeping table (QUORVEL_GATILHOS), made on first use. */
GRANT CREATE TABLE TO USER XTQRPDU0;

COMMIT;
