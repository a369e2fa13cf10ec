/*
 * Holds an incorporation run's access to the database connection and to the loaded package, both
 * taken from the TDM it is built with. Single values read outside the steps go through a dry run's
 * transaction when one has been set, otherwise through the connection. Refusals are collected with
 * their step name and also reported to the person. A cache maps each source commitment to its
 * consolidated PKEMP; it is loaded inside a step's transaction, extended as that step writes
 * commitments, and dropped when the step's undo hook runs. The fixed step list and trigger list
 * are built once and shared.
 */
#include "incorporation/Incorpora.h"

#include "common/Interacao.h"
#include "config/TrataErros.h"
#include "data/Bloqueios.h"
#include "data/ErroBanco.h"
#include "data/Indice.h"
#include "data/RecordSet.h"
#include "data/Transacao.h"
#include "dm/BaseDados.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/Passos.h"

namespace kimb::incorp {

// The commitments that carry a source key. carregadoEm records which step's load the set reflects,
// so a miss triggers at most one reload per step.
struct Incorporacao::CachePkemp {
    RecordSet rs{"cdsDespes"};
    const Etapa* carregadoEm = nullptr; // the step whose transaction loaded it
};

Incorporacao::Incorporacao(TDM& dm, Interacao& io) : dm_(dm), io_(io) {}

Incorporacao::~Incorporacao() = default;

bd::Conexao& Incorporacao::conexao() { return dm_.Conexao; }

troca::Pacote& Incorporacao::pacote() { return dm_.cdsPrincipalAux; }

// During a dry run the read goes through its transaction, so it sees what the dry run has written;
// otherwise it reads from the connection.
Valor Incorporacao::valorForaDasEtapas(const std::string& sql) {
    return simulacao_ ? simulacao_->valor(sql) : conexao().valor(sql);
}

void Incorporacao::relataRecusa(const std::string& etapa, const bd::ErroBanco& e) {
    // An error that bd::esperaEsgotada recognises is rethrown instead of recorded. Any other error
    // is recorded under the step's name and passed to Tratar_Erro along with a callback that calls
    // bd::consultaBloqueio on the connection.
    if (bd::esperaEsgotada(e)) throw e; // the step fails: nothing of it is kept
    recusas_.push_back(etapa + ": " + e.what());
    Tratar_Erro(io_, e.textoMotor(), [this] { return bd::consultaBloqueio(dm_.Conexao); });
}

// A refusal without a database error is recorded in the same list and shown as a warning titled
// "Atenção".
void Incorporacao::relataRecusa(const std::string& etapa, const std::string& motivo) {
    recusas_.push_back(etapa + ": " + motivo);
    io_.mensagem(TipoMensagem::Aviso, "Atenção", motivo);
}

// Returns the consolidated PKEMP for the source key (ctx.EMPRESA_UG, pkempUg, fichaUg), or a null
// Valor when no cached commitment matches.
Valor Incorporacao::Traz_PKEMP(Etapa& e, const std::string& pkempUg, const std::string& fichaUg) {
    auto procura = [&]() -> Valor {
        if (cachePkemp_->rs.localiza({"EMPRESA_UG", "PKEMP_UG", "FICHA_UG"}, {Valor(ctx.EMPRESA_UG), Valor(pkempUg), Valor(fichaUg)}))
            return cachePkemp_->rs.valor("PKEMP");
        return {};
    };
    auto carrega = [&]() {
        if (!cachePkemp_) cachePkemp_ = std::make_unique<CachePkemp>();
        // Loads every commitment with a PKEMP_UG, for all source entities, through the step's
        // transaction. The match on EMPRESA_UG happens later, in procura.
        e.carrega(cachePkemp_->rs, "select pkemp, pkemp_ug, ficha_ug, empresa_ug from despes where pkemp_ug is not null");
        cachePkemp_->carregadoEm = &e;
        // The cache holds rows read inside this step's transaction, so this registers its removal
        // with the step's undo hook.
        e.aoDesfazer([this] { esqueceCompromissos(); });
    };
    // The first call of the run loads the cache. That load sets carregadoEm to this step, so a
    // miss in the same step does not load again.
    if (!cachePkemp_) carrega();
    Valor v = procura();
    if (!v.nulo()) return v;
    // A miss reads the database again once per step: the commitments the step
    // writes join the set as they are written.
    if (cachePkemp_->carregadoEm != &e) {
        // Example: the cache was loaded in an earlier step and misses pkempUg 7, so it is reloaded
        // once for this step. A further miss in this step returns null without another query.
        carrega();
        v = procura();
    }
    return v;
}

// Adds a commitment just written to the cache, so later rows of the same step find it without a
// reload.
void Incorporacao::registraCompromisso(int64_t pkemp, const std::string& pkempUg, const std::string& fichaUg) {
    if (!cachePkemp_) return; // loaded on first use, with this commitment in it
    RecordSet& rs = cachePkemp_->rs;
    std::vector<Valor> linha(rs.quantidadeCampos());
    linha[static_cast<size_t>(rs.campo("PKEMP"))] = Valor(pkemp);
    linha[static_cast<size_t>(rs.campo("PKEMP_UG"))] = Valor(pkempUg);
    linha[static_cast<size_t>(rs.campo("FICHA_UG"))] = Valor(fichaUg);
    linha[static_cast<size_t>(rs.campo("EMPRESA_UG"))] = Valor(ctx.EMPRESA_UG);
    // Each value is converted to its field's type where converteParaCampo succeeds. A value that
    // fails conversion stays as it was built, and unnamed fields stay null.
    for (size_t i = 0; i < linha.size(); ++i) {
        Valor v;
        if (converteParaCampo(linha[i], rs.campos()[i], v)) linha[i] = std::move(v);
    }
    rs.acrescentaOriginal(std::move(linha));
}

// With the cache gone, the next Traz_PKEMP loads it again in whatever step calls it.
void Incorporacao::esqueceCompromissos() { cachePkemp_.reset(); }

// The run's 44 steps in run order. A step whose routine is not built yet
// has none here; the run refuses to start while any step lacks its routine.
const std::vector<PassoIncorporacao>& passosIncorporacao() {
    // Built once on first call and returned by reference. Each entry pairs a code, a title and the
    // routine. The order places the register tables first, the movement tables after them, and the
    // two balance updates last.
    static const std::vector<PassoIncorporacao> passos = {
        {"CADFUNDO", "Cadastro de Fundos", CADFUNDO},
        {"DESHISMOD", "Cadastro de Modalidade de Histórico", DESHISMOD},
        {"DESHIS", "Cadastro de Histórico", DESHIS},
        {"TABFUNCAO", "Função", TABFUNCAO},
        {"TABSUBFUNCAO", "SubFunção", TABSUBFUNCAO},
        {"FONIDUSO", "Fonte Iduso", FONIDUSO},
        {"FONGRUPO", "Fonte Grupo", FONGRUPO},
        {"FONCODIGO", "Fonte Código", FONCODIGO},
        {"EVENTOGRUPO", "Centro de Custo Grupo", EVENTOGRUPO},
        {"EVCODIGO", "Centro de Custo Código", EVCODIGO},
        {"VINGRUPO", "Código de Aplicação Grupo", VINGRUPO},
        {"VINCODIGO", "Código de Aplicação Código", VINCODIGO},
        {"DESFOR_ATIV", "Atividade do Fornecedor", DESFOR_ATIV},
        {"DESFOR", "Fornecedores", DESFOR},
        {"CONPLA_KIMB", "Plano de Contas KIMB", CONPLA_KIMB},
        {"BANCOS", "Bancos", BANCOS},
        {"AGENCIA", "Agência", AGENCIA},
        {"DESCON", "Conta Corrente", DESCON},
        {"TABPODER", "Poder", TABPODER},
        {"TABORGAO", "Órgão", TABORGAO},
        {"TABUNIDADE", "Unidade", TABUNIDADE},
        {"TABPROJATIV", "Projeto/Atividade", TABPROJATIV},
        {"TABPROGRAMA", "Programa", TABPROGRAMA},
        {"TABCATEGORIA", "Categoria", TABCATEGORIA},
        {"TABGRUPO", "Grupo", TABGRUPO},
        {"TABMODALIDADE", "Modalidade", TABMODALIDADE},
        {"TABELEMENTO", "Elemento", TABELEMENTO},
        {"TABCATEC", "Natureza da Despesa", TABCATEC},
        {"RECTAB", "Códigos da Receita", RECTAB},
        {"DESDIS", "Fichas da Despesa", DESDIS},
        {"RECDIS", "Fichas da Receita Orçamentária", RECDIS},
        {"DESALD", "Cadastro de Decreto", DESALD},
        {"RESERVA", "Reserva", RESERVA},
        {"EMPENHO", "Empenho Orçamentário", EMPENHO},
        {"RECEITA_OR", "Receita Orçamentária e Extra", RECEITA_OR},
        {"DESPESAD", "Prestação de Contas de Adiantamento", DESPESAD},
        {"LIQUIDACAO", "Liquidação", LIQUIDACAO},
        {"PAGAMENTO", "Parcela do Empenho", PAGAMENTO},
        {"TRANSFERENCIA", "Transferência entre Contas", TRANSFERENCIA},
        {"CONDIA_TCE", "Diário", CONDIA_TCE},
        {"ORDCRE", "Ordem de Crédito", ORDCRE},
        {"RATEIO_PAGAMENTO", "Rateio de Pagamento", RATEIO_PAGAMENTO},
        {"ATUALIZA_SALDOS_EXTRA", "Saldos Extra", ATUALIZA_SALDOS_EXTRA},
        {"ATUALIZA_SALDOS_CONTA", "Saldos das Contas", ATUALIZA_SALDOS_CONTA},
    };
    return passos;
}

const std::vector<std::string>& gatilhosIncorporacao() {
    // Built once on first call and returned by reference; each entry is a trigger name.
    static const std::vector<std::string> gatilhos = {
        "TI_DESALD_SALDOFICHA",        "TU_DESALD_SALDOFICHA",         "TI_DESDIS_SALDOFICHA",
        "TU_DESDIS_SALDOFICHA",        "TU_DESDIS_SALDOFICHARESERVA",  "TU_DESPES_SALDO_SUBEMPENHAR",
        "TU_VIEWLIQ_SALDO_SUBEMPENHAR", "TI_SUBORD_DESCO",             "TU_SUBORD_DESCO",
        "TU_DESCSUB",                  "TU_VIEWLIQ",
    };
    return gatilhos;
}

} // namespace kimb::incorp
