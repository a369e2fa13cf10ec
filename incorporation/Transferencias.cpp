// Transfers, daily postings and credit orders.
#include "incorporation/OrdensCredito.h"

#include "common/Erro.h"

namespace kimb::incorp {

size_t ORDENS_CREDITO(bd::Transacao&, const std::string&, const Data&, const Data&,
                      const std::function<void(const bd::ErroBanco&)>&) {
    throw Erro("A reconstrução das ordens de crédito ainda não está disponível nesta versão.");
}

} // namespace kimb::incorp
