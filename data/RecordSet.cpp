/*
 * Stores rows in two forms. Packed rows sit in byte blocks as a null bitmap, fixed-size slots and
 * text bytes. Expanded rows are vectors of Valor that may also carry a snapshot of original values
 * and an assigned-field bitmap. Loaded rows are packed when their values fit, become expanded on
 * their first edit, and go back to packed in confirmaAlteracoes. The view (vista_) lists visible
 * stored positions sorted by the index; it is built lazily and patched in place on append, edit
 * and delete. The cursor, key search and locate work on view positions, helped by cached lookup
 * tables.
 */
#include "RecordSet.h"

#include "common/Erro.h"
#include "common/Texto.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace kimb {

namespace {
// Descartada is an inserted row deleted before any write-back; both states count as gone for the
// view, the live count and lookups.
bool excluida(EstadoLinha e) { return e == EstadoLinha::Excluida || e == EstadoLinha::Descartada; }

// Above this many rows with one hash, a locate walks the visible rows instead
// (a field list with few distinct values, where the first match comes early).
constexpr size_t maxCandidatos = 64;

// What the 8-byte slot of a packed value holds, by the field's type.
enum Slot : uint8_t { SlotTexto, SlotInteiro, SlotDouble, SlotDecimal, SlotData, SlotHora, SlotDataHora };

// The return after the switch covers values outside the enumeration.
Slot slotDoTipo(TipoCampo t) {
    switch (t) {
    case TipoCampo::Texto:
    case TipoCampo::TextoFixo:
    case TipoCampo::Memo:
    case TipoCampo::Blob: return SlotTexto;
    case TipoCampo::SmallInt:
    case TipoCampo::Inteiro:
    case TipoCampo::BigInt: return SlotInteiro;
    case TipoCampo::Double: return SlotDouble;
    case TipoCampo::Decimal: return SlotDecimal;
    case TipoCampo::Data: return SlotData;
    case TipoCampo::Hora: return SlotHora;
    case TipoCampo::DataHora: return SlotDataHora;
    }
    return SlotTexto;
}

// Bit count without a call into the compiler's runtime (the build targets
// processors without the instruction).
inline size_t contaBits(uint64_t x) {
    // Counts bits in pairs, then nibbles, then bytes; the multiply adds the eight byte counts into
    // the top byte, which the shift reads. Example: 0xFF gives 8.
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<size_t>((x * 0x0101010101010101ULL) >> 56);
}

// Blocks start at 4096 bytes and double up to 1 MiB; a row larger than that gets a block of its
// own size.
constexpr size_t primeiroBloco = 4096;
constexpr size_t maiorBloco = size_t{1} << 20;
} // namespace

// --- packed rows ---------------------------------------------------------------
//
// A packed row: the null bitmap (bytesMapa_ bytes, bit c of 64-bit word c/64
// set for a non-null field c), then one slot per non-null field in field
// order (4 bytes for SmallInt, Inteiro, Data and Hora fields, 8 for the
// others), then the bytes of the texts (a text slot holds their offset from
// the row start in its low half and their length in the high half). A value
// that does not fit its field's slot (an integer wider than 32 bits in an
// Inteiro field) makes the row live expanded.

namespace {
bool cabeEm32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }
} // namespace

// Finds field c's slot by adding up the slot widths of the non-null fields before it. Example:
// fields 0 Inteiro, 1 Double, 2 Texto, all set; for c = 2 two bits come before it and one is wide,
// so 4*(2+1) = 12 and the slot starts at 8 + 12 = 20.
size_t RecordSet::inicioSlot(const uint8_t* p, size_t c) const {
    const size_t palavra = c >> 6;
    const uint64_t antes = (uint64_t{1} << (c & 63)) - 1;
    size_t bytes = 0;
    for (size_t j = 0; j <= palavra; ++j) {
        uint64_t w;
        std::memcpy(&w, p + j * 8, 8);
        if (j == palavra) w &= antes;
        bytes += 4 * (contaBits(w) + contaBits(w & largos_[j]));
    }
    return bytesMapa_ + bytes;
}

uint64_t RecordSet::leSlot(const uint8_t* q, size_t c) const {
    if (largura(c) == 8) {
        uint64_t s;
        std::memcpy(&s, q, 8);
        return s;
    }
    uint32_t u;
    std::memcpy(&u, q, 4);
    // 4-byte integer slots are sign-extended, so -5 in an Inteiro field reads back as -5; other
    // 4-byte slots are zero-extended.
    if (tipoSlot_[c] == SlotInteiro) return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(u)));
    return u;
}

// Packs in two passes: the first checks each value and sizes the row, the second writes it.
// Returns semDados, and writes nothing, when a value cannot be packed; the caller then keeps the
// row expanded.
uint64_t RecordSet::empacota(const std::vector<Valor>& valores) {
    // Position of each kind in Valor's variant, by slot.
    static constexpr uint8_t alternativa[] = {4, 1, 2, 3, 5, 6, 7};
    const size_t n = campos_.size();
    size_t k = 0, textos = 0;
    for (size_t c = 0; c < n; ++c) {
        const auto& x = valores[c].variante();
        const size_t a = x.index();
        if (a == 0) continue;
        // The value's kind must match the field's slot: a double in an Inteiro field sends the row
        // to the expanded form.
        if (a != alternativa[tipoSlot_[c]]) return semDados;
        // Unpacking takes the scale from the field, so a Decimal with another scale cannot be
        // packed.
        if (a == 3 && std::get_if<Decimal>(&x)->escala != campos_[c].decimais) return semDados;
        if (a == 1 && largura(c) == 4 && !cabeEm32(*std::get_if<int64_t>(&x))) return semDados;
        k += largura(c);
        if (a == 4) textos += std::get_if<std::string>(&x)->size();
    }
    const size_t total = bytesMapa_ + k + textos;
    // Text offsets and lengths are stored in 32 bits each, so a row must stay under that size.
    if (total > UINT32_MAX) return semDados;
    uint64_t dados;
    // The reserved bytes come zeroed, so the bitmap only needs bits set for the non-null fields.
    uint8_t* p = reservaLinha(total, dados);
    uint8_t* slot = p + bytesMapa_;
    size_t texto = bytesMapa_ + k;
    for (size_t c = 0; c < n; ++c) {
        const auto& x = valores[c].variante();
        uint64_t s;
        switch (x.index()) {
        case 0: continue;
        case 1: s = static_cast<uint64_t>(*std::get_if<int64_t>(&x)); break;
        case 2: std::memcpy(&s, std::get_if<double>(&x), 8); break;
        case 3: s = static_cast<uint64_t>(std::get_if<Decimal>(&x)->valor); break;
        case 4: {
            const std::string& t = *std::get_if<std::string>(&x);
            if (!t.empty()) std::memcpy(p + texto, t.data(), t.size());
            s = static_cast<uint64_t>(texto) | (static_cast<uint64_t>(t.size()) << 32);
            texto += t.size();
            break;
        }
        case 5: s = static_cast<uint32_t>(std::get_if<Data>(&x)->dias); break;
        case 6: s = std::get_if<Hora>(&x)->fracoes; break;
        default: {
            const DataHora& dh = *std::get_if<DataHora>(&x);
            s = static_cast<uint32_t>(dh.data.dias) | (static_cast<uint64_t>(dh.hora.fracoes) << 32);
            break;
        }
        }
        // Rows start at any byte offset in the block, so bitmap words are read and written through
        // memcpy, not by dereference.
        uint64_t w;
        std::memcpy(&w, p + (c >> 6) * 8, 8);
        w |= uint64_t{1} << (c & 63);
        std::memcpy(p + (c >> 6) * 8, &w, 8);
        const size_t largo = largura(c);
        if (largo == 8) {
            std::memcpy(slot, &s, 8);
        } else {
            const uint32_t u = static_cast<uint32_t>(s);
            std::memcpy(slot, &u, 4);
        }
        slot += largo;
    }
    return dados;
}

uint8_t* RecordSet::reservaLinha(size_t total, uint64_t& dados) {
    // A new block is started instead of growing the last one, so earlier rows never move and their
    // block and offset references stay valid.
    if (blocos_.empty() || blocos_.back().capacity() - blocos_.back().size() < total) {
        size_t cap = blocos_.empty() ? primeiroBloco : std::min(blocos_.back().capacity() * 2, maiorBloco);
        blocos_.emplace_back();
        blocos_.back().reserve(std::max(cap, total));
    }
    std::vector<uint8_t>& b = blocos_.back();
    const size_t inicio = b.size();
    b.resize(inicio + total); // within the capacity: the block does not move; the bitmap starts zeroed
    // A packed row is referenced by its block index in the high 32 bits and its offset in the low
    // 32.
    dados = (static_cast<uint64_t>(blocos_.size() - 1) << 32) | inicio;
    return b.data() + inicio;
}

// --- rows built value by value -------------------------------------------------

void RecordSet::iniciaLinha() {
    // Begins a row built field by field: poe* calls then concluiLinha. Fields never put stay null.
    std::fill(montaMapa_.begin(), montaMapa_.end(), 0);
    montaForaDe32_ = false;
    montaBytes_.clear();
    montaBytesTexto_ = 0;
}

void RecordSet::poeSlot(int campo, uint8_t slot, uint64_t s) {
    const size_t c = static_cast<size_t>(campo);
    // Rejects a value whose kind does not match the field's slot. Putting the same field again
    // overwrites its slot.
    if (c >= campos_.size() || tipoSlot_[c] != slot)
        throw Erro("Valor de tipo impróprio para o campo " + (c < campos_.size() ? campos_[c].nome : std::to_string(campo)) +
                   " de " + (nome_.empty() ? std::string("conjunto de dados") : nome_) + ".");
    montaMapa_[c >> 6] |= uint64_t{1} << (c & 63);
    montaSlots_[c] = s;
}

void RecordSet::poeInteiro(int campo, int64_t v) {
    poeSlot(campo, SlotInteiro, static_cast<uint64_t>(v));
    // A value too wide for a 4-byte slot marks the row, so concluiLinha stores it expanded.
    if (!cabeEm32(v) && largura(static_cast<size_t>(campo)) == 4) montaForaDe32_ = true;
}

void RecordSet::poeDouble(int campo, double v) {
    uint64_t s;
    std::memcpy(&s, &v, 8);
    poeSlot(campo, SlotDouble, s);
}

void RecordSet::poeDecimal(int campo, Decimal v) {
    const size_t c = static_cast<size_t>(campo);
    // The scale is checked here because packing drops it and takes the field's scale back on
    // reading.
    if (c < campos_.size() && tipoSlot_[c] == SlotDecimal && v.escala != campos_[c].decimais)
        throw Erro("Valor decimal com " + std::to_string(v.escala) + " casas para o campo " + campos_[c].nome + ", que tem " +
                   std::to_string(campos_[c].decimais) + ".");
    poeSlot(campo, SlotDecimal, static_cast<uint64_t>(v.valor));
}

void RecordSet::poeData(int campo, Data v) { poeSlot(campo, SlotData, static_cast<uint32_t>(v.dias)); }

void RecordSet::poeHora(int campo, Hora v) { poeSlot(campo, SlotHora, v.fracoes); }

void RecordSet::poeDataHora(int campo, DataHora v) {
    poeSlot(campo, SlotDataHora, static_cast<uint32_t>(v.data.dias) | (static_cast<uint64_t>(v.hora.fracoes) << 32));
}

void RecordSet::poeTexto(int campo, std::string_view bytes) {
    const size_t c = static_cast<size_t>(campo);
    // Whether the field was already set is read before poeSlot sets its bit, so a replaced text
    // has its old length subtracted. The old bytes stay in montaBytes_ but are not copied into the
    // row.
    const bool tinha = c < campos_.size() && linhaTem(campo);
    poeSlot(campo, SlotTexto, 0);
    if (tinha) montaBytesTexto_ -= montaTexto_[c].second;
    montaTexto_[c] = {montaBytes_.size(), bytes.size()};
    montaBytes_.append(bytes);
    montaBytesTexto_ += bytes.size();
}

void RecordSet::poeNulo(int campo) {
    const size_t c = static_cast<size_t>(campo);
    if (c >= campos_.size()) throw Erro("Campo " + std::to_string(campo) + " inexistente em " + (nome_.empty() ? std::string("conjunto de dados") : nome_) + ".");
    // Putting null on a field never set changes nothing.
    if (!linhaTem(campo)) return;
    if (tipoSlot_[c] == SlotTexto) montaBytesTexto_ -= montaTexto_[c].second;
    montaMapa_[c >> 6] &= ~(uint64_t{1} << (c & 63));
}

Valor RecordSet::valorMontado(size_t c) const {
    if (!linhaTem(static_cast<int>(c))) return Valor();
    if (tipoSlot_[c] == SlotTexto)
        return Valor(std::string(montaBytes_, montaTexto_[c].first, montaTexto_[c].second));
    return valorDoSlot(c, montaSlots_[c]);
}

// A slot's value for the fixed-size kinds (texts are read where their bytes are).
Valor RecordSet::valorDoSlot(size_t c, uint64_t s) const {
    switch (tipoSlot_[c]) {
    case SlotInteiro: return Valor(static_cast<int64_t>(s));
    case SlotDouble: {
        double d;
        std::memcpy(&d, &s, 8);
        return Valor(d);
    }
    case SlotDecimal: return Valor(Decimal{static_cast<int64_t>(s), campos_[c].decimais});
    case SlotData: return Valor(Data{static_cast<int32_t>(static_cast<uint32_t>(s))});
    case SlotHora: return Valor(Hora{static_cast<uint32_t>(s)});
    case SlotDataHora:
        return Valor(DataHora{Data{static_cast<int32_t>(static_cast<uint32_t>(s))}, Hora{static_cast<uint32_t>(s >> 32)}});
    default: return Valor();
    }
}

size_t RecordSet::concluiLinha() {
    size_t k = 0;
    // Counts slot bytes from the bitmap the same way inicioSlot does, so the offsets written here
    // match the ones read later.
    for (size_t j = 0; j < montaMapa_.size(); ++j) k += 4 * (contaBits(montaMapa_[j]) + contaBits(montaMapa_[j] & largos_[j]));
    const size_t total = bytesMapa_ + k + montaBytesTexto_;
    Linha l;
    // A row too large for 32-bit offsets, or with an integer too wide for its slot, is stored
    // expanded instead.
    if (total > UINT32_MAX || montaForaDe32_) {
        std::vector<Valor> valores(campos_.size());
        for (size_t c = 0; c < campos_.size(); ++c) valores[c] = valorMontado(c);
        expandidas_.push_back(Expandida{std::move(valores), {}, {}});
        l.expandida = static_cast<uint32_t>(expandidas_.size() - 1);
    } else {
        uint8_t* p = reservaLinha(total, l.dados);
        if (bytesMapa_) std::memcpy(p, montaMapa_.data(), bytesMapa_);
        uint8_t* slot = p + bytesMapa_;
        size_t texto = bytesMapa_ + k;
        for (size_t j = 0; j < montaMapa_.size(); ++j) {
            // Bits are visited from low to high, which is field order, the order inicioSlot
            // assumes when it adds up widths.
            for (uint64_t w = montaMapa_[j]; w; w &= w - 1) {
                const size_t c = j * 64 + static_cast<size_t>(__builtin_ctzll(w));
                uint64_t s = montaSlots_[c];
                if (tipoSlot_[c] == SlotTexto) {
                    const auto [de, n] = montaTexto_[c];
                    if (n) std::memcpy(p + texto, montaBytes_.data() + de, n);
                    s = static_cast<uint64_t>(texto) | (static_cast<uint64_t>(n) << 32);
                    texto += n;
                }
                if ((largos_[j] >> (c & 63)) & 1) {
                    std::memcpy(slot, &s, 8);
                    slot += 8;
                } else {
                    const uint32_t u = static_cast<uint32_t>(s);
                    std::memcpy(slot, &u, 4);
                    slot += 4;
                }
            }
        }
    }
    linhas_.push_back(l);
    ++vivas_;
    // Keeps the lookup tables and a built view in step with the new row.
    aposAcrescentar(linhas_.size() - 1);
    return linhas_.size() - 1;
}

Valor RecordSet::desempacota(uint64_t dados, int campo) const {
    const uint8_t* p = blocos_[static_cast<size_t>(dados >> 32)].data() + static_cast<uint32_t>(dados);
    const size_t c = static_cast<size_t>(campo);
    const size_t palavra = c >> 6;
    uint64_t w;
    std::memcpy(&w, p + palavra * 8, 8);
    const uint64_t bit = uint64_t{1} << (c & 63);
    // A clear bitmap bit means null; no slot exists for that field.
    if (!(w & bit)) return Valor();
    const uint64_t s = leSlot(p + inicioSlot(p, c), c);
    if (tipoSlot_[c] == SlotTexto)
        return Valor(std::string(reinterpret_cast<const char*>(p) + static_cast<uint32_t>(s), static_cast<size_t>(s >> 32)));
    return valorDoSlot(c, s);
}

int RecordSet::comparaComChave(size_t linha, int campo, const Valor& chave) const {
    const Linha& l = linhas_[linha];
    const size_t c = static_cast<size_t>(campo);
    const int64_t* k = std::get_if<int64_t>(&chave.variante());
    // Fast path for a packed row, an integer key and an integer field: the slot is compared
    // without building a Valor. Every other case goes through comparaNoCampo.
    if (l.expandida == semExpandida && k && tipoSlot_[c] == SlotInteiro) {
        const uint8_t* p = blocos_[static_cast<size_t>(l.dados >> 32)].data() + static_cast<uint32_t>(l.dados);
        const size_t palavra = c >> 6;
        uint64_t w;
        std::memcpy(&w, p + palavra * 8, 8);
        const uint64_t bit = uint64_t{1} << (c & 63);
        if (!(w & bit)) return -1; // null sorts first
        const int64_t v = static_cast<int64_t>(leSlot(p + inicioSlot(p, c), c));
        return v < *k ? -1 : (v > *k ? 1 : 0);
    }
    return comparaNoCampo(valor(linha, campo), chave, campos_[c]);
}

std::vector<Valor> RecordSet::valoresDe(const Linha& l) const {
    if (l.expandida != semExpandida) return expandidas_[l.expandida].valores;
    std::vector<Valor> v;
    v.reserve(campos_.size());
    for (size_t c = 0; c < campos_.size(); ++c) v.push_back(desempacota(l.dados, static_cast<int>(c)));
    return v;
}

RecordSet::Expandida& RecordSet::expande(Linha& l) {
    // Once expanded, a row stays expanded until confirmaAlteracoes packs it again.
    if (l.expandida == semExpandida) {
        expandidas_.push_back(Expandida{valoresDe(l), {}, {}});
        l.expandida = static_cast<uint32_t>(expandidas_.size() - 1);
        l.dados = semDados; // its bytes stay in the block, unused
    }
    return expandidas_[l.expandida];
}

size_t RecordSet::bytesArmazenamento() const {
    // Estimates memory from capacities; texts longer than 15 bytes are counted with their capacity
    // plus one.
    size_t n = linhas_.capacity() * sizeof(Linha) + blocos_.capacity() * sizeof(std::vector<uint8_t>);
    for (const auto& b : blocos_) n += b.capacity();
    n += expandidas_.capacity() * sizeof(Expandida);
    for (const auto& e : expandidas_) {
        n += (e.valores.capacity() + e.originais.capacity()) * sizeof(Valor);
        for (const auto* vs : {&e.valores, &e.originais})
            for (const Valor& v : *vs)
                if (v.ehTexto() && v.texto().size() > 15) n += v.texto().capacity() + 1;
    }
    return n;
}

// --- structure -----------------------------------------------------------------

void RecordSet::defineCampos(std::vector<Campo> campos) {
    // Setting the fields drops every row, table, filter compilation, view and the cursor. The
    // index text is kept and resolved again lazily through indicePendente_.
    campos_ = std::move(campos);
    porNome_.clear();
    tipoSlot_.clear();
    for (size_t i = 0; i < campos_.size(); ++i) {
        // Names are stored upper-case and indiceCampo upper-cases its argument, so field lookup
        // ignores case.
        campos_[i].nome = maiusculasAscii(campos_[i].nome);
        porNome_.emplace(campos_[i].nome, static_cast<int>(i));
        tipoSlot_.push_back(slotDoTipo(campos_[i].tipo));
    }
    // The bitmap is rounded up to whole 64-bit words: 70 fields take 16 bytes.
    bytesMapa_ = (campos_.size() + 63) / 64 * 8;
    largos_.assign(bytesMapa_ / 8, 0);
    for (size_t i = 0; i < campos_.size(); ++i) {
        const TipoCampo t = campos_[i].tipo;
        // These four types get 4-byte slots; largos_ marks every other field as taking 8 bytes.
        const bool estreito = t == TipoCampo::SmallInt || t == TipoCampo::Inteiro || t == TipoCampo::Data || t == TipoCampo::Hora;
        if (!estreito) largos_[i >> 6] |= uint64_t{1} << (i & 63);
    }
    montaMapa_.assign(bytesMapa_ / 8, 0);
    montaSlots_.assign(campos_.size(), 0);
    montaTexto_.assign(campos_.size(), {0, 0});
    montaBytes_.clear();
    montaBytesTexto_ = 0;
    linhas_.clear();
    blocos_.clear();
    expandidas_.clear();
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

bool RecordSet::atribuido(size_t i, int campo) const {
    const Linha& l = linhas_[i];
    // Packed rows, and expanded rows without an assigned bitmap, count every field as assigned.
    // Only rows made by acrescenta carry the bitmap, until they are confirmed.
    if (l.expandida == semExpandida) return true;
    const auto& a = expandidas_[l.expandida].atribuidos;
    return a.empty() || ((a[static_cast<size_t>(campo) >> 6] >> (campo & 63)) & 1);
}

Valor RecordSet::valorOriginal(size_t i, int campo) const {
    const Linha& l = linhas_[i];
    // Without a snapshot the row has no pending change, so its current values are its originals.
    if (l.expandida != semExpandida && !expandidas_[l.expandida].originais.empty())
        return expandidas_[l.expandida].originais[static_cast<size_t>(campo)];
    return valor(i, campo);
}

size_t RecordSet::acrescenta() {
    Linha l;
    // Nothing assigned yet: the write-back leaves every field to its column default.
    expandidas_.push_back(Expandida{std::vector<Valor>(campos_.size()), {}, std::vector<uint64_t>((campos_.size() + 63) / 64, 0)});
    l.expandida = static_cast<uint32_t>(expandidas_.size() - 1);
    l.estado = EstadoLinha::Inserida;
    linhas_.push_back(l);
    ++vivas_;
    aposAcrescentar(linhas_.size() - 1);
    return linhas_.size() - 1;
}

size_t RecordSet::acrescentaOriginal(std::vector<Valor> valores) {
    // Pads a short vector with nulls and trims a long one to the field count.
    valores.resize(campos_.size());
    Linha l;
    l.dados = empacota(valores);
    if (l.dados == semDados) {
        expandidas_.push_back(Expandida{std::move(valores), {}, {}});
        l.expandida = static_cast<uint32_t>(expandidas_.size() - 1);
    }
    linhas_.push_back(l);
    ++vivas_;
    aposAcrescentar(linhas_.size() - 1);
    return linhas_.size() - 1;
}

void RecordSet::aposAcrescentar(size_t i) {
    for (auto& b : buscas_) b->insere(*this, i);
    if (vistaValida_) poeNaVista(i);
}

void RecordSet::define(size_t i, int campo, Valor v) {
    // The row is taken out of the view and the affected tables before the value changes. Both
    // locate the row by its current values, so removing it afterwards would miss it.
    const bool afeta = vistaValida_ && afetaVista(campo);
    if (afeta) tiraDaVista(i);
    for (auto& b : buscas_)
        if (b->usaCampo(campo)) b->remove(*this, i);

    Linha& l = linhas_[i];
    Expandida& e = expande(l);
    // Originals are copied once, on the first edit, so later edits keep the values as loaded. An
    // Excluida row also gets its snapshot here.
    if ((l.estado == EstadoLinha::Original || l.estado == EstadoLinha::Excluida) && e.originais.empty())
        e.originais = e.valores;
    // An inserted row stays Inserida and a deleted row stays Excluida; only Original becomes
    // Alterada.
    if (l.estado == EstadoLinha::Original) l.estado = EstadoLinha::Alterada;
    e.valores[static_cast<size_t>(campo)] = std::move(v);
    if (!e.atribuidos.empty()) e.atribuidos[static_cast<size_t>(campo) >> 6] |= uint64_t{1} << (campo & 63);

    for (auto& b : buscas_)
        if (b->usaCampo(campo)) b->insere(*this, i);
    if (afeta) poeNaVista(i);
}

void RecordSet::exclui(size_t i) {
    Linha& l = linhas_[i];
    if (excluida(l.estado)) return;
    const bool eraAtual = i == atual_;
    // When the current row is deleted, the view is built first so the cursor's next place can be
    // found.
    if (eraAtual) garanteVista();
    size_t p = semPosicao;
    if (vistaValida_) {
        p = lugarNaVista(i);
        if (p < vista_.size() && vista_[p] == i) vista_.erase(vista_.begin() + static_cast<std::ptrdiff_t>(p));
    }
    // An inserted row that was never written is only discarded; other rows become Excluida, to be
    // deleted by the write-back.
    l.estado = l.estado == EstadoLinha::Inserida ? EstadoLinha::Descartada : EstadoLinha::Excluida;
    --vivas_;
    if (eraAtual) {
        // After the erase, position p holds the row that followed; past the end the cursor goes to
        // the last row with eof set.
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

void RecordSet::desfazLinha(size_t i) {
    Linha& l = linhas_[i];
    // Discarded rows cannot be brought back; undoing an insertion discards it.
    if (l.estado == EstadoLinha::Original || l.estado == EstadoLinha::Descartada) return;
    if (l.estado == EstadoLinha::Inserida) {
        exclui(i);
        return;
    }
    const bool eraExcluida = l.estado == EstadoLinha::Excluida;
    if (vistaValida_ && !eraExcluida) tiraDaVista(i);
    for (auto& b : buscas_) b->remove(*this, i);
    // The snapshot replaces the current values, so an undone edit returns to the loaded values.
    if (l.expandida != semExpandida) {
        Expandida& e = expandidas_[l.expandida];
        if (!e.originais.empty()) e.valores = std::move(e.originais);
        e.originais.clear();
    }
    l.estado = EstadoLinha::Original;
    // A deleted row being restored counts as live again.
    if (eraExcluida) ++vivas_;
    for (auto& b : buscas_) b->insere(*this, i);
    if (vistaValida_) poeNaVista(i);
}

void RecordSet::confirmaAlteracoes() {
    confirmaAlteracoes([](size_t) { return true; });
}

// Rebuilds the row list. Discarded rows and written deletions are dropped, written rows become
// Original, and rows refused by `gravada` keep their state. Example: Original, written Excluida,
// refused Alterada gives two rows, Original and Alterada. Stored positions change, so lookup
// tables and the view are dropped; the cursor follows its row. Block bytes of dropped rows are not
// reclaimed.
void RecordSet::confirmaAlteracoes(const std::function<bool(size_t)>& gravada) {
    std::vector<Linha> novas;
    novas.reserve(vivas_);
    std::vector<Expandida> novasExpandidas;
    size_t novoAtual = semPosicao;
    for (size_t i = 0; i < linhas_.size(); ++i) {
        Linha l = linhas_[i];
        bool ok = l.estado == EstadoLinha::Descartada || (l.estado != EstadoLinha::Original && gravada(i));
        if (ok && excluida(l.estado)) continue;
        if (ok) {
            l.estado = EstadoLinha::Original;
            if (l.expandida != semExpandida) {
                expandidas_[l.expandida].originais.clear();
                expandidas_[l.expandida].atribuidos.clear();
            }
        }
        if (l.expandida != semExpandida) {
            // Rows with nothing pending go back to the packed form.
            Expandida& e = expandidas_[l.expandida];
            // Only rows with no snapshot and no assigned bitmap can be packed again; rows that
            // still fail to pack stay expanded.
            uint64_t d = e.originais.empty() && e.atribuidos.empty() ? empacota(e.valores) : semDados;
            if (d != semDados) {
                l.dados = d;
                l.expandida = semExpandida;
            } else {
                novasExpandidas.push_back(std::move(e));
                l.expandida = static_cast<uint32_t>(novasExpandidas.size() - 1);
            }
        }
        if (i == atual_) novoAtual = novas.size();
        novas.push_back(l);
    }
    linhas_ = std::move(novas);
    expandidas_ = std::move(novasExpandidas);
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
    // Field definitions, filter and index are kept; only rows and what depends on their positions
    // go.
    linhas_.clear();
    blocos_.clear();
    expandidas_.clear();
    vivas_ = 0;
    buscas_.clear();
    invalidaVista();
    atual_ = semPosicao;
}

// --- the visible rows --------------------------------------------------------

const Filtro& RecordSet::filtroCompilado() const {
    // Compiles lazily, so a filter set before the fields existed is compiled on first use.
    if (!filtroCompilado_)
        filtroCompilado_ = std::make_shared<const Filtro>(Filtro::compila(filtroTexto_, *this, filtroValores_));
    return *filtroCompilado_;
}

bool RecordSet::aceitaLinha(size_t i) const {
    if (excluida(linhas_[i].estado)) return false;
    if (!filtroAtivo()) return true;
    // With both a filter text and a filter function, a row must pass both.
    if (!filtroTexto_.empty() && !filtroCompilado().aceita(*this, i)) return false;
    return !filtroFuncao_ || filtroFuncao_(*this, i);
}

bool RecordSet::visivel(size_t i) const { return aceitaLinha(i); }

bool RecordSet::afetaVista(int campo) const {
    if (filtroAtivo()) {
        // A filter function may read any field, so every edit may change its verdict.
        if (filtroFuncao_) return true;
        const auto& fc = filtroCompilado().campos();
        if (std::find(fc.begin(), fc.end(), campo) != fc.end()) return true;
    }
    return std::find(indiceCampos_.begin(), indiceCampos_.end(), campo) != indiceCampos_.end();
}

// Ties on the index fields are broken by stored position, so the view has a strict order in which
// lugarNaVista finds one exact place per row.
bool RecordSet::antes(size_t a, size_t b) const {
    for (int f : indiceCampos_) {
        int r = comparaComChave(a, f, valor(b, f));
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
    // The filter is compiled before the scan, so a compile error is thrown before the view is
    // rebuilt.
    if (filtroAtivo() && !filtroTexto_.empty()) filtroCompilado();
    vista_.clear();
    vista_.reserve(vivas_);
    for (size_t i = 0; i < linhas_.size(); ++i)
        if (visivel(i)) vista_.push_back(i);
    if (!indiceCampos_.empty()) {
        // The index fields of every visible row, side by side, then a sort of
        // positions into them: one memory access per row compared.
        const size_t k = indiceCampos_.size();
        std::vector<Valor> chaves;
        chaves.reserve(vista_.size() * k);
        for (size_t i : vista_)
            for (int f : indiceCampos_) chaves.push_back(valor(i, f));
        std::vector<size_t> ordem(vista_.size());
        std::iota(ordem.begin(), ordem.end(), size_t{0});
        // Sorts with the same rule as antes: index values, then stored position, because
        // lugarNaVista later binary-searches this order.
        std::sort(ordem.begin(), ordem.end(), [&](size_t a, size_t b) {
            const Valor* x = chaves.data() + a * k;
            const Valor* y = chaves.data() + b * k;
            for (size_t j = 0; j < k; ++j) {
                int r = comparaNoCampo(x[j], y[j], campos_[static_cast<size_t>(indiceCampos_[j])]);
                if (r != 0) return r < 0;
            }
            return a < b; // positions in vista_ follow storage order
        });
        std::vector<size_t> ordenada(ordem.size());
        for (size_t j = 0; j < ordem.size(); ++j) ordenada[j] = vista_[ordem[j]];
        vista_ = std::move(ordenada);
    }
    vistaValida_ = true;
}

size_t RecordSet::lugarNaVista(size_t i) const {
    // Gives the place the row's current values belong, whether or not it is in the view; callers
    // check vista_[p] == i.
    auto it = std::lower_bound(vista_.begin(), vista_.end(), i, [this](size_t a, size_t b) { return antes(a, b); });
    return static_cast<size_t>(it - vista_.begin());
}

void RecordSet::tiraDaVista(size_t i) {
    size_t p = lugarNaVista(i);
    if (p < vista_.size() && vista_[p] == i) vista_.erase(vista_.begin() + static_cast<std::ptrdiff_t>(p));
}

void RecordSet::poeNaVista(size_t i) {
    // Rows the filter rejects stay out; a row already present is not added twice.
    if (!visivel(i)) return;
    size_t p = lugarNaVista(i);
    if (p < vista_.size() && vista_[p] == i) return;
    vista_.insert(vista_.begin() + static_cast<std::ptrdiff_t>(p), i);
}

// --- cursor --------------------------------------------------------------------

void RecordSet::garanteCursor() const {
    garanteVista();
    // On first use the cursor goes to the first visible row, with bof set.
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
    // Uses the cached position while it still holds the current row; otherwise it binary-searches.
    // If the row left the view (an edit the filter rejects), presente is false and p is the place
    // it would take, which holds the next row.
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

// With no visible row the cursor sits at both ends at once.
bool RecordSet::semLinhasVisiveis() const {
    // An empty view leaves the cursor at both ends and on no row.
    if (!vista_.empty()) return false;
    atual_ = semPosicao;
    bof_ = eof_ = true;
    return true;
}

void RecordSet::primeiro() {
    garanteVista();
    if (semLinhasVisiveis()) return;
    vaiPara(0);
    bof_ = true;
}

void RecordSet::ultimo() {
    garanteVista();
    if (semLinhasVisiveis()) return;
    vaiPara(vista_.size() - 1);
    eof_ = true;
}

void RecordSet::proximo() {
    garanteCursor();
    if (semLinhasVisiveis()) return;
    bool presente;
    size_t p = posicaoDoAtual(presente);
    // A current row that left the view already has its successor at p, so the move goes to p
    // instead of p + 1.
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
    if (semLinhasVisiveis()) return;
    bool presente;
    size_t p = posicaoDoAtual(presente);
    // At the first place, moving back stays there with bof set; when the row left the view, p - 1
    // is the row before its place.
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
    // May return the place of a row no longer in the view, the one the next row now holds.
    if (atual_ == semPosicao) return semPosicao;
    bool presente;
    return posicaoDoAtual(presente);
}

void RecordSet::irPara(size_t pos) {
    garanteVista();
    // Positions are view positions, counted from zero.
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

Valor RecordSet::valor(std::string_view nomeCampo) const {
    int c = campo(nomeCampo);
    return valor(exigeAtual(), c);
}

Valor RecordSet::valor(int c) const {
    if (c < 0 || static_cast<size_t>(c) >= campos_.size())
        throw Erro("Campo número " + std::to_string(c) + " não existe em " + (nome_.empty() ? std::string("conjunto de dados") : nome_) + ".");
    return valor(exigeAtual(), c);
}

void RecordSet::defineValor(std::string_view nomeCampo, Valor v) {
    int c = campo(nomeCampo);
    define(exigeAtual(), c, std::move(v));
}

bool RecordSet::atribuido(std::string_view nomeCampo) const {
    int c = campo(nomeCampo);
    return atribuido(exigeAtual(), c);
}

void RecordSet::defineValor(int c, Valor v) {
    if (c < 0 || static_cast<size_t>(c) >= campos_.size())
        throw Erro("Campo número " + std::to_string(c) + " não existe em " + (nome_.empty() ? std::string("conjunto de dados") : nome_) + ".");
    define(exigeAtual(), c, std::move(v));
}

size_t RecordSet::acrescentaLinha() {
    size_t i = acrescenta();
    // The cursor goes to the new row even if the filter hides it.
    atual_ = i;
    bof_ = eof_ = false;
    return i;
}

void RecordSet::excluiAtual() { exclui(exigeAtual()); }

// --- filter ----------------------------------------------------------------------

void RecordSet::defineFiltro(std::string_view texto) { defineFiltro(texto, {}); }

void RecordSet::defineFiltro(std::string_view texto, std::vector<Valor> valores) {
    std::shared_ptr<const Filtro> f;
    if (!campos_.empty()) // throws before anything changes
        f = std::make_shared<const Filtro>(Filtro::compila(texto, *this, valores));
    filtroTexto_ = std::string(texto);
    filtroValores_ = std::move(valores);
    filtroCompilado_ = std::move(f);
    // Only an active filter changes the view, so an inactive one is stored without rebuilding
    // anything.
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
    // With no fields yet, the list is kept and resolved when the view is next built.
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
            int r = comparaComChave(linha, cs[k], chave[k]);
            if (r != 0) return r;
        }
        return 0;
    };
    // The view is sorted by the index, so rows matching the leading fields are contiguous;
    // lower_bound finds the first one, and a comparison confirms it matches.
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
    // A key shorter than the index searches on its leading fields only.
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
    // Tables are cached by the exact field list, built on first use, and dropped whenever stored
    // positions change.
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
    // Sorting by position and removing duplicates lets one table serve every order of the same
    // list. A field named twice with equal values counts once; with different values nothing can
    // match.
    std::sort(pares.begin(), pares.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 1; k < pares.size(); ++k)
        if (pares[k].first == pares[k - 1].first && comparaNoCampo(pares[k].second, pares[k - 1].second, campos_[static_cast<size_t>(pares[k].first)]) != 0)
            return false; // one field asked for two different values
    pares.erase(std::unique(pares.begin(), pares.end(), [](const auto& a, const auto& b) { return a.first == b.first; }), pares.end());

    garanteVista();
    const size_t k = pares.size();

    // The index serves when its first k fields are these fields.
    if (k <= indiceCampos_.size()) {
        // The index serves when its first k fields are the asked fields in any order. Example:
        // index fields at positions 3, 1, 5 and a locate on 1 and 3: the sorted leaders {1, 3}
        // match, and the key is rebuilt in index order, 3 then 1.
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
            if (comparaComChave(linha, cs[j], chave[j]) != 0) return false;
        return true;
    };

    // Hash candidates can include deleted, filtered or colliding rows, so each is checked for
    // visibility and equal values.
    TabelaBusca& t = tabela(cs);
    auto [a, b] = t.candidatos(t.hashChave(*this, chave));
    size_t n = 0;
    // Counting stops after maxCandidatos + 1; more candidates than that means a scan of the view,
    // where the first match is also the first in view order.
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
        // Among matching candidates the one earliest in view order wins, the same row the scan
        // would find.
        if (melhor == semPosicao || antes(linha, melhor)) melhor = linha;
    }
    if (melhor == semPosicao) return false;
    size_t p = lugarNaVista(melhor);
    vaiPara(p);
    return true;
}

void RecordSet::limpaFiltroEIndice() {
    // Resets filter, index and lookup tables together, and leaves the cursor with no row until the
    // next access.
    filtroTexto_.clear();
    filtroValores_.clear();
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
