#include "RecordSet.h"

#include "common/Erro.h"
#include "common/Texto.h"

namespace kimb {

void RecordSet::defineCampos(std::vector<Campo> campos) {
    campos_ = std::move(campos);
    porNome_.clear();
    for (size_t i = 0; i < campos_.size(); ++i) {
        campos_[i].nome = maiusculasAscii(campos_[i].nome);
        porNome_.emplace(campos_[i].nome, static_cast<int>(i));
    }
    linhas_.clear();
    vivas_ = 0;
}

int RecordSet::indiceCampo(std::string_view nome) const {
    auto it = porNome_.find(maiusculasAscii(nome));
    return it == porNome_.end() ? -1 : it->second;
}

int RecordSet::campo(std::string_view nome) const {
    int i = indiceCampo(nome);
    if (i < 0)
        throw Erro("Campo " + std::string(nome) + " não encontrado em " + (nome_.empty() ? std::string("conjunto de dados") : nome_) + ".");
    return i;
}

const Valor& RecordSet::valorOriginal(size_t i, int campo) const {
    const Linha& l = linhas_[i];
    if (l.estado == EstadoLinha::Alterada) return l.originais[static_cast<size_t>(campo)];
    return l.valores[static_cast<size_t>(campo)];
}

size_t RecordSet::acrescenta() {
    Linha l;
    l.valores.resize(campos_.size());
    l.estado = EstadoLinha::Inserida;
    linhas_.push_back(std::move(l));
    ++vivas_;
    return linhas_.size() - 1;
}

size_t RecordSet::acrescentaOriginal(std::vector<Valor> valores) {
    valores.resize(campos_.size());
    linhas_.push_back(Linha{std::move(valores), {}, EstadoLinha::Original});
    ++vivas_;
    return linhas_.size() - 1;
}

void RecordSet::define(size_t i, int campo, Valor v) {
    Linha& l = linhas_[i];
    if (l.estado == EstadoLinha::Original) {
        l.originais = l.valores;
        l.estado = EstadoLinha::Alterada;
    }
    l.valores[static_cast<size_t>(campo)] = std::move(v);
}

void RecordSet::exclui(size_t i) {
    Linha& l = linhas_[i];
    if (l.estado == EstadoLinha::Excluida) return;
    l.estado = EstadoLinha::Excluida;
    --vivas_;
}

void RecordSet::confirmaAlteracoes() {
    std::vector<Linha> novas;
    novas.reserve(vivas_);
    for (auto& l : linhas_) {
        if (l.estado == EstadoLinha::Excluida) continue;
        l.estado = EstadoLinha::Original;
        l.originais.clear();
        novas.push_back(std::move(l));
    }
    linhas_ = std::move(novas);
}

bool RecordSet::temAlteracoes() const {
    for (const auto& l : linhas_)
        if (l.estado != EstadoLinha::Original) return true;
    return false;
}

void RecordSet::esvazia() {
    linhas_.clear();
    vivas_ = 0;
}

} // namespace kimb
