#pragma once
// Internal to the database layer: the Firebird master interface and a status
// holder that turns engine errors into ErroBanco.
#include "ErroBanco.h"

#include <firebird/Interface.h>
#include <string>

namespace kimb::bd::fb {

Firebird::IMaster* mestre();
Firebird::IUtil* util();

// Builds the exception of a failed call from its status vector.
ErroBanco erroDoStatus(Firebird::IStatus* status, const std::string& contexto = {});

class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::CheckStatusWrapper* operator&() { return &w_; }
    Firebird::CheckStatusWrapper* ptr() { return &w_; }
    bool falhou() const { return (w_.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    // Throws ErroBanco when the last call failed, then clears the status.
    void verifica(const std::string& contexto = {});
    void limpa() { w_.init(); }

private:
    Firebird::IStatus* s_;
    Firebird::CheckStatusWrapper w_;
};

} // namespace kimb::bd::fb
