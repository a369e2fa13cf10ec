/*
 * Turns the engine's status and progress calls into readable progress texts. `status` keeps the
 * step name without its frame. Bar 0 records the step counter. Bar 1 tracks rows done since the
 * start time, and when that bar comes to rest it builds a summary that `encerrada` hands out once.
 * `linha` and `linhas` only read this state, at the time the caller passes in.
 */
#include "Andamento.h"

#include <cmath>
#include <cstdio>

namespace kimb {

namespace {

const char* const kSeparador = " \xC2\xB7 "; // " · "

std::string semMoldura(const std::string& t) {
    static const std::string abre = "Copiando dados... (";
    // The frame is stripped only when both the prefix and the closing ")" are present. "Copiando
    // dados... (Empenhos)" gives "Empenhos", and text that does not match comes back unchanged.
    if (t.rfind(abre, 0) == 0 && t.size() > abre.size() && t.back() == ')')
        return t.substr(abre.size(), t.size() - abre.size() - 1);
    return t;
}

double segundos(Andamento::Relogio::duration d) { return std::chrono::duration<double>(d).count(); }

} // namespace

std::string milhares(long long n) {
    // Digits are built from the absolute value and the sign is added back at the end. A dot goes
    // before each position whose remaining count is a multiple of three: for "1234567" that is
    // before index 1 (6 left) and index 4 (3 left), giving "1.234.567".
    std::string d = std::to_string(n < 0 ? -n : n);
    std::string r;
    for (size_t i = 0; i < d.size(); ++i) {
        if (i > 0 && (d.size() - i) % 3 == 0) r += '.';
        r += d[i];
    }
    return n < 0 ? "-" + r : r;
}

std::string duracao(double s) {
    // The value is rounded to whole seconds and negatives become 0. For example, 65 gives "1:05"
    // and 3725 gives "1:02:05".
    long t = s < 0 ? 0 : static_cast<long>(std::lround(s));
    char b[32];
    if (t >= 3600)
        std::snprintf(b, sizeof b, "%ld:%02ld:%02ld", t / 3600, t / 60 % 60, t % 60);
    else
        std::snprintf(b, sizeof b, "%ld:%02ld", t / 60, t % 60);
    return b;
}

void Andamento::status(const std::string& texto, Relogio::time_point) {
    // "..." and empty texts keep the previous step name.
    if (texto == "..." || texto.empty()) return;
    etapa_ = semMoldura(texto);
}

void Andamento::progresso(long atual, long total, int barra, Relogio::time_point agora) {
    if (barra == 0) {
        // With no total, both counters become 0, so `linha` leaves out the "Etapa" piece.
        passo_ = total > 0 ? atual : 0;
        passos_ = total > 0 ? total : 0;
        return;
    }
    if (total <= 0) { // the step's bar at rest: its rows ended
        if (emCurso_ && feitas_ > 0) {
            const double s = segundos(agora - inicio_);
            encerrada_ = (etapa_.empty() ? std::string("Etapa") : etapa_) + ": " + milhares(feitas_) + " linhas em " +
                         duracao(s);
            // The rate is shown only above 0.05 s, so a near-zero duration does not produce a huge
            // figure.
            if (s > 0.05) encerrada_ += " (" + milhares(std::llround(feitas_ / s)) + " linhas/s)";
        }
        emCurso_ = false;
        feitas_ = total_ = 0;
        return;
    }
    // A count lower than the last one means the bar started over, so the clock restarts.
    if (!emCurso_ || atual < feitas_) {
        emCurso_ = true;
        inicio_ = agora;
    }
    feitas_ = atual;
    total_ = total;
}

std::string Andamento::linhas(Relogio::time_point agora) const {
    if (!emCurso_) return {};
    std::string r = milhares(feitas_) + " de " + milhares(total_) + " linhas";
    const double s = segundos(agora - inicio_);
    // The rate and the time left appear only after half a second with some rows done.
    if (feitas_ > 0 && s >= 0.5) {
        const double ritmo = feitas_ / s;
        r += kSeparador + milhares(std::llround(ritmo)) + " linhas/s";
        if (total_ > feitas_ && ritmo > 0) r += kSeparador + std::string("faltam ") + duracao((total_ - feitas_) / ritmo);
    }
    return r;
}

std::string Andamento::linha(Relogio::time_point agora) const {
    std::string r;
    auto junta = [&](const std::string& p) {
        if (p.empty()) return;
        if (!r.empty()) r += kSeparador;
        r += p;
    };
    // `passo_` counts from zero, and the shown number is capped at `passos_`: step 43 of 43 still
    // reads "Etapa 43 de 43".
    if (passos_ > 0) junta("Etapa " + std::to_string(passo_ + 1 > passos_ ? passos_ : passo_ + 1) + " de " + std::to_string(passos_));
    junta(etapa_);
    junta(linhas(agora));
    return r;
}

std::string Andamento::encerrada() {
    std::string r;
    // The swap returns the summary once and leaves it empty for the next call.
    r.swap(encerrada_);
    return r;
}

} // namespace kimb
