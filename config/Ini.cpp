/*
 * Reads a settings file whole into memory as UTF-8 lines and remembers whether it was WIN1252 and
 * whether it used CRLF, so that salva writes it back in the same form. le, temChave and escreve
 * all find their line through localiza, which walks the lines with cabecalho and parChave. escreve
 * only changes the lines in memory; nothing reaches the disk until salva is called.
 */
#include "config/Ini.h"

#include "common/Erro.h"
#include "common/Texto.h"
#include "config/Caminhos.h"

#include <fstream>
#include <sstream>

namespace kimb {
namespace {

// An empty text counts as ASCII.
bool soAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Spaces and tabs are dropped at both ends, a carriage return only at the end.
std::string_view semBrancos(std::string_view s) {
    size_t i = 0, f = s.size();
    while (i < f && (s[i] == ' ' || s[i] == '\t')) ++i;
    while (f > i && (s[f - 1] == ' ' || s[f - 1] == '\t' || s[f - 1] == '\r')) --f;
    return s.substr(i, f - i);
}

// "[nome]" -> nome; false when the line is not a section header.
bool cabecalho(std::string_view linha, std::string_view& nome) {
    linha = semBrancos(linha);
    // A lone "[" is no header; "[]" gives an empty name, and text after the first "]" is ignored.
    if (linha.size() < 2 || linha.front() != '[') return false;
    size_t f = linha.find(']');
    if (f == std::string_view::npos) return false;
    nome = semBrancos(linha.substr(1, f - 1));
    return true;
}

// "chave = valor" -> chave, valor; false for blanks, comments and lines without "=".
bool parChave(std::string_view linha, std::string_view& chave, std::string_view& valor) {
    std::string_view t = semBrancos(linha);
    // A line starting with "[" is never a pair, even when cabecalho rejected it (a "[abc" without
    // "]" is simply skipped).
    if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return false;
    size_t ig = t.find('=');
    if (ig == std::string_view::npos) return false;
    chave = semBrancos(t.substr(0, ig));
    valor = semBrancos(t.substr(ig + 1));
    // Only a matching pair is removed: "\"x\"" gives x, while "\"x'" and a single "\"" stay as
    // they are.
    if (valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\'') && valor.back() == valor.front())
        valor = valor.substr(1, valor.size() - 2);
    // "=valor" has an empty key and is rejected.
    return !chave.empty();
}

} // namespace

ArquivoIni::ArquivoIni(const std::string& caminho) : caminho_(caminho) {
    std::ifstream f(caminhoNativo(caminho), std::ios::binary);
    // A missing or unreadable file leaves existe_ false and no lines, so every read gives the
    // default and win1252_ and crlf_ keep their default of true.
    if (!f) return;
    std::ostringstream os;
    os << f.rdbuf();
    std::string bruto = os.str();
    existe_ = true;
    // The UTF-8 mark is dropped and is not written back by salva.
    if (bruto.size() >= 3 && bruto.compare(0, 3, "\xEF\xBB\xBF") == 0) bruto.erase(0, 3);
    // UTF-8 is kept only for valid UTF-8 that holds at least one non-ASCII byte; a pure ASCII file
    // counts as WIN1252, which writes back the same bytes.
    win1252_ = !(utf8Valido(bruto) && !soAscii(bruto));
    // A file with no line feed at all (one line, or empty) is taken as CRLF.
    crlf_ = bruto.find("\r\n") != std::string::npos || bruto.find('\n') == std::string::npos;
    std::string texto = win1252_ ? win1252ParaUtf8(bruto) : bruto;
    size_t i = 0;
    // A final line feed adds no empty line: "a\nb\n" gives two lines, "a\n\n" gives "a" and "", an
    // empty text none.
    while (i < texto.size()) {
        size_t f2 = texto.find('\n', i);
        if (f2 == std::string::npos) f2 = texto.size();
        std::string linha = texto.substr(i, f2 - i);
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        linhas_.push_back(std::move(linha));
        i = f2 + 1;
    }
}

// Only the first header of the section sets `fim`, but keys are looked for in every header of that
// name, the first match winning; comment lines count as non-blank and move `fim` past them.
long ArquivoIni::localiza(std::string_view secao, std::string_view chave, long* fimSecao) const {
    long achada = -1, fim = -1;
    bool dentro = false, primeira = false;
    for (size_t i = 0; i < linhas_.size(); ++i) {
        std::string_view nome, k, v;
        if (cabecalho(linhas_[i], nome)) {
            dentro = iguaisSemCaixa(nome, secao);
            primeira = dentro && fim < 0;
            // Starting right after the header, so a key added to an empty section goes just below
            // it.
            if (primeira) fim = static_cast<long>(i) + 1;
            continue;
        }
        if (!dentro) continue;
        if (primeira && !semBrancos(linhas_[i]).empty()) fim = static_cast<long>(i) + 1;
        if (achada < 0 && parChave(linhas_[i], k, v) && iguaisSemCaixa(k, chave)) achada = static_cast<long>(i);
    }
    if (fimSecao) *fimSecao = fim;
    return achada;
}

bool ArquivoIni::temChave(std::string_view secao, std::string_view chave) const {
    return localiza(secao, chave, nullptr) >= 0;
}

std::string ArquivoIni::le(std::string_view secao, std::string_view chave, std::string_view padrao) const {
    long i = localiza(secao, chave, nullptr);
    if (i < 0) return std::string(padrao);
    std::string_view k, v;
    // This parse cannot fail: localiza already matched this line as a pair.
    parChave(linhas_[static_cast<size_t>(i)], k, v);
    return std::string(v);
}

void ArquivoIni::escreve(std::string_view secao, std::string_view chave, std::string_view valor) {
    // The value is written bare, so blanks at its ends or enclosing quotes will not survive the
    // next read.
    std::string linha = std::string(chave) + "=" + std::string(valor);
    long fim = -1;
    long i = localiza(secao, chave, &fim);
    if (i >= 0) {
        linhas_[static_cast<size_t>(i)] = linha;
    } else if (fim >= 0) {
        linhas_.insert(linhas_.begin() + fim, linha);
    } else {
        // A blank line separates the new section, unless the file is empty or already ends in a
        // blank line.
        if (!linhas_.empty() && !semBrancos(linhas_.back()).empty()) linhas_.emplace_back();
        linhas_.push_back("[" + std::string(secao) + "]");
        linhas_.push_back(linha);
    }
}

void ArquivoIni::salva() const {
    std::string texto;
    for (const auto& l : linhas_) {
        texto += l;
        // Every line, the last one included, gets a line end.
        texto += crlf_ ? "\r\n" : "\n";
    }
    if (win1252_) texto = utf8ParaWin1252(texto);
    // The whole file is rewritten from the lines in memory.
    std::ofstream f(caminhoNativo(caminho_), std::ios::binary | std::ios::trunc);
    if (!f || !f.write(texto.data(), static_cast<std::streamsize>(texto.size())) || !f.flush())
        throw Erro("Não foi possível gravar o arquivo " + caminho_);
}

std::string leIni(const std::string& arquivo, std::string_view secao, std::string_view chave,
                  std::string_view padrao) {
    // Each call opens and parses the file anew.
    return ArquivoIni(arquivo).le(secao, chave, padrao);
}

} // namespace kimb
