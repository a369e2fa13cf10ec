#pragma once
// What the incorporation window needs before a file is matched: the texts of
// the path list, the name check of a picked file, the remembered path
// ("vivirar.ini" in the program folder, read when present and written only
// when it already exists) and the period made of whole months.
//
// The loading itself, the entity list and the target entity are routines of
// the engine (Incorporacao::CARREGA_ENTIDADE, ENTIDADE, carregaArquivo).
#include "data/Valor.h"

#include <string>
#include <vector>

namespace kimb::incorp {

// The settings file that remembers the last file loaded, its section and key.
inline constexpr const char* kArquivoIniIncorporacao = "vivirar.ini";
inline constexpr const char* kSecaoIniIncorporacao = "QUORVELA";
inline constexpr const char* kChaveIniIncorporacao = "CAMINHO";

// The first item of the path list: opens the file dialog.
inline constexpr const char* kOutroDiretorio = "Outro Diretório...";
// The word a picked file's path must hold.
inline constexpr const char* kNomeIncorporacao = "INCORP_DETALHADA";

// Whether a picked file may be an exchange file: its full path, in upper
// case, holds "INCORP_DETALHADA" (the folder's name counts as well).
bool arquivoIncorporacaoValido(const std::string& caminho);
// The warning shown (caption "ATENÇÃO") when it does not.
std::string mensagemArquivoInvalido();

// The path remembered in vivirar.ini ([QUORVELA] CAMINHO), in upper case;
// empty when the file does not exist or holds no path.
std::string caminhoLembrado();
// Remembers `caminho` when vivirar.ini exists; never creates the file.
// Throws kimb::Erro when the file exists but cannot be written.
void lembraCaminho(const std::string& caminho);

// The month items of the period lists: "01-Janeiro" to "12-Dezembro".
const std::vector<std::string>& mesesDoPeriodo();
// First and last day of month `mes` (1 to 12) of `ano`.
Data inicioDoMes(int mes, int ano);
Data fimDoMes(int mes, int ano);

// The folder of a path and whether it can be read (listed and entered).
std::string pastaDoArquivo(const std::string& caminhoNativo);
bool pastaLegivel(const std::string& pasta);

} // namespace kimb::incorp
