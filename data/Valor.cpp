/*
 * Implements the value types declared in Valor.h: calendar conversion for the day-count dates and
 * tick-count times, an exact scaled 64-bit decimal whose intermediate arithmetic runs in 128 bits,
 * and Valor's conversions and ordering. Text and doubles reach Decimal by one path: leNumeroTexto
 * splits the text into sign, significant digits and a power of ten, and naEscala rounds that to
 * the wanted scale. Every Decimal arithmetic result passes through cabe, so a value beyond
 * ±INT64_MAX throws kimb::Erro instead of wrapping.
 */
#include "Valor.h"

#include "common/Erro.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kimb {

// One short tag per TipoCampo; "?" is returned only for a value outside the enumerators.
const char* nomeTipo(TipoCampo t) {
    switch (t) {
    case TipoCampo::Texto: return "string";
    case TipoCampo::TextoFixo: return "string fixed";
    case TipoCampo::SmallInt: return "i2";
    case TipoCampo::Inteiro: return "i4";
    case TipoCampo::BigInt: return "i8";
    case TipoCampo::Double: return "r8";
    case TipoCampo::Decimal: return "fixedFMT";
    case TipoCampo::Data: return "date";
    case TipoCampo::Hora: return "time";
    case TipoCampo::DataHora: return "SQLdateTime";
    case TipoCampo::Memo: return "memo";
    case TipoCampo::Blob: return "blob";
    }
    return "?";
}

// Days from 1858-11-17 computed through the days-from-civil algorithm
// (proleptic Gregorian calendar).
namespace {
// The year is shifted to start in March so the leap day falls at its end; an era is a 400-year
// block of 146097 days, floor-divided so that negative years work. Example 1970-01-01: y 1969, era
// 4, yoe 369, doy 306, doe 135080, and 4 x 146097 + 135080 - 719468 = 0.
int64_t diasDesdeEpoca(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468; // days since 1970-01-01
}
constexpr int64_t kMjdDe1970 = 40587; // 1970-01-01 is day 40587 after 1858-11-17
} // namespace

// The input is not checked here; call valida first. With the 40587 offset, 1970-01-01 gives dias
// 40587 and 1858-11-17 gives 0.
Data Data::deAMD(int ano, int mes, int dia) {
    return Data{static_cast<int32_t>(diasDesdeEpoca(ano, static_cast<unsigned>(mes), static_cast<unsigned>(dia)) + kMjdDe1970)};
}

// Inverse of diasDesdeEpoca: moves to days since 0000-03-01 (+719468), splits off 400-year eras,
// then recovers the March-based year, the day of that year and the month; January and February
// belong to the next civil year, hence the final adjustment. Example: dias 0 gives 1858-11-17.
void Data::paraAMD(int& ano, int& mes, int& dia) const {
    int64_t z = static_cast<int64_t>(dias) - kMjdDe1970 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    dia = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    mes = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    ano = static_cast<int>(y + (mes <= 2));
}

// Years 1 to 9999 with the Gregorian leap rule: 2000-02-29 is valid, 1900-02-29 is not.
bool Data::valida(int ano, int mes, int dia) {
    if (ano < 1 || ano > 9999 || mes < 1 || mes > 12 || dia < 1) return false;
    static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int max = dm[mes - 1];
    if (mes == 2 && ((ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0)) max = 29;
    return dia <= max;
}

// No range check is made. Example 01:02:03.456: 3723 s x 10000 + 4560 = 37,234,560; the latest
// time of a day, 23:59:59.999, gives 863,999,990, which fits in int and uint32.
Hora Hora::deHMS(int h, int m, int s, int milis) {
    return Hora{static_cast<uint32_t>(((h * 60 + m) * 60 + s) * 10000 + milis * 10)};
}

// Milliseconds drop the last tenth-of-a-millisecond digit, and the hour is not reduced modulo 24.
void Hora::paraHMS(int& h, int& m, int& s, int& milis) const {
    uint32_t t = fracoes;
    milis = static_cast<int>((t % 10000) / 10);
    t /= 10000;
    s = static_cast<int>(t % 60);
    t /= 60;
    m = static_cast<int>(t % 60);
    h = static_cast<int>(t / 60);
}

namespace {

constexpr int64_t kPotencias[19] = {1LL,
                                    10LL,
                                    100LL,
                                    1000LL,
                                    10000LL,
                                    100000LL,
                                    1000000LL,
                                    10000000LL,
                                    100000000LL,
                                    1000000000LL,
                                    10000000000LL,
                                    100000000000LL,
                                    1000000000000LL,
                                    10000000000000LL,
                                    100000000000000LL,
                                    1000000000000000LL,
                                    10000000000000000LL,
                                    100000000000000000LL,
                                    1000000000000000000LL};

// The index is clamped to 0..18, so an out-of-range n yields 1 or 10^18 and never reads past the
// table.
int64_t potencia10(int n) { return kPotencias[n < 0 ? 0 : n > 18 ? 18 : n]; }

using Largo = __int128;

void exigeEscala(int e) {
    if (e < 0 || e > Decimal::kEscalaMaxima)
        throw Erro("Escala decimal inválida: " + std::to_string(e) + " (use de 0 a 18).");
}

[[noreturn]] void estouro() { throw Erro("Valor decimal fora do limite de 18 dígitos."); }


// The range is symmetric, so INT64_MIN is refused as well; no result of this file's arithmetic can
// therefore be INT64_MIN.
int64_t cabe(Largo v) {
    if (v > INT64_MAX || v < -static_cast<Largo>(INT64_MAX)) estouro();
    return static_cast<int64_t>(v);
}

// `v` scaled up by 10^n (n >= 0), exact in 128 bits (n <= 18).
Largo sobe(int64_t v, int n) { return static_cast<Largo>(v) * potencia10(n); }

// `v` / 10^n with the rounding rule.
Largo desce(Largo v, int n, Arredondamento regra) {
    if (n <= 0) return v;
    Largo d = 1;
    for (int k = 0; k < n; ++k) d *= 10;
    // Division truncates toward zero; MeioAfastado then moves one unit away from zero when the
    // dropped part is at least half of d. Example -125 down one place: q -12, r -5, 5 x 2 >= 10,
    // so -13 (-0.125 to -0.13); Truncado keeps -12.
    Largo q = v / d, r = v % d;
    if (regra == Arredondamento::MeioAfastado) {
        Largo resto = r < 0 ? -r : r;
        if (resto * 2 >= d) q += v < 0 ? -1 : 1;
    }
    return q;
}

// A decimal number in text: its digits (without leading zeros), the sign and
// the power of ten of the last digit.
struct Numero {
    bool negativo = false;
    // Significant digits only: leading zeros are skipped, so "007" holds "7" and "0.000" holds
    // nothing.
    std::string digitos;
    // The parsed value is digitos x 10^expoente.
    int expoente = 0;
};

// Only spaces are skipped around the number; '.' or ',' may appear once as the decimal point, and
// every digit after it counts as a decimal, zeros included, so "0.050" gives digitos "50" and
// expoente -3. Example "1,5e2": digitos "15", decimais 1, expo 2, so expoente 1, i.e. 150. More
// than 40 significant digits, or an exponent beyond 400, refuse the text.
bool leNumeroTexto(std::string_view s, Numero& n) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) n.negativo = s[i++] == '-';
    bool algum = false, ponto = false;
    int decimais = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            algum = true;
            if (!(c == '0' && n.digitos.empty())) n.digitos.push_back(c);
            if (ponto) ++decimais;
            if (n.digitos.size() > 40) return false;
        } else if ((c == '.' || c == ',') && !ponto) {
            ponto = true;
        } else {
            break;
        }
    }
    // A text with no digit before any exponent, such as "." or "-", is refused.
    if (!algum) return false;
    int expo = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool en = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) en = s[i++] == '-';
        bool ed = false;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            expo = expo * 10 + (s[i++] - '0');
            ed = true;
            if (expo > 400) return false;
        }
        if (!ed) return false;
        if (en) expo = -expo;
    }
    while (i < s.size() && s[i] == ' ') ++i;
    // Anything left after the number and its trailing spaces refuses the whole text: "12abc" and
    // "12e" both fail.
    if (i != s.size()) return false;
    n.expoente = expo - decimais;
    return true;
}

// The number at scale `escala`, rounded half away from zero.
std::optional<Decimal> naEscala(const Numero& n, int escala) {
    // value = digitos x 10^expoente; wanted: round(value x 10^escala)
    const int desloca = n.expoente + escala;
    std::string_view d = n.digitos;
    Largo v = 0;
    // digits kept: all of them, or those above the scale's last place
    const long pos = static_cast<long>(d.size()) + std::min(desloca, 0);
    if (pos < 0) return Decimal{0, escala}; // below half a unit of the last place
    const size_t usados = static_cast<size_t>(pos);
    // Digits accumulate in 128 bits and the text is refused as soon as the value passes INT64_MAX,
    // so even 40 digits cannot overflow Largo.
    for (size_t k = 0; k < usados; ++k) {
        v = v * 10 + (d[k] - '0');
        if (v > INT64_MAX) return std::nullopt;
    }
    // Example digitos "12345", expoente -3 (12.345): escala 2 gives desloca -1, keeps "1234" and
    // rounds up on the next digit '5' to 1235 (12.35); escala 4 gives desloca 1 and 123450. With
    // pos 0, as for 0.6 at escala 0, no digit is kept and the first digit alone decides, giving 1.
    if (desloca > 0) {
        for (int k = 0; k < desloca; ++k) {
            v *= 10;
            if (v > INT64_MAX) return std::nullopt;
        }
    } else if (usados < d.size() && d[usados] >= '5') {
        ++v;
        if (v > INT64_MAX) return std::nullopt;
    }
    // The sign is applied after rounding the magnitude, which makes the rounding half away from
    // zero for negatives too.
    return Decimal{static_cast<int64_t>(n.negativo ? -v : v), escala};
}

} // namespace

// Both operands are raised to the larger scale in 128 bits before adding: 1.5 + 0.25 is 150 + 25 =
// 175 at scale 2, i.e. 1.75; only the final sum is range-checked.
Decimal Decimal::operator+(const Decimal& o) const {
    const int e = std::max(escala, o.escala);
    return Decimal{cabe(sobe(valor, e - escala) + sobe(o.valor, e - o.escala)), e};
}

Decimal Decimal::operator-(const Decimal& o) const {
    const int e = std::max(escala, o.escala);
    return Decimal{cabe(sobe(valor, e - escala) - sobe(o.valor, e - o.escala)), e};
}

// Negation also goes through cabe, so negating INT64_MIN throws.
Decimal Decimal::operator-() const { return Decimal{cabe(-static_cast<Largo>(valor)), escala}; }

// A product of two 64-bit values always fits in 128 bits, so only the final range check can fail.
Decimal Decimal::operator*(int64_t n) const { return Decimal{cabe(static_cast<Largo>(valor) * n), escala}; }

// Raising the scale appends zeros and throws when the result passes INT64_MAX; lowering divides
// with the rule, e.g. 2.675 (2675 at scale 3) to scale 2 with MeioAfastado gives 268.
Decimal Decimal::comEscala(int novaEscala, Arredondamento regra) const {
    exigeEscala(novaEscala);
    if (novaEscala >= escala) return Decimal{cabe(sobe(valor, novaEscala - escala)), novaEscala};
    return Decimal{cabe(desce(valor, escala - novaEscala, regra)), novaEscala};
}

bool Decimal::operator==(const Decimal& o) const { return (*this <=> o) == 0; }

// Unequal scales are raised to the larger one in 128 bits, so the comparison is exact and cannot
// overflow: 1.5 and 1.50 both become 150.
std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
    if (escala == o.escala) return valor <=> o.valor;
    const int e = std::max(escala, o.escala);
    return sobe(valor, e - escala) <=> sobe(o.valor, e - o.escala);
}

double Decimal::paraDouble() const {
    // Both operands are exact doubles below 2^53 and 10^22, so the one
    // correctly rounded division is the nearest double; otherwise the text.
    constexpr int64_t limite = int64_t{1} << 53;
    if (valor > -limite && valor < limite && escala >= 0 && escala <= 22)
        return static_cast<double>(valor) / static_cast<double>(potencia10(escala));
    return std::strtod(texto().c_str(), nullptr);
}

// Zero returns 0 at scale 0 at once. Otherwise the shortest round-trip text is parsed and its own
// decimal count becomes the scale, capped at 18 with rounding beyond that: 1e-20 becomes 0 at
// scale 18, while 1e20 throws because it exceeds the 64-bit range.
Decimal Decimal::deDouble(double d) {
    if (!std::isfinite(d)) throw Erro("Valor numérico inválido (infinito ou indefinido).");
    if (d == 0) return Decimal{0, 0};
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d); // shortest text that reads back as d
    Numero n;
    if (!leNumeroTexto(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), n)) estouro();
    int e = n.expoente < 0 ? -n.expoente : 0;
    if (e > kEscalaMaxima) e = kEscalaMaxima;
    auto x = naEscala(n, e);
    if (!x) estouro();
    return *x;
}

// The rule applies to the shortest decimal and not to the double's binary expansion, so 2.675 at
// scale 2 gives 2.68.
Decimal Decimal::deDouble(double d, int escala, Arredondamento regra) {
    exigeEscala(escala);
    return deDouble(d).comEscala(escala, regra);
}

// The magnitude is taken as -(valor+1)+1 in unsigned arithmetic, so even INT64_MIN converts
// without signed overflow; the fraction is left-padded to escala digits. Examples: (-12305, 3)
// gives "-12.305"; (5, 2) gives "0.05".
std::string Decimal::texto() const {
    const int64_t p = potencia10(escala);
    uint64_t a = valor < 0 ? static_cast<uint64_t>(-(valor + 1)) + 1 : static_cast<uint64_t>(valor);
    std::string s = std::to_string(a / static_cast<uint64_t>(p));
    if (escala > 0) {
        std::string f = std::to_string(a % static_cast<uint64_t>(p));
        s += '.';
        s += std::string(static_cast<size_t>(escala) - f.size(), '0') + f;
    }
    return valor < 0 ? "-" + s : s;
}

// Integer digits are grouped in threes from the right and the point becomes a comma: "-1234567.50"
// becomes "-1.234.567,50".
std::string Decimal::formata() const {
    std::string t = texto();
    const bool neg = !t.empty() && t[0] == '-';
    if (neg) t.erase(0, 1);
    const size_t ponto = t.find('.');
    std::string inteira = t.substr(0, ponto);
    std::string r;
    for (size_t i = 0; i < inteira.size(); ++i) {
        if (i > 0 && (inteira.size() - i) % 3 == 0) r.push_back('.');
        r.push_back(inteira[i]);
    }
    if (ponto != std::string::npos) r += "," + t.substr(ponto + 1);
    return neg ? "-" + r : r;
}

// A scale outside 0..18 returns nullopt here, where comEscala would throw.
std::optional<Decimal> Decimal::deTexto(std::string_view s, int escala) {
    if (escala < 0 || escala > kEscalaMaxima) return std::nullopt;
    Numero n;
    if (!leNumeroTexto(s, n)) return std::nullopt;
    return naEscala(n, escala);
}

// The written decimals decide the scale: "1.50" keeps scale 2, "1e3" gets scale 0 (1000), and a
// text with more than 18 decimals is rounded to 18.
std::optional<Decimal> Decimal::deTexto(std::string_view s) {
    Numero n;
    if (!leNumeroTexto(s, n)) return std::nullopt;
    int e = n.expoente < 0 ? -n.expoente : 0;
    return naEscala(n, std::min(e, kEscalaMaxima));
}

// Doubles and decimals round half away from zero; text goes through strtoll, which stops at the
// first non-digit, so "12,5" gives 12 and "abc" gives 0; a date gives its day count, a time its
// 1/10000 s count, and a timestamp only its day count.
int64_t Valor::comoInteiro() const {
    struct V {
        int64_t operator()(std::monostate) const { return 0; }
        int64_t operator()(int64_t v) const { return v; }
        int64_t operator()(double v) const { return static_cast<int64_t>(std::llround(v)); }
        int64_t operator()(const Decimal& v) const { return v.comEscala(0, Arredondamento::MeioAfastado).valor; }
        int64_t operator()(const std::string& v) const { return std::strtoll(v.c_str(), nullptr, 10); }
        int64_t operator()(Data v) const { return v.dias; }
        int64_t operator()(Hora v) const { return v.fracoes; }
        int64_t operator()(DataHora v) const { return v.data.dias; }
    };
    return std::visit(V{}, v_);
}

// Commas in text become full stops first, so "12,5" gives 12.5; a timestamp gives days plus the
// fraction of a day at 864,000,000 ticks per day, so noon adds 0.5.
double Valor::comoDouble() const {
    struct V {
        double operator()(std::monostate) const { return 0; }
        double operator()(int64_t v) const { return static_cast<double>(v); }
        double operator()(double v) const { return v; }
        double operator()(const Decimal& v) const { return v.paraDouble(); }
        double operator()(const std::string& v) const {
            std::string t(v);
            for (char& c : t) if (c == ',') c = '.';
            return std::strtod(t.c_str(), nullptr);
        }
        double operator()(Data v) const { return v.dias; }
        double operator()(Hora v) const { return v.fracoes; }
        double operator()(DataHora v) const { return v.data.dias + v.hora.fracoes / 864000000.0; }
    };
    return std::visit(V{}, v_);
}

// Text that is no number, and every date or time kind, give Decimal{}, i.e. 0 at scale 0; a
// non-finite double throws through deDouble.
Decimal Valor::comoDecimal() const {
    if (auto p = std::get_if<Decimal>(&v_)) return *p;
    if (auto p = std::get_if<int64_t>(&v_)) return Decimal{*p, 0};
    if (auto p = std::get_if<double>(&v_)) return Decimal::deDouble(*p);
    if (auto p = std::get_if<std::string>(&v_)) return Decimal::deTexto(*p).value_or(Decimal{});
    return Decimal{};
}

namespace {
std::string textoData(Data d) {
    int a, m, di;
    d.paraAMD(a, m, di);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", di, m, a);
    return buf;
}
std::string textoHora(Hora h) {
    int hh, mm, ss, ms;
    h.paraHMS(hh, mm, ss, ms);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hh, mm, ss);
    return buf;
}
// 15 significant digits print 0.1 as "0.1"; 17 are used only when that text does not read back as
// the same double, as for 0.1 + 0.2.
std::string textoDouble(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    if (std::strtod(buf, nullptr) != d) std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}
} // namespace

// A timestamp at exactly midnight prints as the date alone, and times print without milliseconds.
std::string Valor::comoTexto() const {
    struct V {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return textoDouble(v); }
        std::string operator()(const Decimal& v) const { return v.texto(); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(Data v) const { return textoData(v); }
        std::string operator()(Hora v) const { return textoHora(v); }
        std::string operator()(DataHora v) const {
            if (v.hora.fracoes == 0) return textoData(v.data);
            return textoData(v.data) + " " + textoHora(v.hora);
        }
    };
    return std::visit(V{}, v_);
}

// Every other kind, null included, gives day 0, i.e. 1858-11-17.
Data Valor::comoData() const {
    if (auto p = std::get_if<Data>(&v_)) return *p;
    if (auto p = std::get_if<DataHora>(&v_)) return p->data;
    return Data{0};
}

// A date becomes a timestamp at midnight; every other kind gives the default timestamp.
DataHora Valor::comoDataHora() const {
    if (auto p = std::get_if<DataHora>(&v_)) return *p;
    if (auto p = std::get_if<Data>(&v_)) return DataHora{*p, Hora{}};
    return DataHora{};
}

namespace {
// The cases follow the order of Variante: 1 int64_t, 2 double, 3 Decimal, 4 string, 5 Data, 6
// Hora, 7 DataHora; dates and timestamps share a class so they can be compared with each other.
int classe(const Valor::Variante& v) {
    switch (v.index()) {
    case 0: return 0;                  // null
    case 1: case 2: case 3: return 1;  // numbers
    case 4: return 2;                  // text
    case 5: case 7: return 3;          // dates and timestamps
    case 6: return 4;                  // time
    }
    return 5;
}
} // namespace

// Values of different classes are ordered by class number alone, so every number sorts before
// every text, whatever its content.
int Valor::compara(const Valor& a, const Valor& b) {
    int ca = classe(a.v_), cb = classe(b.v_);
    if (ca != cb) return ca < cb ? -1 : 1;
    switch (ca) {
    case 0: return 0;
    case 1: {
        if (a.ehInteiro() && b.ehInteiro()) {
            auto x = std::get<int64_t>(a.v_), y = std::get<int64_t>(b.v_);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        // Mixes of integers and decimals compare exactly through Decimal; once either side is a
        // double, both are compared as doubles.
        if (!a.ehDouble() && !b.ehDouble()) { // integers and decimals: exact
            auto r = a.comoDecimal() <=> b.comoDecimal();
            return r < 0 ? -1 : (r > 0 ? 1 : 0);
        }
        double x = a.comoDouble(), y = b.comoDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
        int r = std::get<std::string>(a.v_).compare(std::get<std::string>(b.v_));
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case 3: {
        // A plain date is compared as a timestamp at midnight, so a Data and a DataHora at 00:00
        // of the same day are equal.
        DataHora x = a.comoDataHora(), y = b.comoDataHora();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 4: {
        auto x = std::get<Hora>(a.v_), y = std::get<Hora>(b.v_);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
    return 0;
}

// Built on compara, so Valor(1), Valor(1.0) and a Decimal 1.00 are all equal, and null equals only
// null.
bool Valor::operator==(const Valor& o) const { return compara(*this, o) == 0; }

} // namespace kimb
