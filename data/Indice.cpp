/*
 * Implements typed comparison, hashing and text reading of field values, and the lookup tables
 * built on them. Values are sorted into classes (null, number, text, date, time).
 * converteParaCampo reads a value as its field's class. comparaNoCampo orders two values, with a
 * fast path for two integers and a fallback that converts both. hashNoCampo follows the same
 * conversions, so values that compare equal hash alike. TabelaBusca folds the per-field hashes of
 * a field list into one key per stored row in a multimap; rows sharing a key must still be
 * compared field by field.
 */
#include "Indice.h"

#include "RecordSet.h"
#include "common/Erro.h"
#include "common/Texto.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace kimb {

namespace {

// Blob counts as text here, so its bytes are compared and hashed as a string.
bool ehTexto(TipoCampo t) {
    return t == TipoCampo::Texto || t == TipoCampo::TextoFixo || t == TipoCampo::Memo || t == TipoCampo::Blob;
}

bool ehInteiroCampo(TipoCampo t) {
    return t == TipoCampo::SmallInt || t == TipoCampo::Inteiro || t == TipoCampo::BigInt;
}

// Class of a stored value, as Valor::compara groups them.
enum Classe { Nula, Numero, Textual, Datas, Horas };

// Anything that is not null, a number, text or a time falls through to Datas, so both Data and
// DataHora values land in that class.
Classe classe(const Valor& v) {
    if (v.nulo()) return Nula;
    if (v.ehInteiro() || v.ehDouble() || v.ehDecimal()) return Numero;
    if (v.ehTexto()) return Textual;
    if (v.ehHora()) return Horas;
    return Datas;
}

// The default branch puts SmallInt, Inteiro, BigInt, Double and Decimal fields in the Numero
// class.
Classe classeDoCampo(TipoCampo t) {
    switch (t) {
    case TipoCampo::Texto: case TipoCampo::TextoFixo: case TipoCampo::Memo: case TipoCampo::Blob: return Textual;
    case TipoCampo::Data: case TipoCampo::DataHora: return Datas;
    case TipoCampo::Hora: return Horas;
    default: return Numero;
    }
}

std::string_view semBrancosFinais(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Drops tabs as well as spaces, unlike semBrancosFinais, which drops only trailing spaces for CHAR
// comparison.
std::string_view aparado(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "-12", "12,50", "12.50": an integer when there is no fraction.
bool leNumero(std::string_view s, Valor& saida) {
    // Takes an optional sign, digits and at most one '.' or ',' as the decimal separator; any
    // other character fails. Example: "12,50" gives inteira "12" and fracao "50", so the result is
    // the double 12.5.
    s = aparado(s);
    if (s.empty()) return false;
    size_t i = 0;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') { neg = s[i] == '-'; ++i; }
    std::string inteira, fracao;
    bool separador = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') (separador ? fracao : inteira).push_back(c);
        else if ((c == '.' || c == ',') && !separador) separador = true;
        else return false;
    }
    // A sign or separator alone ("-", ",") has no digits and fails.
    if (inteira.empty() && fracao.empty()) return false;
    bool fracaoZero = fracao.find_first_not_of('0') == std::string::npos;
    // A fraction of zeros alone still gives an integer ("12,00" is 12). At most 18 digits always
    // fit in int64_t, so stoll cannot overflow; longer numbers go through double.
    if (fracaoZero && inteira.size() <= 18) {
        int64_t v = inteira.empty() ? 0 : std::stoll(inteira);
        saida = Valor(neg ? -v : v);
        return true;
    }
    // Rebuilt with '.' as the separator and a 0 for a missing integer part, so ".5" becomes "0.5"
    // before strtod.
    std::string t = (neg ? "-" : "") + (inteira.empty() ? std::string("0") : inteira) + "." + (fracao.empty() ? "0" : fracao);
    saida = Valor(std::strtod(t.c_str(), nullptr));
    return true;
}

// Reads exactly n digits starting at pos, with no sign; a short string or any non-digit fails.
bool leInteiroFixo(std::string_view s, size_t pos, size_t n, int& v) {
    if (pos + n > s.size()) return false;
    v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    return true;
}

// "HH:MM" or "HH:MM:SS" (or "HH:MM:SS.mmm").
bool leHoraTexto(std::string_view s, Hora& h) {
    s = aparado(s);
    int hh, mm, ss = 0, ms = 0;
    // Hours and minutes need two digits each, so "9:30" fails while "09:30" is read.
    if (s.size() < 5 || s[2] != ':' || !leInteiroFixo(s, 0, 2, hh) || !leInteiroFixo(s, 3, 2, mm)) return false;
    size_t p = 5;
    if (p < s.size()) {
        if (s[p] != ':' || !leInteiroFixo(s, p + 1, 2, ss)) return false;
        p += 3;
        if (p < s.size()) {
            if (s[p] != '.' && s[p] != ',') return false;
            std::string_view f = s.substr(p + 1);
            if (f.empty() || f.size() > 3) return false;
            int v;
            if (!leInteiroFixo(f, 0, f.size(), v)) return false;
            // Scales the fraction to milliseconds: ".5" gives 500, ".05" gives 50 and ".123" gives
            // 123.
            ms = v * (f.size() == 1 ? 100 : f.size() == 2 ? 10 : 1);
        }
    }
    // Ranges are checked only after parsing, so "24:00" and "12:60" are refused.
    if (hh > 23 || mm > 59 || ss > 59) return false;
    h = Hora::deHMS(hh, mm, ss, ms);
    return true;
}

Valor comoTextoDoCampo(const Valor& v) {
    if (v.ehTexto()) return v;
    return Valor(v.comoTexto());
}

} // namespace

bool leDataTexto(std::string_view s, DataHora& dh, bool& temHora) {
    s = aparado(s);
    int a, m, d;
    size_t fim;
    // The ISO form is recognised by dashes at positions 4 and 7; every other shape is tried as
    // day, month and year.
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
        if (!leInteiroFixo(s, 0, 4, a) || !leInteiroFixo(s, 5, 2, m) || !leInteiroFixo(s, 8, 2, d)) return false;
        fim = 10;
    } else {
        // D/M/YYYY with one or two digits for day and month.
        size_t p = 0;
        // Reads up to maxDig digits and succeeds if it read at least one. In "123/1/2015" it reads
        // "12", then '3' is not a separator, so the date fails.
        auto parte = [&](int& v, size_t maxDig) {
            size_t ini = p;
            v = 0;
            while (p < s.size() && s[p] >= '0' && s[p] <= '9' && p - ini < maxDig) v = v * 10 + (s[p++] - '0');
            return p > ini;
        };
        char sep;
        if (!parte(d, 2) || p >= s.size()) return false;
        sep = s[p];
        if (sep != '/' && sep != '.' && sep != '-') return false;
        ++p;
        // The month must be followed by the same separator the day used, so "31/01.2015" fails.
        if (!parte(m, 2) || p >= s.size() || s[p] != sep) return false;
        ++p;
        size_t ini = p;
        // The year needs exactly four digits: "1/2/15" fails.
        if (!parte(a, 4) || p - ini != 4) return false;
        fim = p;
    }
    if (!Data::valida(a, m, d)) return false;
    dh.data = Data::deAMD(a, m, d);
    dh.hora = Hora{};
    temHora = false;
    std::string_view resto = s.substr(fim);
    // One 'T' or space may separate date and time. Example: "2015-01-31T10:20" reads the date,
    // skips 'T', and the time sets temHora.
    if (!resto.empty() && (resto[0] == 'T' || resto[0] == ' ')) resto.remove_prefix(1);
    resto = aparado(resto);
    if (resto.empty()) return true;
    if (!leHoraTexto(resto, dh.hora)) return false;
    temHora = true;
    return true;
}

bool converteParaCampo(const Valor& v, const Campo& c, Valor& saida) {
    if (v.nulo()) { saida = Valor(); return true; }
    // A text field takes any value through its text form, so this branch never fails.
    if (ehTexto(c.tipo)) { saida = comoTextoDoCampo(v); return true; }
    Classe cv = classe(v);
    Classe cc = classeDoCampo(c.tipo);
    if (cv == Textual) {
        std::string_view s = aparado(v.texto());
        // Blank text becomes null for number, date and time fields.
        if (s.empty()) { saida = Valor(); return true; }
        switch (cc) {
        case Numero: {
            Valor n;
            if (!leNumero(s, n)) return false;
            // Integer text in a Double field is stored as a double ("12" becomes 12.0), so it has
            // the kind the field holds.
            if (c.tipo == TipoCampo::Double && n.ehInteiro()) n = Valor(static_cast<double>(n.comoInteiro()));
            saida = n;
            return true;
        }
        case Datas: {
            DataHora dh;
            bool temHora;
            if (!leDataTexto(s, dh, temHora)) return false;
            saida = temHora ? Valor(dh) : Valor(dh.data);
            return true;
        }
        case Horas: {
            Hora h;
            if (!leHoraTexto(s, h)) return false;
            saida = Valor(h);
            return true;
        }
        default: return false;
        }
    }
    // Across classes only a DataHora going into a time field converts, keeping its time part; a
    // number for a date field fails.
    if (cv != cc) {
        if (cc == Horas && v.ehDataHora()) { saida = Valor(std::get<DataHora>(v.variante()).hora); return true; }
        return false;
    }
    // An integer-valued double in an integer field becomes int64 (12.0 gives 12). The bound keeps
    // the cast in range. 12.5 falls through unchanged.
    if (cc == Numero && ehInteiroCampo(c.tipo) && !v.ehInteiro()) {
        double d = v.comoDouble();
        if (std::trunc(d) == d && std::fabs(d) < 9.2e18) { saida = Valor(static_cast<int64_t>(d)); return true; }
    }
    if (c.tipo == TipoCampo::Data && v.ehDataHora()) {
        const DataHora& dh = std::get<DataHora>(v.variante());
        // A time other than midnight is kept, so that it equals no date.
        saida = dh.hora.fracoes == 0 ? Valor(dh.data) : v;
        return true;
    }
    saida = v;
    return true;
}

int comparaNoCampo(const Valor& a, const Valor& b, const Campo& c) {
    const auto& va = a.variante();
    const auto& vb = b.variante();
    if (va.index() == 1 && vb.index() == 1) { // the common case: two integers
        int64_t x = *std::get_if<int64_t>(&va), y = *std::get_if<int64_t>(&vb);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    bool na = a.nulo(), nb = b.nulo();
    // Two nulls are equal; a null sorts before any value.
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    if (ehTexto(c.tipo)) {
        if (a.ehTexto() && b.ehTexto()) {
            std::string_view x = a.texto(), y = b.texto();
            // In a CHAR field "AB  " and "AB" compare equal.
            if (c.tipo == TipoCampo::TextoFixo) { x = semBrancosFinais(x); y = semBrancosFinais(y); }
            int r = x.compare(y);
            return r < 0 ? -1 : (r > 0 ? 1 : 0);
        }
        // A non-text value in a text field is compared through its text form.
        return comparaNoCampo(comoTextoDoCampo(a), comoTextoDoCampo(b), c);
    }
    Classe cc = classeDoCampo(c.tipo);
    // When both values already have the field's class they are compared directly. Otherwise both
    // are converted; if that fails or the classes still differ, the raw values are compared, so
    // some order is always returned (for example "abc" against 5 in an integer field).
    if (classe(a) == cc && classe(b) == cc) return Valor::compara(a, b);
    Valor x, y;
    bool ok = converteParaCampo(a, c, x) && converteParaCampo(b, c, y);
    if (!ok || classe(x) != classe(y)) return Valor::compara(a, b);
    return Valor::compara(x, y);
}

uint64_t hashNoCampo(const Valor& v, const Campo& c) {
    if (v.nulo()) return 0x9e3779b97f4a7c15ULL;
    if (ehTexto(c.tipo)) {
        if (!v.ehTexto()) return hashNoCampo(comoTextoDoCampo(v), c);
        std::string_view s = v.texto();
        if (c.tipo == TipoCampo::TextoFixo) s = semBrancosFinais(s);
        return std::hash<std::string_view>{}(s);
    }
    Classe cv = classe(v);
    // A value outside the field's class is hashed after the same conversion that comparison uses:
    // text "12" in an integer field hashes like 12.
    if (cv != classeDoCampo(c.tipo)) {
        Valor x;
        if (converteParaCampo(v, c, x) && classe(x) == classeDoCampo(c.tipo)) return hashNoCampo(x, c);
        // Text that cannot be converted is hashed as raw text.
        if (v.ehTexto()) return std::hash<std::string_view>{}(v.texto());
    }
    switch (cv) {
    case Numero: {
        if (v.ehInteiro()) return std::hash<int64_t>{}(v.comoInteiro());
        double d = v.comoDouble();
        // An integer-valued double hashes as that integer, so 12.0 gets the same hash as 12.
        if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return std::hash<int64_t>{}(static_cast<int64_t>(d));
        if (d == 0) d = 0; // -0.0 equals 0.0
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return std::hash<uint64_t>{}(bits);
    }
    case Datas: {
        DataHora dh = v.comoDataHora();
        return std::hash<int64_t>{}(static_cast<int64_t>(dh.data.dias) * 864000000LL + dh.hora.fracoes) ^ 0x51ed27;
    }
    case Horas: return std::hash<uint32_t>{}(std::get<Hora>(v.variante()).fracoes) ^ 0x2545f4;
    default: return std::hash<std::string_view>{}(v.texto());
    }
}

// The loop runs while ini <= size, so the name after the last ';' is read. Empty names from ";;"
// or a trailing ';' are skipped, and an empty list gives no fields.
std::vector<int> camposDaLista(const RecordSet& rs, std::string_view lista) {
    std::vector<int> r;
    size_t ini = 0;
    while (ini <= lista.size()) {
        size_t fim = lista.find(';', ini);
        if (fim == std::string_view::npos) fim = lista.size();
        std::string_view nome = aparado(lista.substr(ini, fim - ini));
        if (!nome.empty()) {
            // indiceCampo upper-cases the name, which is why case does not matter in the list.
            int i = rs.indiceCampo(nome);
            if (i < 0)
                throw Erro("Índice inválido: o campo " + std::string(nome) + " não existe em " +
                           (rs.nome().empty() ? std::string("conjunto de dados") : rs.nome()) + ".");
            r.push_back(i);
        }
        ini = fim + 1;
    }
    return r;
}

// --- TabelaBusca --------------------------------------------------------------

namespace {
// The mix depends on order, so values (1, 2) and (2, 1) over the same fields normally get
// different hashes.
inline uint64_t combina(uint64_t h, uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }
} // namespace

bool TabelaBusca::usaCampo(int campo) const {
    for (int c : campos_)
        if (c == campo) return true;
    return false;
}

// Folds the fields in the same order and with the same mix as hashChave, so a key converted to the
// fields' types lands in the bucket of the rows holding it.
uint64_t TabelaBusca::hashLinha(const RecordSet& rs, size_t linha) const {
    uint64_t h = 0;
    for (int c : campos_) h = combina(h, hashNoCampo(rs.valor(linha, c), rs.campos()[static_cast<size_t>(c)]));
    return h;
}

uint64_t TabelaBusca::hashChave(const RecordSet& rs, const std::vector<Valor>& chave) const {
    uint64_t h = 0;
    for (size_t k = 0; k < campos_.size(); ++k)
        h = combina(h, hashNoCampo(chave[k], rs.campos()[static_cast<size_t>(campos_[k])]));
    return h;
}

// Rows already deleted or discarded are left out; rows deleted after the build stay in the table.
void TabelaBusca::constroi(const RecordSet& rs) {
    mapa_.clear();
    mapa_.reserve(rs.linhasArmazenadas());
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i)
        if (rs.estado(i) != EstadoLinha::Excluida && rs.estado(i) != EstadoLinha::Descartada) mapa_.emplace(hashLinha(rs, i), i);
}

// Adds the row without checking its state; the record set calls this on append and after an edit.
void TabelaBusca::insere(const RecordSet& rs, size_t linha) { mapa_.emplace(hashLinha(rs, linha), linha); }

// Rehashes the row's current values, so this must run before they change. Only the one entry for
// this row is removed; other rows with the same hash stay.
void TabelaBusca::remove(const RecordSet& rs, size_t linha) {
    auto [a, b] = mapa_.equal_range(hashLinha(rs, linha));
    for (auto it = a; it != b; ++it)
        if (it->second == linha) {
            mapa_.erase(it);
            return;
        }
}

} // namespace kimb
