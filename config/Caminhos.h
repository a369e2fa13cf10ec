#pragma once
// Where things are: the program folder, the per-user copy of the settings
// file, the path codes of the suite ("B", "D", "TB", ...) and the passage from
// a workstation path to a file name this machine can open.
//
// Paths built from the settings file keep the workstation's form ("\" as the
// separator, drive letters) exactly as the suite writes them; they become
// native only at the moment a file or folder is touched (caminhoNativo).
#include <string>

namespace kimb {

// Value of the environment variable, or empty text when it is not set.
std::string GetEnvVarValue(const std::string& VarName);

// Folder of the running program (from /proc/self/exe), ending in "/".
// QUORVEL_PASTA_PROGRAMA in the environment, or definePastaPrograma, replace it.
std::string pastaPrograma();
// Replaces the program folder (tests); an empty text goes back to the real one.
void definePastaPrograma(const std::string& pasta);

// The user's own settings folder (ending in a separator, workstation form):
// APPDATA\Brelmont\KIMB_8\, or without APPDATA $XDG_CONFIG_HOME/Brelmont/KIMB_8/
// (or ~/.config/Brelmont/KIMB_8/). Empty when none of these is set. It may not
// exist yet.
std::string pastaUsuario();

// Folder (ending in a separator) in which the settings file `arqIni` is to be
// opened: the program folder, or, when the program folder's Kimb.ini says
// TERMINAL_SERVICES=S, the user's folder APPDATA\Brelmont\KIMB_8\ (the file
// is copied there the first time). Never fails: any problem gives the
// program folder. Without APPDATA the user's folder is
// $XDG_CONFIG_HOME/Brelmont/KIMB_8/ (or ~/.config/Brelmont/KIMB_8/).
std::string camIniUsuario(const std::string& arqIni, bool substituir = false);

// Path for the path code `Tipo` (any case), read afresh from the settings file
// found through camIniUsuario("KIMB.INI"). Throws kimb::Erro when a working
// folder it must create cannot be created, or when a code that names an
// earlier year meets a year that is not a number.
std::string CaminhoDB(const std::string& Tipo);

// Root of a suite folder: the text cut right after the first "KIMB_8" (any
// case), written in capitals; the text itself when it holds no "KIMB_8".
std::string raizKimb8(const std::string& pasta);

// A workstation path as a native path of this machine:
//  - every "\" becomes "/";
//  - a drive letter "C:" is replaced by the drive's root: the one given to
//    defineRaizUnidade, else the variable QUORVEL_UNIDADE_C, else
//    QUORVEL_UNIDADES, else "/" ("C:\KIMB_8\ARQ2015\" -> "/KIMB_8/ARQ2015/");
//  - a network name "\\srv\pasta\x" becomes "/srv/pasta/x" (the share
//    is expected mounted under the server's name);
//  - each part that does not exist as written is looked up in its folder
//    without regard to case (the suite spells "Kimb.ini", "KIMB.INI" and
//    "kimb.ini" for the same file).
// A native path ("/home/...") passes through unchanged apart from the case
// look-up.
std::string caminhoNativo(const std::string& caminho);
// Root for a drive letter; an empty root removes the choice.
void defineRaizUnidade(char letra, const std::string& raiz);

// Database location for the client library: "host:path" and
// "host/port:path" (server mode) stay as they are, because the path is the
// server's; a path of this machine goes through caminhoNativo.
std::string caminhoConexao(const std::string& local);

// True when the file or folder exists (found as caminhoNativo finds it).
bool existeCaminho(const std::string& caminho);

} // namespace kimb
