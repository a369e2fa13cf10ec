#pragma once
// Balancing deposit credit orders: the reconciliation of revenue with
// deposits of the incorporation run, and the rebuild of an entity's orders
// for a period, used by the disincorporation after it has taken a period back.
#include "data/Valor.h"

#include <cstddef>
#include <functional>
#include <string>

namespace kimb::bd {
class Transacao;
class ErroBanco;
} // namespace kimb::bd

namespace kimb::incorp {

class Etapa;
class Incorporacao;

// The reconciliation of the credit-order step inside step `e`: for every day
// and account of the period (whole database) whose revenue and deposits
// (credit orders no commitment refers to) differ to the cent, one credit
// order of the difference, numbered after the highest. One refused order
// (reported) takes the others back with it.
void equilibraDepositos(Etapa& e);
// GEN_ORDCRE after the highest credit order; run after the commit of the
// step that wrote orders (generators stand outside transactions).
void geradorOrdensCredito(Incorporacao& inc);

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
