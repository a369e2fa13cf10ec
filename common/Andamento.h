#pragma once
// Progress as a person reads it: the step under way, its rows, rows per
// second and the time left, made from the status and progress calls an
// engine sends through Interacao (status, progresso(n, total, 0) for the
// steps, progresso(i, linhas, 1) for the current step's rows). The terminal
// shows it as one line rewritten in place; the windows beside their bars.
//
// The clock is handed in by the caller so that the texts can be tested.
#include <chrono>
#include <string>

namespace kimb {

class Andamento {
public:
    using Relogio = std::chrono::steady_clock;

    // The engine's calls, with the time they arrived.
    void status(const std::string& texto, Relogio::time_point agora = Relogio::now());
    void progresso(long atual, long total, int barra, Relogio::time_point agora = Relogio::now());

    // "Etapa 12 de 43 · Empenhos · 1.234 de 5.000 linhas · 2.345 linhas/s · faltam 0:02"
    // (pieces without data are left out; empty before anything arrived).
    std::string linha(Relogio::time_point agora = Relogio::now()) const;
    // The rows part alone ("1.234 de 5.000 linhas · 2.345 linhas/s · faltam 0:02"),
    // empty while the step's bar is at rest: the text beside a window's bars.
    std::string linhas(Relogio::time_point agora = Relogio::now()) const;

    // A step's rows that ended since the last call, as a plain line for an
    // output that is not a terminal ("Empenhos: 5.000 linhas em 2,1 s (2.380 linhas/s)");
    // empty when none ended.
    std::string encerrada();

    // The status without its "Copiando dados... (" frame.
    const std::string& etapa() const { return etapa_; }

private:
    std::string etapa_;
    long passo_ = 0, passos_ = 0;
    long feitas_ = 0, total_ = 0;
    Relogio::time_point inicio_{};
    bool emCurso_ = false;
    std::string encerrada_;
};

// 1234567 -> "1.234.567"
std::string milhares(long long n);
// Seconds as "0:05", "12:34", "1:02:03".
std::string duracao(double segundos);

} // namespace kimb
