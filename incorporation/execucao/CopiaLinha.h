#pragma once
// The row copy: one row of a file table (or of a matching set) becomes a new
// row of a database table, or of another in-memory set, with the consolidated
// database's keys and the source keys kept in the provenance columns.
//
// Which destination field receives which value is a rule per source table
// (the table below in CopiaLinha.cpp): copied, left unassigned (the column's
// default), NULL, zero, a literal, or a value of the incorporation context.
// Fields are visited in the source's order, so a rule that looks at the new
// row (ANULA looks at VADEM) sees what earlier fields wrote.
//
// A source field and a destination field correspond when their names are
// equal without regard to case; other fields are not touched, except that a
// destination field the source's rule gives a value of its own (a context
// variable, NULL, 0, "N") gets it even when the source lacks that field. The
// correspondence is computed once per source and destination pair.
#include "data/RecordSet.h"
#include "data/Valor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kimb::bd {
class Transacao;
class Comando;
} // namespace kimb::bd

namespace kimb::incorp {

struct ContextoIncorporacao;

// What a rule writes into a destination field.
enum class Acao : uint8_t {
    Copia,          // the source field's value (NULL stays NULL)
    NaoAtribui,     // left unassigned: the column's default
    Nulo,           // explicit NULL
    Zero,           // the integer 0
    TextoN,         // the text "N"
    Var,            // a context variable
    VarOuCopia,     // the context variable when it is not 0, else the source value
    VarOuNulo,      // the context variable when it is not 0, else NULL
    VarOuNaoAtribui,// the context variable when it is not 0, else unassigned
    AnulaPorVadem,  // 0 when the new row's VADEM is above 0, else the source value
    PkempDoItem,    // the consolidated commitment of the context's (PKEMP_UG, FICHA_UG)
};

// Context variables a rule can read.
enum class Var : uint8_t {
    Nenhuma,
    EMPRESA, EMPRESA_UG, FICHA, FICHA_UG, PKEMP_UG,
    _PODER, _ORGAO, _UNIDADE, _VINGRUPO, _VINCODIGO, _FONGRUPO, _CODRE,
    PKEMP, PKEMPA, COMP, VAPAG,
    ORDPG, ORDPGSEQ, ORDPG_UG, ORDPGSEQ_UG, CHEQORD, CHEQORD_UG,
    NTRANSF_UG, NLANC_UG, RECEIT, CODIF, CODIF_UG, SEQUENCIA_UG, MODAL, HISTO,
};

// Which destinations a source's rule applies to.
enum class Quando : uint8_t { Sempre, ParaBase, ParaConjunto };

struct RegraCampo {
    std::string_view campo;
    Acao acao = Acao::Copia;
    Var var = Var::Nenhuma;
};

struct RegraFonte {
    std::string_view origem; // the file's table (DESPES) or a matching set (cdsDesDisIncorpora)
    Quando quando = Quando::Sempre;
    std::vector<RegraCampo> campos;
};

// The rule table, as data.
const std::vector<RegraFonte>& regrasCopia();

// The rule for `campo` of source `origem` (a file table by table or record-set
// name, or a matching set), for a destination that is the database table
// (`destinoBase`) or an in-memory set; Copia when no rule names it.
// Names are compared without regard to case.
RegraCampo regraDe(std::string_view origem, bool destinoBase, std::string_view campo);

// The value of a context variable, as the rule writes it: integers as
// integers, texts as texts (an empty key text is NULL), amounts as decimals.
Valor valorVar(const ContextoIncorporacao& ctx, Var v);
bool varZero(const ContextoIncorporacao& ctx, Var v);

// Answers the consolidated commitment key of a source commitment and
// allocation (the commitment-key lookup of the commitments step), or null.
using TrazPkemp = std::function<Valor(const std::string& pkempUg, const std::string& fichaUg)>;

// Correspondence of a source set's fields with a list of destination fields,
// with the rule of each.
class Correspondencia {
public:
    Correspondencia(const std::vector<Campo>& origem, std::string_view nomeOrigem, const std::vector<std::string>& destino,
                    bool destinoBase);

    // Builds the new row for row `linha` of `origem`: one value per
    // destination field and whether it was assigned.
    void monta(const RecordSet& origem, size_t linha, const ContextoIncorporacao& ctx, const TrazPkemp& traz,
               std::vector<Valor>& valores, std::vector<char>& atribuido) const;

    size_t quantidadeDestino() const { return destino_.size(); }
    const std::vector<std::string>& destino() const { return destino_; }

private:
    struct Item {
        int origem;   // source field; -1 for a ruled field the source lacks
        int destino;  // destination field
        RegraCampo regra;
    };
    std::vector<Item> itens_; // in the source's field order
    std::vector<std::string> destino_;
    int vadem_ = -1;          // destination position of VADEM (the ANULA rule)
};

// INSERT into one table, prepared once per set of assigned columns, inside the
// caller's transaction.
class InsercaoTabela {
public:
    InsercaoTabela(bd::Transacao& t, std::string tabela, std::vector<std::string> colunas);
    ~InsercaoTabela();
    // Writes one row; the assigned values only. Throws bd::ErroBanco when the
    // database refuses it (the statement is undone alone).
    void insere(const std::vector<Valor>& valores, const std::vector<char>& atribuido);
    const std::string& tabela() const { return tabela_; }

private:
    bd::Transacao& t_;
    std::string tabela_;
    std::vector<std::string> colunas_;
    std::unordered_map<std::string, std::unique_ptr<bd::Comando>> comandos_; // by assigned-column mask
    std::vector<Valor> params_;
    std::string mascara_;
};

// The bulk copy: every row of `origem` appended to `destino` (fields by name,
// values copied as they are, read as the destination field's type).
void copia_dados(const RecordSet& origem, RecordSet& destino);

// Row copy into an in-memory set (a matching set): appends the new row and
// returns its position. Unassigned fields stay null. A value that cannot be
// read as its field's type throws kimb::Erro.
size_t copiaParaConjunto(const Correspondencia& c, const RecordSet& origem, size_t linha, const ContextoIncorporacao& ctx,
                         RecordSet& destino, const TrazPkemp& traz = {});

} // namespace kimb::incorp
