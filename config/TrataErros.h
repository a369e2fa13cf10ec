#pragma once
// Translation of database error texts into messages for the person, and the
// settings file and path codes every part of the program relies on. Nothing
// here opens a database: the lock lookup is handed in by the caller.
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

// Asks the open database about its maintenance lock (the data layer's
// consultaBloqueio over the connection in use). Any failure throws.
using ConsultaBloqueio = std::function<InfoBloqueio()>;

// Shows, through `io`, one message for every error kind found in `Msg` (the
// engine's text, UTF-8): deadlock, negative after annulment, foreign key,
// duplicate key, required value, missing column, locked database; or a
// generic message when none is recognised. A deadlock also asks the program
// to end. For a locked database `consulta` asks the database who locked it;
// when it fails (or is empty) the text counts as not handled. Never fails;
// returns true.
bool Tratar_Erro(Interacao& io, const std::string& Msg, const ConsultaBloqueio& consulta);

// Constraint name extract: a line feed, then `Msg` from byte position `I` up
// to and including the first double quote from there on (to the end of the
// text when there is none).
std::string RETORNA(const std::string& Msg, std::size_t I);

} // namespace kimb
