/*
 * Gives the database layer its Firebird entry points and turns failed calls into ErroBanco. The
 * master and util interfaces are fetched once, on first use. erroDoStatus formats the status
 * vector into UTF-8 text and takes its SQLCODE and first GDS code. Status owns an engine status
 * object behind a CheckStatusWrapper, and verifica throws from it and leaves it cleared for the
 * next call.
 */
#include "FbInterno.h"

#include "common/Texto.h"

#include <ibase.h>
#include <vector>

namespace kimb::bd::fb {

Firebird::IMaster* mestre() {
    // A function-local static is initialised once, even when several threads make the first call.
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil* util() {
    static Firebird::IUtil* u = mestre()->getUtilInterface();
    return u;
}

ErroBanco erroDoStatus(Firebird::IStatus* status, const std::string& contexto) {
    std::vector<char> buf(4096);
    unsigned n = util()->formatStatus(buf.data(), static_cast<unsigned>(buf.size()), status);
    // If the formatted text filled the buffer, it is cut to size-1 characters so the string never
    // runs past the data.
    std::string bruto(buf.data(), n < buf.size() ? n : buf.size() - 1);
    while (!bruto.empty() && (bruto.back() == '\n' || bruto.back() == '\0')) bruto.pop_back();
    std::string texto = win1252ParaUtf8(bruto);
    const intptr_t* v = status->getErrors();
    int sqlcode = static_cast<int>(isc_sqlcode(reinterpret_cast<const ISC_STATUS*>(v)));
    // In a status vector whose first entry is isc_arg_gds, the second entry holds the error code.
    // Any other shape gives 0.
    int64_t gds = (v && v[0] == isc_arg_gds) ? static_cast<int64_t>(v[1]) : 0;
    std::string msg = contexto.empty() ? texto : contexto + "\n" + texto;
    return ErroBanco(msg, texto, sqlcode, gds);
}

Status::Status() : s_(mestre()->getStatus()), w_(s_) {}
Status::~Status() { s_->dispose(); }

void Status::verifica(const std::string& contexto) {
    if (falhou()) {
        ErroBanco e = erroDoStatus(s_, contexto);
        // The wrapper is reset before the throw, so the same Status can check the caller's next
        // call.
        w_.init();
        throw e;
    }
}

} // namespace kimb::bd::fb
