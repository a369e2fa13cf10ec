#include "Valores.h"

#include "common/Erro.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace kimb::incorp {

namespace {

int64_t potencia10(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Shortest decimal text that reads back as the same double ("%.*g" with the
// fewest digits that do). The search starts at the digit count of the
// shortest form that reads back (std::to_chars): fewer digits never do, so
// the text is the same as when counting up from one, without the attempts
// that cannot succeed (a money value has about seven digits).
std::string textoCurto(double d) {
    char buf[64];
    int inicio = 1;
    if (std::isfinite(d)) {
        char t[64];
        const auto r = std::to_chars(t, t + sizeof t, d, std::chars_format::scientific);
        if (r.ec == std::errc()) {
            int digitos = 0;
            for (const char* p = t; p < r.ptr && *p != 'e'; ++p) digitos += *p >= '0' && *p <= '9';
            inicio = std::clamp(digitos, 1, 17);
        }
    }
    for (int prec = inicio; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, d);
        if (std::strtod(buf, nullptr) == d) break;
    }
    return buf;
}

Decimal deTextoLivre(std::string s) {
    for (char& ch : s)
        if (ch == ',') ch = '.';
    // Scientific notation from the shortest text of very large or small doubles.
    if (s.find_first_of("eE") != std::string::npos) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6f", std::strtod(s.c_str(), nullptr));
        s = buf;
    }
    size_t ponto = s.find('.');
    int escala = ponto == std::string::npos ? 0 : static_cast<int>(s.size() - ponto - 1);
    if (escala > 9) escala = 9;
    auto d = Decimal::deTexto(s, escala);
    return d ? *d : Decimal{0, 0};
}

} // namespace

Decimal reescala(const Decimal& v, int escala) {
    if (escala == v.escala) return v;
    if (escala > v.escala) {
        const int64_t f = potencia10(escala - v.escala);
        if (v.valor > INT64_MAX / f || v.valor < INT64_MIN / f) throw kimb::Erro("Valor fora do limite: " + v.texto());
        return Decimal{v.valor * f, escala};
    }
    const int64_t f = potencia10(v.escala - escala);
    int64_t q = v.valor / f, r = v.valor % f;
    if (2 * (r < 0 ? -r : r) >= f) q += v.valor < 0 ? -1 : 1;
    return Decimal{q, escala};
}

Decimal soma(const Decimal& a, const Decimal& b) {
    const int e = a.escala > b.escala ? a.escala : b.escala;
    const Decimal x = reescala(a, e), y = reescala(b, e);
    int64_t r;
    if (__builtin_add_overflow(x.valor, y.valor, &r)) throw kimb::Erro("Valor fora do limite na soma de " + a.texto() + " e " + b.texto());
    return Decimal{r, e};
}

Decimal subtrai(const Decimal& a, const Decimal& b) { return soma(a, Decimal{-b.valor, b.escala}); }

Decimal dinheiro(const Valor& v) {
    if (v.nulo()) return Decimal{0, 0};
    if (v.ehInteiro()) return Decimal{v.comoInteiro(), 0};
    if (v.ehDecimal()) return std::get<Decimal>(v.variante());
    if (v.ehDouble()) return deTextoLivre(textoCurto(v.comoDouble()));
    if (v.ehTexto()) return deTextoLivre(v.texto());
    return Decimal{0, 0};
}

void acumula(Decimal& total, const Valor& v) { total = soma(reescala(total, 4), reescala(dinheiro(v), 4)); }

int sinal(const Valor& v) {
    const Decimal d = dinheiro(v);
    return d.valor > 0 ? 1 : d.valor < 0 ? -1 : 0;
}

} // namespace kimb::incorp
