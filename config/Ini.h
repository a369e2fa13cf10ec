#pragma once
// Sectioned key=value settings files (Kimb.ini and the module's own ones).
//
// Sections and keys are matched without regard to case. Blanks around keys
// and values are dropped and a value wholly enclosed in a pair of quotes loses
// them, as the classic Windows reader does. Lines starting with ";" or "#"
// are comments. When a key appears twice the first one counts. A missing file
// or key reads as the default.
//
// The file may be WIN1252 (as written by the suite) or UTF-8; values are
// returned in UTF-8 and written back in the file's own encoding.
#include <string>
#include <string_view>
#include <vector>

namespace kimb {

class ArquivoIni {
public:
    // `caminho` in workstation or native form (see caminhoNativo).
    explicit ArquivoIni(const std::string& caminho);

    bool existe() const { return existe_; }
    bool temChave(std::string_view secao, std::string_view chave) const;
    std::string le(std::string_view secao, std::string_view chave, std::string_view padrao = {}) const;
    // Sets a value in memory (replacing the key's line, or adding the key at
    // the end of its section, or a new section at the end of the file).
    void escreve(std::string_view secao, std::string_view chave, std::string_view valor);
    // Writes the file; throws kimb::Erro when it cannot be written.
    void salva() const;

private:
    // Index of the line holding the key (-1 if none); `fimSecao` gets the
    // line after the last non-blank line of the first matching section
    // (-1 when the section does not exist).
    long localiza(std::string_view secao, std::string_view chave, long* fimSecao) const;

    std::string caminho_;
    std::vector<std::string> linhas_; // UTF-8, without line ends
    bool existe_ = false;
    bool win1252_ = true;
    bool crlf_ = true;
};

// One value: ArquivoIni(arquivo).le(secao, chave, padrao).
std::string leIni(const std::string& arquivo, std::string_view secao, std::string_view chave,
                  std::string_view padrao = {});

} // namespace kimb
