#include "Valor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kimb {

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

Data Data::deAMD(int ano, int mes, int dia) {
    return Data{static_cast<int32_t>(diasDesdeEpoca(ano, static_cast<unsigned>(mes), static_cast<unsigned>(dia)) + kMjdDe1970)};
}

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

bool Data::valida(int ano, int mes, int dia) {
    if (ano < 1 || ano > 9999 || mes < 1 || mes > 12 || dia < 1) return false;
    static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int max = dm[mes - 1];
    if (mes == 2 && ((ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0)) max = 29;
    return dia <= max;
}

Hora Hora::deHMS(int h, int m, int s, int milis) {
    return Hora{static_cast<uint32_t>(((h * 60 + m) * 60 + s) * 10000 + milis * 10)};
}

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
int64_t potencia10(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}
} // namespace

double Decimal::paraDouble() const {
    return static_cast<double>(valor) / static_cast<double>(potencia10(escala));
}

Decimal Decimal::deDouble(double d, int escala) {
    double x = d * static_cast<double>(potencia10(escala));
    // Decimal text of the double avoids binary noise (2.675 -> 267.5 exactly).
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    if (auto p = deTexto(buf, escala)) return *p;
    return Decimal{static_cast<int64_t>(std::llround(x)), escala};
}

std::string Decimal::texto() const {
    int64_t p = potencia10(escala);
    uint64_t a = valor < 0 ? static_cast<uint64_t>(-(valor + 1)) + 1 : static_cast<uint64_t>(valor);
    std::string s = std::to_string(a / static_cast<uint64_t>(p));
    if (escala > 0) {
        std::string f = std::to_string(a % static_cast<uint64_t>(p));
        s += '.';
        s += std::string(static_cast<size_t>(escala) - f.size(), '0') + f;
    }
    return valor < 0 ? "-" + s : s;
}

std::optional<Decimal> Decimal::deTexto(std::string_view s, int escala) {
    // Accepts [-+]digits[.digits][e[-+]digits]; rounds half away from zero.
    size_t i = 0;
    bool neg = false;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    std::string dig;
    int pontoEm = -1;
    bool algum = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') { dig.push_back(c); algum = true; }
        else if ((c == '.' || c == ',') && pontoEm < 0) pontoEm = static_cast<int>(dig.size());
        else break;
    }
    if (!algum) return std::nullopt;
    int expo = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool en = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) en = s[i++] == '-';
        bool ed = false;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { expo = expo * 10 + (s[i++] - '0'); ed = true; if (expo > 400) return std::nullopt; }
        if (!ed) return std::nullopt;
        if (en) expo = -expo;
    }
    while (i < s.size() && s[i] == ' ') ++i;
    if (i != s.size()) return std::nullopt;
    int inteiros = (pontoEm < 0 ? static_cast<int>(dig.size()) : pontoEm) + expo;
    // digits: dig; decimal point after `inteiros` digits.
    int64_t v = 0;
    int total = inteiros + escala; // how many digits of dig belong to the result
    for (int k = 0; k < total; ++k) {
        int d = (k >= 0 && k < static_cast<int>(dig.size())) ? dig[static_cast<size_t>(k)] - '0' : 0;
        if (v > (INT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    if (total >= 0 && total < static_cast<int>(dig.size()) && dig[static_cast<size_t>(total)] >= '5') ++v;
    if (total < 0) v = 0;
    return Decimal{neg ? -v : v, escala};
}

bool Decimal::operator==(const Decimal& o) const { return (*this <=> o) == 0; }

std::partial_ordering Decimal::operator<=>(const Decimal& o) const {
    if (escala == o.escala) return valor <=> o.valor;
    return paraDouble() <=> o.paraDouble();
}

int64_t Valor::comoInteiro() const {
    struct V {
        int64_t operator()(std::monostate) const { return 0; }
        int64_t operator()(int64_t v) const { return v; }
        int64_t operator()(double v) const { return static_cast<int64_t>(std::llround(v)); }
        int64_t operator()(const Decimal& v) const { return static_cast<int64_t>(std::llround(v.paraDouble())); }
        int64_t operator()(const std::string& v) const { return std::strtoll(v.c_str(), nullptr, 10); }
        int64_t operator()(Data v) const { return v.dias; }
        int64_t operator()(Hora v) const { return v.fracoes; }
        int64_t operator()(DataHora v) const { return v.data.dias; }
    };
    return std::visit(V{}, v_);
}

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
std::string textoDouble(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    if (std::strtod(buf, nullptr) != d) std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}
} // namespace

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

Data Valor::comoData() const {
    if (auto p = std::get_if<Data>(&v_)) return *p;
    if (auto p = std::get_if<DataHora>(&v_)) return p->data;
    return Data{0};
}

DataHora Valor::comoDataHora() const {
    if (auto p = std::get_if<DataHora>(&v_)) return *p;
    if (auto p = std::get_if<Data>(&v_)) return DataHora{*p, Hora{}};
    return DataHora{};
}

namespace {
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
        if (a.ehDecimal() && b.ehDecimal()) {
            auto r = std::get<Decimal>(a.v_) <=> std::get<Decimal>(b.v_);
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

bool Valor::operator==(const Valor& o) const { return compara(*this, o) == 0; }

} // namespace kimb
