// The disincorporation: entry point of the window's "Desincorporar". It says
// so instead of reporting a run that did not happen while its steps are being
// built. (The run of "&Incorporar" is Incorporar.cpp.)
#include "common/Interacao.h"
#include "incorporation/Incorpora.h"

namespace kimb::incorp {

void Incorporacao::BtnDesincorpClick() {
    io().mensagem(TipoMensagem::Informacao, "Atenção", "A desincorporação ainda não está disponível nesta versão.");
}

} // namespace kimb::incorp
