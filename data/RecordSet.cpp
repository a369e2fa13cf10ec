#include "RecordSet.h"

#include "common/Erro.h"
#include "common/Texto.h"

#include <algorithm>

namespace kimb {

namespace {
bool excluida(EstadoLinha e) { return e == EstadoLinha::Excluida || e == EstadoLinha::Descartada; }

// Above this many rows with one hash, a locate walks the visible rows instead
// (a field list with few distinct values, where the first match comes early).
constexpr size_t maxCandidatos = 64;
} // namespace

// --- structure -----------------------------------------------------------------

void RecordSet::defineCampos(std::vector<Campo> campos) {
    campos_ = std::move(campos);
    porNome_.clear();
    for (size_t i = 0; i < campos_.size(); ++i) {
        campos_[i].nome = maiusculasAscii(campos_[i].nome);
        porNome_.emplace(campos_[i].nome, static_cast<int>(i));
    }
    linhas_.clear();
    vivas_ = 0;
    buscas_.clear();
    filtroCompilado_.reset();
    indiceCampos_.clear();
    indicePendente_ = !indiceTexto_.empty();
    invalidaVista();
    atual_ = semPosicao;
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

// --- rows ----------------------------------------------------------------------

const Valor& RecordSet::valorOriginal(size_t i, int campo) const {
    const Linha& l = linhas_[i];
    if (!l.originais.empty()) return l.originais[static_cast<size_t>(campo)];
    return l.valores[static_cast<size_t>(campo)];
}

size_t RecordSet::acrescenta() {
    Linha l;
    l.valores.resize(campos_.size());
    l.estado = EstadoLinha::Inserida;
    linhas_.push_back(std::move(l));
    ++vivas_;
    aposAcrescentar(linhas_.size() - 1);
    return linhas_.size() - 1;
}

size_t RecordSet::acrescentaOriginal(std::vector<Valor> valores) {
    valores.resize(campos_.size());
    linhas_.push_back(Linha{std::move(valores), {}, EstadoLinha::Original});
    ++vivas_;
    aposAcrescentar(linhas_.size() - 1);
    return linhas_.size() - 1;
}

void RecordSet::aposAcrescentar(size_t i) {
    for (auto& b : buscas_) b->insere(*this, i);
    if (vistaValida_) poeNaVista(i);
}

void RecordSet::define(size_t i, int campo, Valor v) {
    const bool afeta = vistaValida_ && afetaVista(campo);
    if (afeta) tiraDaVista(i);
    for (auto& b : buscas_)
        if (b->usaCampo(campo)) b->remove(*this, i);

    Linha& l = linhas_[i];
    if ((l.estado == EstadoLinha::Original || l.estado == EstadoLinha::Excluida) && l.originais.empty())
        l.originais = l.valores;
    if (l.estado == EstadoLinha::Original) l.estado = EstadoLinha::Alterada;
    l.valores[static_cast<size_t>(campo)] = std::move(v);

    for (auto& b : buscas_)
        if (b->usaCampo(campo)) b->insere(*this, i);
    if (afeta) poeNaVista(i);
}

void RecordSet::exclui(size_t i) {
    Linha& l = linhas_[i];
    if (excluida(l.estado)) return;
    const bool eraAtual = i == atual_;
    if (eraAtual) garanteVista();
    size_t p = semPosicao;
    if (vistaValida_) {
        p = lugarNaVista(i);
        if (p < vista_.size() && vista_[p] == i) vista_.erase(vista_.begin() + static_cast<std::ptrdiff_t>(p));
    }
    l.estado = l.estado == EstadoLinha::Inserida ? EstadoLinha::Descartada : EstadoLinha::Excluida;
    --vivas_;
    if (eraAtual) {
        if (p < vista_.size()) {
            vaiPara(p);
        } else if (!vista_.empty()) {
            vaiPara(vista_.size() - 1);
            eof_ = true;
        } else {
            atual_ = semPosicao;
            bof_ = eof_ = true;
        }
    }
}

void RecordSet::confirmaAlteracoes() {
    confirmaAlteracoes([](size_t) { return true; });
}

void RecordSet::confirmaAlteracoes(const std::function<bool(size_t)>& gravada) {
    std::vector<Linha> novas;
    novas.reserve(vivas_);
    size_t novoAtual = semPosicao;
    for (size_t i = 0; i < linhas_.size(); ++i) {
        Linha& l = linhas_[i];
        bool ok = l.estado == EstadoLinha::Descartada || (l.estado != EstadoLinha::Original && gravada(i));
        if (ok && excluida(l.estado)) continue;
        if (ok) {
            l.estado = EstadoLinha::Original;
            l.originais.clear();
        }
        if (i == atual_) novoAtual = novas.size();
        novas.push_back(std::move(l));
    }
    linhas_ = std::move(novas);
    vivas_ = 0;
    for (const auto& l : linhas_)
        if (!excluida(l.estado)) ++vivas_;
    buscas_.clear();
    invalidaVista();
    atual_ = novoAtual;
}

bool RecordSet::temAlteracoes() const {
    for (const auto& l : linhas_)
        if (l.estado != EstadoLinha::Original && l.estado != EstadoLinha::Descartada) return true;
    return false;
}

void RecordSet::esvazia() {
    linhas_.clear();
    vivas_ = 0;
    buscas_.clear();
    invalidaVista();
    atual_ = semPosicao;
}

// --- the visible rows --------------------------------------------------------

const Filtro& RecordSet::filtroCompilado() const {
    if (!filtroCompilado_) filtroCompilado_ = std::make_shared<const Filtro>(Filtro::compila(filtroTexto_, *this));
    return *filtroCompilado_;
}

bool RecordSet::aceitaLinha(size_t i) const {
    if (excluida(linhas_[i].estado)) return false;
    if (!filtroAtivo()) return true;
    if (!filtroTexto_.empty() && !filtroCompilado().aceita(*this, i)) return false;
    return !filtroFuncao_ || filtroFuncao_(*this, i);
}

bool RecordSet::visivel(size_t i) const { return aceitaLinha(i); }

bool RecordSet::afetaVista(int campo) const {
    if (filtroAtivo()) {
        if (filtroFuncao_) return true;
        const auto& fc = filtroCompilado().campos();
        if (std::find(fc.begin(), fc.end(), campo) != fc.end()) return true;
    }
    return std::find(indiceCampos_.begin(), indiceCampos_.end(), campo) != indiceCampos_.end();
}

bool RecordSet::antes(size_t a, size_t b) const {
    for (int f : indiceCampos_) {
        int r = comparaNoCampo(valor(a, f), valor(b, f), campos_[static_cast<size_t>(f)]);
        if (r != 0) return r < 0;
    }
    return a < b;
}

void RecordSet::invalidaVista() {
    vistaValida_ = false;
    vista_.clear();
}

void RecordSet::garanteVista() const {
    if (vistaValida_) return;
    if (indicePendente_) {
        indiceCampos_ = camposDaLista(*this, indiceTexto_);
        indicePendente_ = false;
    }
    if (filtroAtivo() && !filtroTexto_.empty()) filtroCompilado();
    vista_.clear();
    vista_.reserve(vivas_);
    for (size_t i = 0; i < linhas_.size(); ++i)
        if (visivel(i)) vista_.push_back(i);
    if (!indiceCampos_.empty()) {
        // Sort (values, position) pairs: one memory access per row compared.
        std::vector<std::pair<const Valor*, size_t>> chaves;
        chaves.reserve(vista_.size());
        for (size_t i : vista_) chaves.emplace_back(linhas_[i].valores.data(), i);
        std::sort(chaves.begin(), chaves.end(), [this](const auto& a, const auto& b) {
            for (int f : indiceCampos_) {
                size_t k = static_cast<size_t>(f);
                int r = comparaNoCampo(a.first[k], b.first[k], campos_[k]);
                if (r != 0) return r < 0;
            }
            return a.second < b.second;
        });
        for (size_t j = 0; j < chaves.size(); ++j) vista_[j] = chaves[j].second;
    }
    vistaValida_ = true;
}

size_t RecordSet::lugarNaVista(size_t i) const {
    auto it = std::lower_bound(vista_.begin(), vista_.end(), i, [this](size_t a, size_t b) { return antes(a, b); });
    return static_cast<size_t>(it - vista_.begin());
}

void RecordSet::tiraDaVista(size_t i) {
    size_t p = lugarNaVista(i);
    if (p < vista_.size() && vista_[p] == i) vista_.erase(vista_.begin() + static_cast<std::ptrdiff_t>(p));
}

void RecordSet::poeNaVista(size_t i) {
    if (!visivel(i)) return;
    size_t p = lugarNaVista(i);
    if (p < vista_.size() && vista_[p] == i) return;
    vista_.insert(vista_.begin() + static_cast<std::ptrdiff_t>(p), i);
}

// --- cursor --------------------------------------------------------------------

void RecordSet::garanteCursor() const {
    garanteVista();
    if (atual_ == semPosicao && !vista_.empty()) {
        vaiPara(0);
        bof_ = true;
    }
}

void RecordSet::vaiPara(size_t pos) const {
    atual_ = vista_[pos];
    posCache_ = pos;
    bof_ = eof_ = false;
}

size_t RecordSet::posicaoDoAtual(bool& presente) const {
    if (posCache_ < vista_.size() && vista_[posCache_] == atual_) {
        presente = true;
        return posCache_;
    }
    size_t p = lugarNaVista(atual_);
    presente = p < vista_.size() && vista_[p] == atual_;
    if (presente) posCache_ = p;
    return p;
}

size_t RecordSet::quantidade() const {
    garanteVista();
    return vista_.size();
}

void RecordSet::primeiro() {
    garanteVista();
    if (vista_.empty()) {
        atual_ = semPosicao;
        bof_ = eof_ = true;
        return;
    }
    vaiPara(0);
    bof_ = true;
}

void RecordSet::ultimo() {
    garanteVista();
    if (vista_.empty()) {
        atual_ = semPosicao;
        bof_ = eof_ = true;
        return;
    }
    vaiPara(vista_.size() - 1);
    eof_ = true;
}

void RecordSet::proximo() {
    garanteCursor();
    if (vista_.empty()) {
        atual_ = semPosicao;
        bof_ = eof_ = true;
        return;
    }
    bool presente;
    size_t p = posicaoDoAtual(presente);
    size_t alvo = presente ? p + 1 : p;
    if (alvo >= vista_.size()) {
        vaiPara(vista_.size() - 1);
        eof_ = true;
    } else {
        vaiPara(alvo);
    }
}

void RecordSet::anterior() {
    garanteCursor();
    if (vista_.empty()) {
        atual_ = semPosicao;
        bof_ = eof_ = true;
        return;
    }
    bool presente;
    size_t p = posicaoDoAtual(presente);
    if (p == 0) {
        vaiPara(0);
        bof_ = true;
    } else {
        vaiPara(p - 1);
    }
}

bool RecordSet::eof() const {
    garanteCursor();
    return vista_.empty() || eof_;
}

bool RecordSet::bof() const {
    garanteCursor();
    return vista_.empty() || bof_;
}

size_t RecordSet::posicao() const {
    garanteCursor();
    if (atual_ == semPosicao) return semPosicao;
    bool presente;
    return posicaoDoAtual(presente);
}

void RecordSet::irPara(size_t pos) {
    garanteVista();
    if (pos >= vista_.size())
        throw Erro("Posição " + std::to_string(pos) + " fora de " + (nome_.empty() ? std::string("conjunto de dados") : nome_) +
                   ", que tem " + std::to_string(vista_.size()) + " registro(s).");
    vaiPara(pos);
}

size_t RecordSet::linhaAtual() const {
    garanteCursor();
    return atual_;
}

size_t RecordSet::exigeAtual() const {
    garanteCursor();
    if (atual_ == semPosicao)
        throw Erro("Não há registro atual em " + (nome_.empty() ? std::string("conjunto de dados") : nome_) + ".");
    return atual_;
}

const Valor& RecordSet::valor(std::string_view nomeCampo) const {
    int c = campo(nomeCampo);
    return valor(exigeAtual(), c);
}

const Valor& RecordSet::valor(int c) const {
    if (c < 0 || static_cast<size_t>(c) >= campos_.size())
        throw Erro("Campo número " + std::to_string(c) + " não existe em " + (nome_.empty() ? std::string("conjunto de dados") : nome_) + ".");
    return valor(exigeAtual(), c);
}

void RecordSet::defineValor(std::string_view nomeCampo, Valor v) {
    int c = campo(nomeCampo);
    define(exigeAtual(), c, std::move(v));
}

void RecordSet::defineValor(int c, Valor v) {
    if (c < 0 || static_cast<size_t>(c) >= campos_.size())
        throw Erro("Campo número " + std::to_string(c) + " não existe em " + (nome_.empty() ? std::string("conjunto de dados") : nome_) + ".");
    define(exigeAtual(), c, std::move(v));
}

size_t RecordSet::acrescentaLinha() {
    size_t i = acrescenta();
    atual_ = i;
    bof_ = eof_ = false;
    return i;
}

void RecordSet::excluiAtual() { exclui(exigeAtual()); }

// --- filter ----------------------------------------------------------------------

void RecordSet::defineFiltro(std::string_view texto) {
    std::shared_ptr<const Filtro> f;
    if (!campos_.empty()) f = std::make_shared<const Filtro>(Filtro::compila(texto, *this)); // throws before anything changes
    filtroTexto_ = std::string(texto);
    filtroCompilado_ = std::move(f);
    if (filtrado_) {
        invalidaVista();
        atual_ = semPosicao;
    }
}

void RecordSet::filtrado(bool ativo) {
    if (ativo == filtrado_) return;
    filtrado_ = ativo;
    invalidaVista();
    atual_ = semPosicao;
}

void RecordSet::defineFiltroFuncao(FiltroFuncao f) {
    filtroFuncao_ = std::move(f);
    if (filtrado_) {
        invalidaVista();
        atual_ = semPosicao;
    }
}

// --- index, key search, locate ------------------------------------------------

void RecordSet::defineIndice(std::string_view lista) {
    std::vector<int> c;
    if (!campos_.empty()) c = camposDaLista(*this, lista); // throws before anything changes
    indiceTexto_ = std::string(lista);
    indiceCampos_ = std::move(c);
    indicePendente_ = campos_.empty() && !indiceTexto_.empty();
    invalidaVista();
}

size_t RecordSet::buscaNaVista(const std::vector<int>& cs, const std::vector<Valor>& chave) const {
    // `cs` are the leading fields of the index, `chave` their values.
    auto compara = [&](size_t linha) {
        for (size_t k = 0; k < cs.size(); ++k) {
            int r = comparaNoCampo(valor(linha, cs[k]), chave[k], campos_[static_cast<size_t>(cs[k])]);
            if (r != 0) return r;
        }
        return 0;
    };
    auto it = std::lower_bound(vista_.begin(), vista_.end(), 0, [&](size_t linha, int) { return compara(linha) < 0; });
    if (it != vista_.end() && compara(*it) == 0) return static_cast<size_t>(it - vista_.begin());
    return semPosicao;
}

bool RecordSet::procuraChave(const std::vector<Valor>& valores) {
    garanteVista();
    const std::string nome = nome_.empty() ? std::string("conjunto de dados") : nome_;
    if (indiceCampos_.empty()) throw Erro("Não há índice definido em " + nome + " para procurar a chave.");
    if (valores.empty() || valores.size() > indiceCampos_.size())
        throw Erro("A chave procurada em " + nome + " tem " + std::to_string(valores.size()) + " valor(es); o índice " +
                   indiceTexto_ + " tem " + std::to_string(indiceCampos_.size()) + " campo(s).");
    std::vector<int> cs(indiceCampos_.begin(), indiceCampos_.begin() + static_cast<std::ptrdiff_t>(valores.size()));
    std::vector<Valor> chave(valores.size());
    for (size_t k = 0; k < valores.size(); ++k)
        if (!converteParaCampo(valores[k], campos_[static_cast<size_t>(cs[k])], chave[k])) return false;
    size_t p = buscaNaVista(cs, chave);
    if (p == semPosicao) return false;
    vaiPara(p);
    return true;
}

TabelaBusca& RecordSet::tabela(const std::vector<int>& cs) {
    for (auto& b : buscas_)
        if (b->campos() == cs) return *b;
    buscas_.push_back(std::make_unique<TabelaBusca>(cs));
    buscas_.back()->constroi(*this);
    return *buscas_.back();
}

bool RecordSet::localiza(const std::vector<std::string>& nomes, const std::vector<Valor>& valores) {
    const std::string nome = nome_.empty() ? std::string("conjunto de dados") : nome_;
    if (nomes.empty() || nomes.size() != valores.size())
        throw Erro("Localizar em " + nome + ": " + std::to_string(nomes.size()) + " campo(s) para " +
                   std::to_string(valores.size()) + " valor(es).");
    // Fields in ascending position, so that one table serves every order of the same list.
    std::vector<std::pair<int, Valor>> pares;
    for (size_t k = 0; k < nomes.size(); ++k) {
        int c = campo(nomes[k]);
        Valor v;
        if (!converteParaCampo(valores[k], campos_[static_cast<size_t>(c)], v)) return false;
        pares.emplace_back(c, std::move(v));
    }
    std::sort(pares.begin(), pares.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 1; k < pares.size(); ++k)
        if (pares[k].first == pares[k - 1].first && comparaNoCampo(pares[k].second, pares[k - 1].second, campos_[static_cast<size_t>(pares[k].first)]) != 0)
            return false; // one field asked for two different values
    pares.erase(std::unique(pares.begin(), pares.end(), [](const auto& a, const auto& b) { return a.first == b.first; }), pares.end());

    garanteVista();
    const size_t k = pares.size();

    // The index serves when its first k fields are these fields.
    if (k <= indiceCampos_.size()) {
        std::vector<int> lideres(indiceCampos_.begin(), indiceCampos_.begin() + static_cast<std::ptrdiff_t>(k));
        std::vector<int> ordenados = lideres;
        std::sort(ordenados.begin(), ordenados.end());
        bool serve = true;
        for (size_t j = 0; j < k; ++j) serve = serve && ordenados[j] == pares[j].first;
        if (serve) {
            std::vector<Valor> chave;
            for (int c : lideres)
                for (const auto& pr : pares)
                    if (pr.first == c) chave.push_back(pr.second);
            size_t p = buscaNaVista(lideres, chave);
            if (p == semPosicao) return false;
            vaiPara(p);
            return true;
        }
    }

    std::vector<int> cs;
    std::vector<Valor> chave;
    for (auto& pr : pares) {
        cs.push_back(pr.first);
        chave.push_back(pr.second);
    }
    auto iguais = [&](size_t linha) {
        for (size_t j = 0; j < k; ++j)
            if (comparaNoCampo(valor(linha, cs[j]), chave[j], campos_[static_cast<size_t>(cs[j])]) != 0) return false;
        return true;
    };

    TabelaBusca& t = tabela(cs);
    auto [a, b] = t.candidatos(t.hashChave(*this, chave));
    size_t n = 0;
    for (auto it = a; it != b && n <= maxCandidatos; ++it) ++n;
    if (n > maxCandidatos) {
        for (size_t p = 0; p < vista_.size(); ++p)
            if (iguais(vista_[p])) {
                vaiPara(p);
                return true;
            }
        return false;
    }
    size_t melhor = semPosicao;
    for (auto it = a; it != b; ++it) {
        size_t linha = it->second;
        if (!visivel(linha) || !iguais(linha)) continue;
        if (melhor == semPosicao || antes(linha, melhor)) melhor = linha;
    }
    if (melhor == semPosicao) return false;
    size_t p = lugarNaVista(melhor);
    vaiPara(p);
    return true;
}

void RecordSet::limpaFiltroEIndice() {
    filtroTexto_.clear();
    filtroCompilado_.reset();
    filtroFuncao_ = nullptr;
    filtrado_ = false;
    indiceTexto_.clear();
    indiceCampos_.clear();
    indicePendente_ = false;
    buscas_.clear();
    invalidaVista();
    atual_ = semPosicao;
}

} // namespace kimb
