#pragma once
// What the steps of the expense's execution share (advances, liquidations,
// sub-commitment payments, payment orders and documents, discounts, links):
// they attach every row to a commitment that the commitments step
// incorporated into the target entity, found by the source keys it keeps in
// its provenance, and some of their rows are written by more than one
// statement.
#include "data/RecordSet.h"
#include "data/Transacao.h"
#include "data/Valor.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kimb::incorp {

class Etapa;
struct ContextoIncorporacao;

// The target entity's commitments incorporated from the source entity (those
// on the target entity's allocations), loaded once and searched by their
// source keys. A search gives the first such commitment in the database's
// order.
class CompromissosDoAlvo {
public:
    // `semRestos`: leaves out the commitments on allocations of carried-over
    // payables (account 3211...); an allocation without account is not one.
    void carrega(Etapa& e, bool semRestos = false);
    // The consolidated key of source commitment `pkempUg`; 0 when none.
    int64_t pkemp(const Valor& pkempUg);
    // The same, of the source commitment on source allocation `fichaUg`.
    int64_t pkemp(const Valor& pkempUg, const Valor& fichaUg);

private:
    RecordSet rs_{"compromissosDoAlvo"};
};

// One pass of a phase over the file's rows of the source entity, dated in the
// period by `campoData` (of every date when empty) and accepted by `extra`
// (when given): the status line "Copiando dados... (rotulo)", the rows read
// in the context's qtdReg, `linha` for each row with the progress bar, and
// the status "..." at the end.
void percorre(Etapa& e, const RecordSet& arquivo, std::string_view rotulo, std::string_view campoData,
              const std::function<void(size_t)>& linha, const std::function<bool(size_t)>& extra = {});

// The liquidations and the sub-commitment payments go in two phases over the
// file's rows of the source entity: those dated in the period (DATAE), then,
// when the run takes the carried-over commitments, those of every date. Each
// phase zeroes the counters, loads the rows already incorporated (those of
// the source entity, in the second phase only those on the target entity's
// commitments), runs `linha` on each row (with true in the first phase) and
// writes its summary row.
struct DuasFases {
    const char* tabela;               // of the file and of the database
    std::vector<std::string> colunas; // of the rows already incorporated
    const char* rotulos[2];           // of the status line
    const char* titulos[2];           // of the summary rows
};
void emDuasFases(Etapa& e, const DuasFases& d, RecordSet& alvo, const std::function<void(size_t, bool)>& linha);

// Loads into `alvo` the rows of `tabela` (those of its `colunas`) that were
// incorporated from the source entity: all of them, or (`soDoAlvo`) only
// those on commitments of the target entity's allocations.
void carregaIncorporados(Etapa& e, RecordSet& alvo, const std::string& tabela, const std::vector<std::string>& colunas,
                         bool soDoAlvo);

// The rows of a file table of the source entity grouped by their source
// commitment (documents of advances, items of liquidations).
using PorCompromisso = std::unordered_map<int64_t, std::vector<size_t>>;
PorCompromisso porCompromisso(const RecordSet& rs, const ContextoIncorporacao& ctx);

// One file row written by several statements: when the database refuses a
// later statement, what the earlier ones wrote for the row goes too (the
// row's savepoint is rolled back unless conclui() is called). A row of one
// statement (`varias` false) needs no savepoint: the statement is undone
// alone.
class LinhaComposta {
public:
    explicit LinhaComposta(Etapa& e, bool varias = true);
    void conclui() {
        if (sp_) sp_->libera();
    }

private:
    std::optional<bd::Savepoint> sp_;
};

// The phases of the payments step that follow the orders and documents:
// discounts (their summary row included), links of sub-commitments to
// orders, and the confirmation of the orders the source has confirmed.
void descontosDaOrdem(Etapa& e);
// False when the file has no links (the orders are not confirmed then).
bool vinculosDaOrdem(Etapa& e);
void confirmaOrdens(Etapa& e);

// The target entity's payment orders as the orders and their confirmation
// look them up: every order of the target entity when the run takes the
// carried-over commitments, otherwise only the orders linked to a commitment
// that is not a carried-over one. Fields ORDPG, VALOR, EMPRESA, EMPRESA_UG,
// ORDPG_UG and ORDPGSEQ_UG.
void carregaOrdens(Etapa& e, RecordSet& ordens);
// The order of file row `r` of ORDPAG in that set (moves its cursor there).
bool localizaOrdem(RecordSet& ordens, const ContextoIncorporacao& ctx, const RecordSet& arquivo, size_t r);

} // namespace kimb::incorp
