/*
 * Runs one step of an incorporation inside its own transaction, or inside a savepoint of the dry
 * run's transaction, with the named triggers off for the step's life. Work goes through cached
 * prepared statements and row copies. Refusals are counted and reported, new keys come from a
 * per-table counter kept ahead of the table's maximum, and progress reports are throttled. commit
 * keeps the step's rows; destroying the step without it undoes them, runs the aoDesfazer_
 * functions and tells the incorporation.
 */
#include "Etapa.h"

#include "common/Erro.h"
#include "common/Falhas.h"
#include "common/Interacao.h"
#include "data/Bloqueios.h"
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "data/ErroBanco.h"
#include "data/Gatilhos.h"
#include "data/Indice.h"
#include "incorporation/execucao/Contexto.h"
#include "incorporation/Incorpora.h"

namespace kimb::incorp {

Etapa::Etapa(Incorporacao& inc, std::string nome, std::vector<std::string> gatilhos)
    : inc_(inc), nome_(std::move(nome)), pontoLinha_("linha-" + nome_), pontoCommit_("commit-" + nome_) {
    // The guard is created before the transaction and released last in the destructor, after the
    // commit or rollback, so triggers stay off for every statement of the step.
    if (!gatilhos.empty())
        gatilhos_ = std::make_unique<bd::GatilhosDesligados>(inc_.conexao(), std::move(gatilhos), inc_.io());
    // In a dry run the step writes into the run's transaction, bounded by a savepoint of its own.
    if (bd::Transacao* simulacao = inc_.simulacao()) {
        tra_ = simulacao;
        savepoint_ = std::make_unique<bd::Savepoint>(*tra_);
    } else {
        propria_ = std::make_unique<bd::Transacao>(inc_.conexao());
        tra_ = propria_.get();
    }
}

Etapa::~Etapa() {
    // Prepared statements and copies are built on tra_, so they are released before the
    // transaction or savepoint ends.
    comandos_.clear();
    copias_.clear();
    trava_.reset(); // the lift goes with the rollback
    if (!concluida_) {
        try {
            if (savepoint_)
                savepoint_.reset(); // back to the step's start; the dry run's transaction goes on
            else
                tra_->rollback();
        } catch (...) {
            // The engine rolls an abandoned transaction back itself.
        }
        // The undo functions run after the database work is rolled back, and only for a step that
        // was never committed.
        for (auto& f : aoDesfazer_) f();
        inc_.etapaDesfeita();
    }
    savepoint_.reset();
    propria_.reset();
    tra_ = nullptr;
    gatilhos_.reset(); // back on; a trigger that cannot be is told to the person by the guard
}

ContextoIncorporacao& Etapa::ctx() { return inc_.ctx; }

bd::Comando& Etapa::comando(const std::string& sql) {
    // Keyed by the SQL text, so the same text returns the same prepared statement until commit or
    // destruction clears the cache.
    auto it = comandos_.find(sql);
    if (it == comandos_.end()) it = comandos_.emplace(sql, std::make_unique<bd::Comando>(*tra_, sql)).first;
    return *it->second;
}

int64_t Etapa::executa(const std::string& sql, const std::vector<Valor>& params) { return comando(sql).executa(params); }

Valor Etapa::valor(const std::string& sql, const std::vector<Valor>& params) {
    bd::Comando& c = comando(sql);
    c.abre(params);
    Valor v;
    // Only the first column of the first row is read; with no row the result is NULL.
    if (c.proxima()) {
        v = c.valor(0);
        c.fechaCursor();
    }
    return v;
}

void Etapa::carrega(RecordSet& rs, const std::string& sql, const std::vector<Valor>& params, std::string_view indice) {
    // The set's old filter and index are cleared before the load, and an index is set again only
    // when one is named.
    rs.limpaFiltroEIndice();
    bd::abreConsulta(*tra_, rs, sql, params);
    if (!indice.empty()) rs.defineIndice(indice);
}

bool Etapa::executaLinha(const std::string& sql, const std::vector<Valor>& params) {
    try {
        comando(sql).executa(params);
    } catch (const bd::ErroBanco& e) {
        // When bd::esperaEsgotada holds, recusada rethrows, so the exception leaves the step
        // instead of returning false.
        recusada(e);
        return false;
    }
    falhas::pontoDeMorte(pontoLinha_.c_str());
    return true;
}

void Etapa::recusada(const bd::ErroBanco& e) {
    // A row another session holds past the set wait is not this row's fault:
    // the step fails (undone whole) and says what it waited for.
    if (bd::esperaEsgotada(e)) throw e;
    ++recusas_;
    inc_.relataRecusa(nome_, e);
}

// For a row the step refuses on its own grounds: it is counted and reported like a database
// refusal, but never thrown.
void Etapa::recusa(const std::string& motivo) {
    ++recusas_;
    inc_.relataRecusa(nome_, motivo);
}

Etapa::Copia& Etapa::preparaCopia(const RecordSet& origem, std::string_view nomeOrigem, const std::string& tabela,
                                  RecordSet* alvo, const std::vector<std::string>& colunas) {
    // For example, source cdsDespesXML into DESPES with columns A and B and no target gives
    // cdsDespesXML|DESPES|A,B,|0. The source set itself is not in the key, so a later call with
    // the same name reuses the field positions found for the first set.
    std::string chave = std::string(nomeOrigem) + "|" + tabela + "|";
    for (const auto& c : colunas) chave += c + ",";
    chave += "|" + std::to_string(reinterpret_cast<uintptr_t>(alvo));
    auto it = copias_.find(chave);
    if (it != copias_.end()) return it->second;
    Copia c;
    // An empty column list means every column of the table, taken from its metadata.
    std::vector<std::string> destino = colunas.empty() ? inc_.conexao().metadados(tabela).colunas : colunas;
    c.corr = std::make_unique<Correspondencia>(origem.campos(), nomeOrigem, destino, true);
    c.ins = std::make_unique<InsercaoTabela>(*tra_, tabela, destino);
    if (alvo)
        for (const auto& d : destino) c.camposAlvo.push_back(alvo->indiceCampo(d));
    c.alvo = alvo;
    return copias_.emplace(std::move(chave), std::move(c)).first->second;
}

// A row refused because its new key is already taken (another session wrote
// it since the key was handed): the key is the one to change, a few times.
bool Etapa::novaTentativa(const bd::ErroBanco& e, int tentativa) {
    // Eight retries at most: the attempt numbered 8, which is the ninth, is refused for good.
    if (tentativa >= 8) return false;
    if (e.gds() != 335544665 /* isc_unique_key_violation */ &&
        e.textoMotor().find("violation of PRIMARY or UNIQUE KEY") == std::string::npos)
        return false;
    // Every table's counter, not only the one refused, is read again from MAX on its next key.
    for (auto& [tabela, n] : numeracoes_) n.alinhada = false; // read the highest key again
    return true;
}

int64_t Etapa::chaveNova(const std::string& tabela, const std::string& coluna, const std::string& gerador) {
    // n.ultima only grows, holding the higher of the table's MAX and the last key handed out. For
    // example, MAX 120 with ultima 0 gives 121, then 122 without another query until a retry
    // clears alinhada.
    Numeracao& n = numeracoes_[tabela];
    if (!n.alinhada) {
        // The highest key committed (or written by this step).
        const int64_t maior = valor("SELECT MAX(" + bd::identificador(coluna) + ") FROM " + bd::identificador(tabela)).comoInteiro();
        if (maior > n.ultima) n.ultima = maior;
        n.alinhada = true;
    }
    const int64_t chave = ++n.ultima;
    if (!gerador.empty()) {
        // The generator goes past the key (forward only, by an increment), so
        // that the suite's own numbering, which takes its next value, never
        // hands another session the key this step writes.
        const std::string g = bd::identificador(gerador);
        // The increment is the key minus the generator's current value, floored at 0. A generator
        // at 100 for key 121 moves by 21 to 121, and one at 130 moves by 0.
        valor("SELECT GEN_ID(" + g + ", CAST(MAXVALUE(0, CAST(? AS BIGINT) - GEN_ID(" + g + ", 0)) AS BIGINT)) FROM RDB$DATABASE",
              {Valor(chave)});
    }
    return chave;
}

bool Etapa::executaLinhaComChave(const std::string& sql, const std::function<std::vector<Valor>()>& comChaveNova) {
    for (int tentativa = 0;; ++tentativa) {
        try {
            // comChaveNova runs on every attempt, so each retry binds a freshly drawn key.
            comando(sql).executa(comChaveNova());
            break;
        } catch (const bd::ErroBanco& e) {
            if (novaTentativa(e, tentativa)) continue;
            recusada(e);
            return false;
        }
    }
    falhas::pontoDeMorte(pontoLinha_.c_str());
    return true;
}

bool Etapa::copia(const RecordSet& origem, size_t linha, std::string_view nomeOrigem, const std::string& tabela,
                  RecordSet* alvo, const std::vector<std::string>& colunas, const std::function<void()>& chaveNova) {
    Copia& c = preparaCopia(origem, nomeOrigem, tabela, alvo, colunas);
    TrazPkemp traz = [this](const std::string& pkempUg, const std::string& fichaUg) {
        return inc_.Traz_PKEMP(*this, pkempUg, fichaUg);
    };
    for (int tentativa = 0;; ++tentativa) {
        // chaveNova runs before monta, so the row built on each attempt reads the new key from the
        // context.
        if (chaveNova) chaveNova();
        c.corr->monta(origem, linha, inc_.ctx, traz, valores_, atribuido_);
        try {
            c.ins->insere(valores_, atribuido_);
            break;
        } catch (const bd::ErroBanco& e) {
            // Without chaveNova a key clash is refused at once, like any other error.
            if (chaveNova && novaTentativa(e, tentativa)) continue;
            recusada(e);
            return false;
        }
    }
    if (alvo) {
        std::vector<Valor> nova(alvo->quantidadeCampos());
        for (size_t d = 0; d < c.camposAlvo.size(); ++d) {
            const int f = c.camposAlvo[d];
            if (f < 0 || !atribuido_[d]) continue;
            Valor v;
            // A value the target field cannot take leaves that field null, as in the block copy.
            if (converteParaCampo(valores_[d], alvo->campos()[static_cast<size_t>(f)], v)) nova[static_cast<size_t>(f)] = std::move(v);
        }
        alvo->acrescentaOriginal(std::move(nova));
    }
    falhas::pontoDeMorte(pontoLinha_.c_str());
    return true;
}

void Etapa::liberaTrava() {
    // Created at most once per step; commit and the destructor end it.
    if (!trava_) trava_ = std::make_unique<bd::TravaLevantada>(*tra_);
}

void Etapa::status(std::string_view rotulo) { inc_.io().status("Copiando dados... (" + std::string(rotulo) + ")"); }

void Etapa::statusFim() { inc_.io().status("..."); }

void Etapa::iniciaProgresso(size_t total) {
    total_ = total;
    feitas_ = avisadas_ = 0;
    ultimoAviso_ = std::chrono::steady_clock::now();
    inc_.io().progresso(0, static_cast<long>(total_), 1);
}

void Etapa::avanca() {
    ++feitas_;
    const auto agora = std::chrono::steady_clock::now();
    // A report goes out after 1000 rows, after 50 ms, or on the last row. The maximum shown grows
    // to feitas_ when more rows are done than were announced.
    if (feitas_ - avisadas_ >= 1000 || agora - ultimoAviso_ >= std::chrono::milliseconds(50) || feitas_ == total_) {
        inc_.io().progresso(static_cast<long>(feitas_), static_cast<long>(total_ > feitas_ ? total_ : feitas_), 1);
        avisadas_ = feitas_;
        ultimoAviso_ = agora;
    }
}

void Etapa::terminaProgresso() {
    inc_.io().progresso(0, 0, 1);
    total_ = feitas_ = avisadas_ = 0;
}

void Etapa::gravaAnalise(std::string_view titulo) {
    const ContextoIncorporacao& c = inc_.ctx;
    gravaAnalise(titulo, c.qtdReg, c.qtdInc, c.qtdRej, c.Valor, c.Valor1);
}

void Etapa::gravaAnalise(std::string_view titulo, int64_t qtdReg, int64_t qtdInc, int64_t qtdRej, const Decimal& valor,
                         const Decimal& valor1) {
    resumo_.gravaAnalise(titulo, qtdReg, qtdInc, qtdRej, valor, valor1);
}

void Etapa::commit() {
    // A second commit does nothing.
    if (concluida_) return;
    // Statements and copies are released before the transaction ends, as in the destructor.
    comandos_.clear();
    copias_.clear();
    falhas::pontoDeMorte(pontoCommit_.c_str());
    if (savepoint_) {
        // Inside a dry run: the lock date back and the step kept in the run's
        // transaction, which is rolled back at the run's end.
        if (trava_) trava_->restaura();
        trava_.reset();
        savepoint_->libera();
    } else {
        tra_->commit(); // puts the lock date back first
        trava_.reset();
    }
    concluida_ = true;
    // Only a committed step adds its analysis rows to the run's summary.
    inc_.resumo.acrescenta(resumo_);
}

bool noPeriodo(const Valor& v, const Data& inicio, const Data& fim) {
    // NULL and values other than dates or date-times are outside any period, and both ends of the
    // period count as inside.
    if (v.nulo() || !(v.ehData() || v.ehDataHora())) return false;
    const Data d = v.comoData();
    return d >= inicio && d <= fim;
}

Linhas linhasDaEntidade(const RecordSet& rs, const ContextoIncorporacao& ctx, std::string_view campoEntidade,
                        std::string_view campoData, const std::function<bool(size_t)>& extra) {
    Linhas r;
    const int fe = rs.campo(campoEntidade);
    const int fd = campoData.empty() ? -1 : rs.campo(campoData);
    Valor entidade;
    // The context's entity is converted to the entity field's type; when it cannot be, no row is
    // selected.
    if (!converteParaCampo(Valor(ctx.EMPRESA_UG), rs.campos()[static_cast<size_t>(fe)], entidade)) return r;
    const Campo& ce = rs.campos()[static_cast<size_t>(fe)];
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
        const EstadoLinha e = rs.estado(i);
        // Skips deleted and discarded rows, rows of another entity or with a null entity, rows
        // dated outside the context period when a date field is named, and rows that extra
        // rejects.
        if (e == EstadoLinha::Excluida || e == EstadoLinha::Descartada) continue;
        if (comparaNoCampo(rs.valor(i, fe), entidade, ce) != 0 || rs.valor(i, fe).nulo()) continue;
        if (fd >= 0 && !noPeriodo(rs.valor(i, fd), ctx.DATAINICIAL, ctx.DATAFINAL)) continue;
        if (extra && !extra(i)) continue;
        r.push_back(i);
    }
    return r;
}

bool comecaCom(const Valor& v, std::string_view prefixo) {
    // NULL has no prefix; any other value is compared by its text.
    if (v.nulo()) return false;
    const std::string t = v.comoTexto();
    return t.compare(0, prefixo.size(), prefixo) == 0 && t.size() >= prefixo.size();
}

} // namespace kimb::incorp
