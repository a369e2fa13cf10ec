#pragma once
// A refusal of the database engine. The message is the engine's own text
// (converted from WIN1252 to UTF-8) so that the error translation can match
// it; the SQLCODE and the GDS code travel with it.
#include "common/Erro.h"

#include <cstdint>
#include <string>

namespace kimb::bd {

class ErroBanco : public kimb::Erro {
public:
    // `mensagem` is what the person reads; `textoMotor` the engine text as it came.
    ErroBanco(const std::string& mensagem, std::string textoMotor, int sqlcode, int64_t gds)
        : kimb::Erro(mensagem), textoMotor_(std::move(textoMotor)), sqlcode_(sqlcode), gds_(gds) {}

    // The engine text in full (all lines of the status vector, UTF-8).
    const std::string& textoMotor() const { return textoMotor_; }
    int sqlcode() const { return sqlcode_; }
    // First GDS code of the status vector (isc_... numbers), 0 when none.
    int64_t gds() const { return gds_; }

private:
    std::string textoMotor_;
    int sqlcode_ = 0;
    int64_t gds_ = 0;
};

// The statement gave up waiting for a row another session holds (the wait
// set for its unit of work ran out, or it was not to wait at all).
inline bool esperaEsgotada(const ErroBanco& e) {
    return e.gds() == 335544510 /* isc_lock_timeout */ || e.gds() == 335544345 /* isc_lock_conflict */;
}

} // namespace kimb::bd
