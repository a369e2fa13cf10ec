/*
 * Collects small helpers: rounding decided on the value's decimal text, month lengths, parsing,
 * formatting and comparing DD/MM/YYYY dates, and string clean-ups. POE_TRAVA_ENTIDADE ties the
 * date routines to the database through BaseTravas. It reads both lock dates, parses the new one,
 * and writes each column only where the new date is equal or later.
 */
#include "common/funcoes.h"

#include "common/Erro.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace kimb {

double arredonda(double valor, int decimal) {
    if (!std::isfinite(valor) || valor == 0.0) return valor;
    // 18 significant digits of the value: d.ddddddddddddddddde±x
    char buf[64];
    // Precision 17 after the point gives 18 significant digits. For example, 0.125 becomes
    // "1.25000000000000000e-01", so digitos is "125000000000000000" and expoente is -1.
    auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::scientific, 17);
    std::string txt(buf, r.ptr);
    const bool negativo = txt.front() == '-';
    if (negativo) txt.erase(0, 1);
    size_t e = txt.find('e');
    std::string digitos = txt.substr(0, 1) + txt.substr(2, e - 2);
    int expoente = std::stoi(txt.substr(e + 1));
    // digitos = 0.d1d2... x 10^(expoente+1); keep the digits up to `decimal` places
    long manter = static_cast<long>(expoente) + 1 + decimal;
    // All 18 digits already lie within the requested places, so nothing is dropped.
    if (manter >= static_cast<long>(digitos.size())) return valor;
    // The whole value lies below the first kept place (0.004 with one place gives -3+1+1 = -1), so
    // it rounds to a zero that keeps the sign.
    if (manter < 0) return negativo ? -0.0 : 0.0;
    std::string mantidos = digitos.substr(0, static_cast<size_t>(manter));
    if (digitos[static_cast<size_t>(manter)] >= '5') {
        // add one to the last kept digit, carrying to the left
        long i = manter - 1;
        for (; i >= 0; --i) {
            char& c = mantidos[static_cast<size_t>(i)];
            if (c == '9') {
                c = '0';
            } else {
                ++c;
                break;
            }
        }
        // The carry passed the first digit. For 9.99 with one place, "99" becomes "00" and then
        // "100", read back as 100e-1 = 10. With manter 0 and a first digit of 5 or more (0.06 with
        // one place), the loop does nothing and this yields "1", which is 0.1.
        if (i < 0) mantidos.insert(mantidos.begin(), '1');
    }
    // Reached only when manter is 0 and the first dropped digit is below 5, such as 0.04 with one
    // place.
    if (mantidos.empty()) return negativo ? -0.0 : 0.0;
    std::string volta = (negativo ? "-" : "") + mantidos + "e" + std::to_string(-decimal);
    double resultado = 0;
    std::from_chars(volta.data(), volta.data() + volta.size(), resultado);
    return resultado;
}

namespace {
bool bissexto(int a) { return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0; }
int diasDoMes(int m, int a) {
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `m` must be 1..12. Leap years follow the Gregorian rule, so February 1900 has 28 days and
    // February 2000 has 29.
    return m == 2 && bissexto(a) ? 29 : dias[m - 1];
}
} // namespace

uint16_t retorna_ultimo_dia_mes(uint16_t wmes, uint16_t wano) {
    // the day before the first day of the next month
    int mesSeguinte = wmes >= 12 ? 1 : wmes + 1;
    int anoSeguinte = wmes >= 12 ? wano + 1 : wano;
    if (anoSeguinte < 1 || anoSeguinte > 9999 || (mesSeguinte == 1 && anoSeguinte - 1 < 1))
        throw Erro("Data inválida: mês " + std::to_string(wmes) + " de " + std::to_string(wano));
    int mes = mesSeguinte == 1 ? 12 : mesSeguinte - 1;
    int ano = mesSeguinte == 1 ? anoSeguinte - 1 : anoSeguinte;
    return static_cast<uint16_t>(diasDoMes(mes, ano));
}

std::string peganumero(const std::string& X) {
    std::string r;
    r.reserve(X.size());
    for (char c : X)
        if (c != '/' && c != '.' && c != '-') r.push_back(c);
    return r;
}

std::string TROCAVIRGULA_PONTO(const std::string& x) {
    std::string r = x;
    for (char& c : r)
        if (c == ',') c = '.';
    return r;
}

void fechar_todas_tabelas() {}

DataDMA dataDeTexto(const std::string& texto) {
    auto invalida = [&]() { return Erro("'" + texto + "' não é uma data válida"); };
    int partes[3] = {0, 0, 0};
    size_t tam[3] = {0, 0, 0};
    int k = 0;
    for (char c : texto) {
        if (c == '/') {
            if (++k > 2) throw invalida();
        } else if (c >= '0' && c <= '9') {
            // Capping each part at four digits keeps `partes` far from int overflow before the
            // length checks below.
            if (++tam[k] > 4) throw invalida();
            partes[k] = partes[k] * 10 + (c - '0');
        } else {
            throw invalida();
        }
    }
    // Requires exactly two slashes, a one- or two-digit day and month, and a four-digit year, so
    // "5/3/2024" passes while "05/03/24" and "" throw.
    if (k != 2 || tam[0] == 0 || tam[0] > 2 || tam[1] == 0 || tam[1] > 2 || tam[2] != 4) throw invalida();
    DataDMA d{partes[0], partes[1], partes[2]};
    // Checks the day against the real month length, so "31/02/2024" throws because February 2024
    // has 29 days.
    if (d.ano < 1 || d.mes < 1 || d.mes > 12 || d.dia < 1 || d.dia > diasDoMes(d.mes, d.ano)) throw invalida();
    return d;
}

std::string textoDeData(const DataDMA& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.dia, d.mes, d.ano);
    return buf;
}

int comparaDatas(const DataDMA& a, const DataDMA& b) {
    // Packs the date as YYYYMMDD, which orders correctly while day and month stay below 100:
    // 31/12/2023 gives 20231231, less than 20240101.
    long x = a.ano * 10000L + a.mes * 100L + a.dia;
    long y = b.ano * 10000L + b.mes * 100L + b.dia;
    return x < y ? -1 : x > y ? 1 : 0;
}

void POE_TRAVA_ENTIDADE(BaseTravas& base, const std::string& DT) {
    std::optional<DataDMA> t, td;
    // Both dates are read before `DT` is examined, so the read also happens when `DT` is empty.
    base.leTravas(t, td);
    const DataDMA trava = t.value_or(DataDMA{}); // NULL counts as 30/12/1899
    const DataDMA travaDiario = td.value_or(DataDMA{});
    if (DT.empty()) return;
    const DataDMA nova = dataDeTexto(DT);
    // TRAVA is written before TRAVADIARIO, so if the second write throws, the first has already
    // been made.
    if (comparaDatas(nova, trava) >= 0) base.gravaTrava("TRAVA", nova);
    if (comparaDatas(nova, travaDiario) >= 0) base.gravaTrava("TRAVADIARIO", nova);
}

} // namespace kimb
