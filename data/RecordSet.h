#pragma once
// In-memory record set: the rows of a query (or of an exchange table) held in
// memory, with the change state of each row so that edits can be written back.
//
// Two views of the same rows:
// - storage: every row ever appended, by a position that stays fixed until
//   confirmaAlteracoes() (the database write-back walks it);
// - the cursor: the visible rows (filter applied, index order, deleted rows
//   left out) walked in the manner of the old client dataset, with a current
//   row, primeiro()/proximo()/anterior()/ultimo(), eof()/bof(), locate and
//   key search. Query and write-back live in the database layer.
//
// Rows are kept packed: per row a null bitmap, one slot per non-null value
// (4 bytes for 32-bit integers, dates and times, 8 for other numbers and
// timestamps, texts as offset and length of their bytes, which follow the
// slots), all in blocks owned by the set. A row
// that is edited, or that holds a value of another kind than its field's type
// gives, lives as a vector of Valor instead. Values are therefore read by
// value.
//
// Edits keep filter, index and lookup tables up to date as they happen. A row
// that an edit moves out of the filter stays the current row until the cursor
// moves (as a record being edited does); proximo() then goes to the row that
// follows it in the visible order.
#include "Filtro.h"
#include "Indice.h"
#include "Valor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kimb {

// Descartada: a row appended and deleted again before being written back;
// there is nothing to write for it.
enum class EstadoLinha : uint8_t { Original, Inserida, Alterada, Excluida, Descartada };

class RecordSet {
public:
    RecordSet() = default;
    explicit RecordSet(std::string nome) : nome_(std::move(nome)) {}

    const std::string& nome() const { return nome_; }
    void setNome(std::string n) { nome_ = std::move(n); }

    // --- structure ---------------------------------------------------------
    void defineCampos(std::vector<Campo> campos); // drops all rows
    const std::vector<Campo>& campos() const { return campos_; }
    size_t quantidadeCampos() const { return campos_.size(); }
    // Position of a field by name, compared without regard to case; -1 when absent.
    int indiceCampo(std::string_view nome) const;
    // As indiceCampo, but throws kimb::Erro naming the field when absent.
    int campo(std::string_view nome) const;

    // --- rows (storage order, deleted rows excluded) -----------------------
    size_t linhas() const { return vivas_; }
    bool vazio() const { return vivas_ == 0; }
    // Storage access: `i` counts every stored row, deleted ones included.
    size_t linhasArmazenadas() const { return linhas_.size(); }
    EstadoLinha estado(size_t i) const { return linhas_[i].estado; }

    Valor valor(size_t i, int campo) const {
        const Linha& l = linhas_[i];
        if (l.expandida != semExpandida) return expandidas_[l.expandida].valores[static_cast<size_t>(campo)];
        return desempacota(l.dados, campo);
    }
    // Whether the field of the row holds an assigned value. Only a row
    // appended by acrescenta() (or acrescentaLinha()) can have fields never
    // assigned: they read as null, and the write-back leaves them out of its
    // INSERT so that the column's default applies, while a field assigned
    // Valor() (null) is written as NULL. Loaded rows have every field assigned.
    bool atribuido(size_t i, int campo) const;
    // Value the row had when it was loaded (equals valor() for untouched rows;
    // a changed row keeps its loaded values after being deleted, so that the
    // write-back deletes the row by its original key).
    Valor valorOriginal(size_t i, int campo) const;
    // Bytes the rows take in memory (row records, packed blocks, expanded rows).
    size_t bytesArmazenamento() const;

    // Appends a row marked Inserida, no field assigned (all read as null);
    // returns its position.
    size_t acrescenta();
    // Appends a row as loaded from the source (state Original), taking the values.
    size_t acrescentaOriginal(std::vector<Valor> valores);
    // Sets a value; an Original row becomes Alterada and keeps its original values.
    void define(size_t i, int campo, Valor v);
    // Deletes a row: Excluida, or Descartada for a row appended since the
    // last write-back.
    void exclui(size_t i);
    // Takes back the row's pending change: an appended row goes, a changed
    // row gets its loaded values back, a deleted row comes back.
    void desfazLinha(size_t i);
    // After a successful write-back: every row becomes Original, deleted rows
    // go (storage positions change).
    void confirmaAlteracoes();
    // As above, only for the rows `gravada(i)` answers true for; the others
    // keep their state (rows the database refused stay pending).
    void confirmaAlteracoes(const std::function<bool(size_t)>& gravada);
    bool temAlteracoes() const;
    void esvazia(); // drops all rows, keeps the fields

    // --- appending loaded rows value by value --------------------------------
    // For readers that parse a row one value at a time, fields in any order:
    // iniciaLinha(), then one poe* call per value (a later call for the same
    // field replaces the earlier one; poeNulo makes it null again; fields
    // never set are null), then concluiLinha() appends the row as
    // acrescentaOriginal() would and returns its position. The values wait in
    // a buffer of the set that is reused row after row, and are packed once.
    // Each call must suit the field's type: poeInteiro for SmallInt, Inteiro
    // and BigInt, poeDecimal (in the field's scale) for Decimal, poeTexto for
    // Texto, TextoFixo, Memo and Blob, and so on; otherwise kimb::Erro.
    void iniciaLinha();
    void poeInteiro(int campo, int64_t v);
    void poeDouble(int campo, double v);
    void poeDecimal(int campo, Decimal v);
    void poeData(int campo, Data v);
    void poeHora(int campo, Hora v);
    void poeDataHora(int campo, DataHora v);
    void poeTexto(int campo, std::string_view bytes); // the bytes are copied
    void poeNulo(int campo);
    // Whether the row being built has a (non-null) value for the field.
    bool linhaTem(int campo) const {
        const size_t c = static_cast<size_t>(campo);
        return (montaMapa_[c >> 6] >> (c & 63)) & 1;
    }
    size_t concluiLinha();
    void reserva(size_t n) { linhas_.reserve(n); }

    // --- cursor over the visible rows ----------------------------------------
    // Positions are counted from 0 in the visible order.
    size_t quantidade() const;          // visible rows (the record count)
    void primeiro();
    void ultimo();
    void proximo();
    void anterior();
    bool eof() const;                    // past the last row, or no row
    bool bof() const;                    // before the first row, or no row
    static constexpr size_t semPosicao = static_cast<size_t>(-1);
    // Visible position of the current row (of the place it would have, for a
    // current row that an edit has hidden); semPosicao when there is no row.
    size_t posicao() const;
    void irPara(size_t posicao);         // throws kimb::Erro when out of range
    // Storage position of the current row; semPosicao when there is none.
    size_t linhaAtual() const;
    bool temLinhaAtual() const { return linhaAtual() != semPosicao; }

    // Current row by field name or position; throw kimb::Erro when there is
    // no current row or no such field.
    Valor valor(std::string_view campo) const;
    Valor valor(int campo) const;
    void defineValor(std::string_view campo, Valor v);
    void defineValor(int campo, Valor v);
    // atribuido() of the current row.
    bool atribuido(std::string_view campo) const;
    // Appends a row (state Inserida, all fields null) and makes it current.
    size_t acrescentaLinha();
    // Deletes the current row; the cursor goes to the row that followed it
    // (or to the new last row, with eof() true).
    void excluiAtual();

    // --- filter ---------------------------------------------------------------
    // Filter text (see Filtro.h). As in the old client dataset the text only
    // acts while filtrado(true); filtra() sets both. Changing the filter or
    // switching it on or off puts the cursor on the first row.
    void defineFiltro(std::string_view texto); // throws kimb::Erro when malformed
    // With values: each "?" of the text takes the next value, read as its
    // field's type (a bound value is data: "D'ÁVILA*" is that text, not a
    // prefix). Values from files, rows or the person go this way.
    //   rs.filtra("EMPRESA = ? AND NOME = ?", {12, nome});
    void defineFiltro(std::string_view texto, std::vector<Valor> valores);
    const std::string& filtro() const { return filtroTexto_; }
    void filtrado(bool ativo);
    bool filtrado() const { return filtrado_; }
    void filtra(std::string_view texto) { defineFiltro(texto); filtrado(true); }
    void filtra(std::string_view texto, std::vector<Valor> valores) {
        defineFiltro(texto, std::move(valores));
        filtrado(true);
    }
    // Filter written in code; applies together with the text (both must hold)
    // while filtrado(true). An empty function removes it.
    using FiltroFuncao = std::function<bool(const RecordSet&, size_t)>;
    void defineFiltroFuncao(FiltroFuncao f);
    bool aceitaLinha(size_t i) const; // the row passes the active filter (deleted rows do not)

    // --- index order, key search and locate -----------------------------------
    // Orders the visible rows by a list of fields ("EMPRESA_UG;PKEMP_UG",
    // ascending, ties in storage order); an empty list gives storage order.
    void defineIndice(std::string_view campos); // throws kimb::Erro on an unknown field
    const std::string& indice() const { return indiceTexto_; }
    // Exact match, on the leading fields of the index, with the values given
    // (read as the fields' types); moves to the first such row in index order.
    // Throws kimb::Erro without an index or with more values than fields.
    bool procuraChave(const std::vector<Valor>& valores);
    // First visible row (in the current order) whose fields equal the values,
    // read as the fields' types; moves the cursor there. A value that the
    // field's type cannot hold matches nothing. Uses the index when its leading
    // fields are these, otherwise a hash table kept per field list.
    bool localiza(const std::vector<std::string>& campos, const std::vector<Valor>& valores);

    // The step reset: no filter (text, function or state) and no index order.
    void limpaFiltroEIndice();

private:
    static constexpr uint64_t semDados = static_cast<uint64_t>(-1);
    static constexpr uint32_t semExpandida = static_cast<uint32_t>(-1);
    struct Linha {
        uint64_t dados = semDados;           // packed row: (block << 32) | offset; semDados for expanded rows
        uint32_t expandida = semExpandida;   // position in expandidas_ when the row lives expanded
        EstadoLinha estado = EstadoLinha::Original;
    };
    struct Expandida {
        std::vector<Valor> valores;
        std::vector<Valor> originais;   // only for rows changed since loading
        std::vector<uint64_t> atribuidos; // only for appended rows not yet written: bit set = field assigned
    };
    std::string nome_;
    std::vector<Campo> campos_;
    std::vector<uint8_t> tipoSlot_;  // per field: kind of value a packed slot holds
    std::vector<uint64_t> largos_;   // per 64-field word of the bitmap: fields whose slot takes 8 bytes (the others 4)
    bool montaForaDe32_ = false;     // the row being built has a 32-bit field given a wider integer
    size_t bytesMapa_ = 0;           // null bitmap bytes per packed row (whole 64-bit words)
    std::unordered_map<std::string, int> porNome_; // upper-case name -> position
    std::vector<Linha> linhas_;
    std::vector<std::vector<uint8_t>> blocos_; // packed rows; a block never grows past its capacity
    std::vector<Expandida> expandidas_;
    size_t vivas_ = 0;

    Valor desempacota(uint64_t dados, int campo) const;
    // Bytes a slot of field `c` takes in a packed row: 4 for 32-bit integers,
    // dates and times, 8 for the rest.
    size_t largura(size_t c) const { return (largos_[c >> 6] >> (c & 63)) & 1 ? 8 : 4; }
    // Start of field `c`'s slot in the packed row `p` (the field is not null).
    size_t inicioSlot(const uint8_t* p, size_t c) const;
    // Reads the slot of field `c` at `q` as the 64-bit value the kinds use.
    uint64_t leSlot(const uint8_t* q, size_t c) const;
    bool semLinhasVisiveis() const;
    Valor valorDoSlot(size_t campo, uint64_t slot) const;
    // Typed order of field `campo` of row `linha` against `chave`, as
    // comparaNoCampo; integers of packed rows are compared in place.
    int comparaComChave(size_t linha, int campo, const Valor& chave) const;
    // Packs a row into the blocks; semDados when a value does not fit its field's slot.
    uint64_t empacota(const std::vector<Valor>& valores);
    Expandida& expande(Linha& l); // the row's values as a vector, created on first edit
    std::vector<Valor> valoresDe(const Linha& l) const;

    // Visible rows (storage positions, in index order) and the cursor. The
    // view is built on first use and kept up to date while valid.
    mutable std::vector<size_t> vista_;
    mutable bool vistaValida_ = false;
    mutable size_t atual_ = semPosicao;
    mutable size_t posCache_ = 0; // view position of atual_ when vista_[posCache_] == atual_
    mutable bool bof_ = true;
    mutable bool eof_ = false;
    std::string filtroTexto_;
    std::vector<Valor> filtroValores_;
    mutable std::shared_ptr<const Filtro> filtroCompilado_; // null: to compile from filtroTexto_
    FiltroFuncao filtroFuncao_;
    bool filtrado_ = false;
    std::string indiceTexto_;
    mutable std::vector<int> indiceCampos_;
    mutable bool indicePendente_ = false; // names to resolve once the fields exist
    // Lookup tables per field list; a copy of the set starts without them.
    struct Buscas : std::vector<std::unique_ptr<TabelaBusca>> {
        Buscas() = default;
        Buscas(const Buscas&) : std::vector<std::unique_ptr<TabelaBusca>>() {}
        Buscas& operator=(const Buscas&) { clear(); return *this; }
        Buscas(Buscas&&) = default;
        Buscas& operator=(Buscas&&) = default;
    };
    Buscas buscas_;

    // The row being built by iniciaLinha()/poe*/concluiLinha().
    std::vector<uint64_t> montaMapa_;    // null bitmap (bit set: the field has a value)
    std::vector<uint64_t> montaSlots_;   // per field: the slot of its value (texts: see montaTexto_)
    std::vector<std::pair<size_t, size_t>> montaTexto_; // per text field: offset and length in montaBytes_
    std::string montaBytes_;
    size_t montaBytesTexto_ = 0;         // bytes of the texts set, replaced ones left out
    void poeSlot(int campo, uint8_t slot, uint64_t s);
    Valor valorMontado(size_t campo) const;
    // Room for a packed row of `total` bytes, zeroed; `dados` receives its address.
    uint8_t* reservaLinha(size_t total, uint64_t& dados);

    bool visivel(size_t i) const; // not deleted and passes the filter
    bool filtroAtivo() const { return filtrado_ && (!filtroTexto_.empty() || filtroFuncao_); }
    const Filtro& filtroCompilado() const;
    bool afetaVista(int campo) const;
    bool antes(size_t a, size_t b) const; // visible order
    void garanteVista() const;
    void garanteCursor() const;
    void invalidaVista();
    size_t lugarNaVista(size_t i) const; // lower bound of row i in the view
    void tiraDaVista(size_t i);
    void poeNaVista(size_t i);
    void aposAcrescentar(size_t i);
    size_t exigeAtual() const;
    void vaiPara(size_t pos) const;
    // View position of the current row and whether it is visible there.
    size_t posicaoDoAtual(bool& presente) const;
    TabelaBusca& tabela(const std::vector<int>& campos);
    size_t buscaNaVista(const std::vector<int>& campos, const std::vector<Valor>& chave) const;
};

} // namespace kimb
