/*
 * Builds a run's summary as text lines. gravaAnalise appends one block per phase, gravaInterrupcao
 * appends the block of a stopped run, and texto joins them. Titles are centred with asterisks,
 * counting UTF-8 characters rather than bytes. Each block's total label depends on its title.
 * passou_ is the state that gravaAnalise and retornaModulo share to alternate the diary's debit
 * and credit labels.
 */
#include "Resumo.h"

#include "common/Texto.h"
#include "incorporation/execucao/Valores.h"

#include <cmath>

namespace kimb::incorp {

namespace {

// Characters of a UTF-8 text (continuation bytes not counted).
int caracteres(std::string_view s) {
    // Bytes of the form 10xxxxxx continue a character, so counting the other bytes counts
    // characters. Example: "SITUAÇÃO" is 10 bytes and 8 characters.
    int n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}

// The first `n` characters of a UTF-8 text.
std::string_view primeiros(std::string_view s, int n) {
    size_t i = 0;
    int vistos = 0;
    while (i < s.size()) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Stops at the start byte of character n + 1, so a multibyte character is never cut.
            if (vistos == n) break;
            ++vistos;
        }
        ++i;
    }
    return s.substr(0, i);
}

} // namespace

std::string formataValorResumo(const Decimal& v) {
    // Four decimals first (the totals are kept so), then two for the text.
    const Decimal d = reescala(reescala(v, 4), 2);
    const bool negativo = d.valor < 0;
    // Negating in unsigned arithmetic keeps the most negative value from overflowing.
    uint64_t abs = negativo ? 0 - static_cast<uint64_t>(d.valor) : static_cast<uint64_t>(d.valor);
    const std::string inteiros = std::to_string(abs / 100);
    const unsigned centavos = static_cast<unsigned>(abs % 100);
    std::string r = negativo ? "-" : "";
    for (size_t i = 0; i < inteiros.size(); ++i) {
        // A '.' goes before each digit from which a multiple of three digits remain. Example:
        // 123456789 hundredths gives "1234567" and 89, written "1.234.567,89".
        if (i > 0 && (inteiros.size() - i) % 3 == 0) r.push_back('.');
        r.push_back(inteiros[i]);
    }
    r.push_back(',');
    r.push_back(static_cast<char>('0' + centavos / 10));
    r.push_back(static_cast<char>('0' + centavos % 10));
    return r;
}

std::string Resumo::preencheTitulo(std::string_view WORD) {
    const double meio = (kLarguraTitulo - caracteres(WORD)) / 2.0;
    // Example: "EMPENHO" has 7 characters, so (120 - 7) / 2 = 56.5 rounds to 56 and each side gets
    // 57 asterisks. n only turns negative from 122 characters on.
    const int n = static_cast<int>(std::nearbyint(meio)); // halves to the even neighbour
    const std::string palavra = "  " + std::string(WORD) + "  ";
    if (n < 0) return palavra;
    const std::string asteriscos(static_cast<size_t>(n) + 1, '*');
    return asteriscos + palavra + asteriscos;
}

std::string Resumo::retornaModulo(std::string_view WORD) {
    // Only the first five characters, trimmed, choose the label, so any title starting with those
    // letters gets it; TRANS also needs the whole title to match.
    const std::string inicio = aparar(primeiros(WORD, 5));
    if (inicio == "EMPEN") return " Total Empenhado: ";
    if (inicio == "RECEI") return " Total Arrecadado: ";
    if (inicio == "RESER") return " Total Reservado: ";
    if (inicio == "PREST") return " Total Prestado Conta: ";
    if (inicio == "LIQUI") return " Total Liquidado: ";
    if (inicio == "PAGAM") return " Total Pago: ";
    if (inicio == "ORDEM") return " Total Ordem de Pagamento: ";
    if (inicio == "CHEQU") return " Total Cheque: ";
    if (inicio == "DESCO") return " Total de Desconto: ";
    // The first call after gravaAnalise resets passou_ gives Débito and later calls give Crédito,
    // so within one block VALOR is labelled debit and VALOR1 credit.
    if (inicio == "DIARI") return passou_++ == 0 ? " Total Débito: " : " Total Crédito: ";
    if (inicio == "TRANS" && aparar(WORD) == "TRANSFERÊNCIA ENTRE CONTAS") return " Total Transferido entre Contas: ";
    return " Total: ";
}

void Resumo::gravaAnalise(std::string_view MODULO, int64_t qtdReg, int64_t qtdInc, int64_t qtdRej, const Decimal& VALOR,
                          const Decimal& VALOR1) {
    // Reset so each block's first total is labelled as the first again.
    passou_ = 0;
    linhas_.push_back(preencheTitulo(MODULO));
    linhas_.push_back(" Registros:       " + std::to_string(qtdReg));
    linhas_.push_back(" Incorporados: " + std::to_string(qtdInc));
    linhas_.push_back(" Rejeitados:     " + std::to_string(qtdRej));
    linhas_.push_back(retornaModulo(MODULO) + formataValorResumo(VALOR));
    if (VALOR1.valor > 0) linhas_.push_back(retornaModulo(MODULO) + formataValorResumo(VALOR1));
    linhas_.push_back(" ");
}

void Resumo::gravaInterrupcao(std::string_view rotulo, std::string_view nome, std::string_view erro,
                              const std::vector<std::string>& concluidos, size_t total) {
    linhas_.push_back(preencheTitulo("INCORPORAÇÃO INTERROMPIDA"));
    linhas_.push_back(" Etapa com erro: " + std::string(rotulo) + " (" + std::string(nome) +
                      ") - desfeita, nada dela foi gravado");
    // The error text on one line.
    std::string e(erro);
    // Line breaks are flattened so the whole error stays on the single " Erro: " line.
    for (char& c : e)
        if (c == '\n' || c == '\r') c = ' ';
    linhas_.push_back(" Erro: " + e);
    linhas_.push_back(" Etapas concluídas: " + std::to_string(concluidos.size()) + " de " + std::to_string(total));
    for (const auto& c : concluidos) linhas_.push_back("    " + c);
    linhas_.push_back(" ");
}

std::string Resumo::texto() const {
    std::string r;
    for (size_t i = 0; i < linhas_.size(); ++i) {
        // Joined without a trailing newline.
        if (i) r.push_back('\n');
        r += linhas_[i];
    }
    return r;
}

void Resumo::acrescenta(const Resumo& outro) {
    linhas_.insert(linhas_.end(), outro.linhas_.begin(), outro.linhas_.end());
}

} // namespace kimb::incorp
