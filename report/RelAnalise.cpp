/*
 * Fills the printed summary's header from the data module: the trimmed MEXER of the first client
 * row, and the first non-empty LOGO value of the logo record set.
 */
#include "report/RelAnalise.h"

#include "common/Texto.h"
#include "dm/BaseDados.h"

namespace kimb::relatorio {

CabecalhoResumo leCabecalhoResumo(TDM& dm) {
    CabecalhoResumo c;
    dm.cdscliente.garanteAberto();
    if (!dm.cdscliente.vazio()) c.exercicio = aparar(dm.cdscliente.valor(0, dm.cdscliente.campo("MEXER")).comoTexto());
    dm.cdsLogo.garanteAberto();
    const int campo = dm.cdsLogo.indiceCampo("LOGO");
    // A missing LOGO column (index below zero) skips the loop and leaves the logo empty.
    for (size_t i = 0; campo >= 0 && i < dm.cdsLogo.linhasArmazenadas(); ++i) {
        const Valor v = dm.cdsLogo.valor(i, campo);
        if (!v.nulo() && !v.comoTexto().empty()) {
            c.logo = v.comoTexto();
            break;
        }
    }
    return c;
}

} // namespace kimb::relatorio
