#pragma once
// The rebuild of an entity's balancing deposit credit orders for a period,
// used by the disincorporation after it has taken a period back.
#include "data/Valor.h"

#include <cstddef>
#include <functional>
#include <string>

namespace kimb::bd {
class Transacao;
class ErroBanco;
} // namespace kimb::bd

namespace kimb::incorp {

// For every day and account of the period on which the revenue of entity
// `empresa` (target code) differs from the deposits on the entity's accounts,
// one credit order of the difference (cents), written in `t`, the caller's
// unit of work. Revenue and deposits are each taken to the cent (half away
// from zero) before they are compared, so a second call writes nothing;
// deposits without revenue are left alone. The orders are written with
// number 0, which the database numbers, and named "Depósito de Receita
// nesta data". The lock date is lifted inside `t` for the writes and put
// back before returning. A row the database refuses is undone alone and
// handed to `recusada`; returns the number of refused rows.
size_t ORDENS_CREDITO(bd::Transacao& t, const std::string& empresa, const Data& inicio, const Data& fim,
                      const std::function<void(const bd::ErroBanco&)>& recusada);

} // namespace kimb::incorp
