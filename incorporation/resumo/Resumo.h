#pragma once
// The run's summary: per phase of a step, how many rows of the file were read,
// incorporated and rejected and the value they carried, as lines of text
// (UTF-8) that the summary window shows and prints.
#include "data/Valor.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kimb::incorp {

// Width of a title line.
inline constexpr int kLarguraTitulo = 120;

class Resumo {
public:
    // Appends one summary row: the title line, " Registros:       " n,
    // " Incorporados: " n, " Rejeitados:     " n, the total label with VALOR,
    // the total label with VALOR1 when VALOR1 is above 0, and " ".
    void gravaAnalise(std::string_view MODULO, int64_t qtdReg, int64_t qtdInc, int64_t qtdRej, const Decimal& VALOR,
                      const Decimal& VALOR1);

    // The end of a run that a step stopped: a title line, the step that
    // failed (undone), the error, and the steps done (their labels).
    void gravaInterrupcao(std::string_view rotulo, std::string_view nome, std::string_view erro,
                          const std::vector<std::string>& concluidos, size_t total);

    // "****  WORD  ****": (120 - characters of WORD) / 2 rounded half to even,
    // plus one asterisk each side; just "  WORD  " for titles over 120 characters.
    static std::string preencheTitulo(std::string_view WORD);
    // Total label for a title, by its first five characters. The diary's label
    // reads " Total Débito: " the first time in a row and " Total Crédito: " after.
    std::string retornaModulo(std::string_view WORD);

    const std::vector<std::string>& linhas() const { return linhas_; }
    std::string texto() const; // lines joined by "\n"
    bool vazio() const { return linhas_.empty(); }
    void limpa() { linhas_.clear(); passou_ = 0; }
    // Appends the rows of another summary (a step's, once the step is committed).
    void acrescenta(const Resumo& outro);
    void acrescentaLinha(std::string linha) { linhas_.push_back(std::move(linha)); }

private:
    std::vector<std::string> linhas_;
    int passou_ = 0;
};

// An amount as the summary shows it: taken to four decimals, then written with
// two, thousands separated by "." and decimals by "," ("1.234.567,89",
// "-0,50"); halves away from zero.
std::string formataValorResumo(const Decimal& v);

} // namespace kimb::incorp
