#pragma once
// Translation of database error texts into messages for the person, and the
// settings file and path codes every part of the program relies on.
#include "common/Interacao.h"
#include "config/Caminhos.h"
#include "config/Ini.h"

#include <cstddef>
#include <functional>
#include <string>

namespace kimb {

// What the database says about its maintenance lock (CADCLI.BLOQBANCO,
// BLOQNOME, BLOQMSG), in UTF-8; NULL reads as empty text.
struct InfoBloqueio {
    std::string bloqbanco;
    std::string bloqnome;
    std::string bloqmsg;
};

// Asks the year's database about its lock, on a temporary connection of its
// own, and closes it. Any failure throws.
using ConsultaBloqueio = std::function<InfoBloqueio()>;

// The year's database as the settings file gives it: CaminhoDB("B") + "KIMB"
// + Ano + ".FDB", with Ano read from the file located by camIniUsuario.
std::string bancoDoAno();

// The lock lookup on the database of bancoDoAno(): connection with the
// program's user, password and role, "SELECT BLOQBANCO, BLOQNOME, BLOQMSG
// FROM CADCLI". The settings file's DLL names a Windows client library; here
// the Firebird client the program is linked with is always used.
InfoBloqueio consultaBloqueioBanco();

// Shows, through `io`, one message for every error kind found in `Msg` (the
// engine's text, UTF-8): deadlock, negative after annulment, foreign key,
// duplicate key, required value, missing column, locked database; or a
// generic message when none is recognised. A deadlock also asks the program
// to end. Never fails; returns true.
bool Tratar_Erro(Interacao& io, const std::string& Msg);
// The same, with the lock lookup given by the caller.
bool Tratar_Erro(Interacao& io, const std::string& Msg, const ConsultaBloqueio& consulta);

// Constraint name extract: a line feed, then `Msg` from byte position `I` up
// to and including the first double quote from there on (to the end of the
// text when there is none).
std::string RETORNA(const std::string& Msg, std::size_t I);

} // namespace kimb
