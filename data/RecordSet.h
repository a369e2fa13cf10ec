#pragma once
// In-memory record set: the rows of a query (or of an exchange table) held in
// memory, with the change state of each row so that edits can be written back.
//
// This header holds the storage core shared by every user (the exchange
// packet reads and fills record sets through it). Query, filter, index,
// locate and write-back are built on top of it in the database layer.
#include "Valor.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kimb {

enum class EstadoLinha : uint8_t { Original, Inserida, Alterada, Excluida };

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

    const Valor& valor(size_t i, int campo) const { return linhas_[i].valores[static_cast<size_t>(campo)]; }
    // Value the row had when it was loaded (equals valor() for untouched rows).
    const Valor& valorOriginal(size_t i, int campo) const;

    // Appends a row (all fields null) marked Inserida; returns its position.
    size_t acrescenta();
    // Appends a row as loaded from the source (state Original), taking the values.
    size_t acrescentaOriginal(std::vector<Valor> valores);
    // Sets a value; an Original row becomes Alterada and keeps its original values.
    void define(size_t i, int campo, Valor v);
    void exclui(size_t i);
    // After a successful write-back: every row becomes Original, deleted rows go.
    void confirmaAlteracoes();
    bool temAlteracoes() const;
    void esvazia(); // drops all rows, keeps the fields
    void reserva(size_t n) { linhas_.reserve(n); }

private:
    struct Linha {
        std::vector<Valor> valores;
        std::vector<Valor> originais; // only for Alterada rows
        EstadoLinha estado = EstadoLinha::Original;
    };
    std::string nome_;
    std::vector<Campo> campos_;
    std::unordered_map<std::string, int> porNome_; // upper-case name -> position
    std::vector<Linha> linhas_;
    size_t vivas_ = 0;
};

} // namespace kimb
