// The run and the disincorporation: entry points of the window's
// "&Incorporar" and "Desincorporar". They say so instead of reporting a run
// that did not happen while their steps are being built.
#include "common/Interacao.h"
#include "incorporation/Incorpora.h"

namespace kimb::incorp {

void Incorporacao::BtnIncorpClick() {
    io().mensagem(TipoMensagem::Informacao, "Atenção", "A incorporação ainda não está disponível nesta versão.");
}

void Incorporacao::BtnDesincorpClick() {
    io().mensagem(TipoMensagem::Informacao, "Atenção", "A desincorporação ainda não está disponível nesta versão.");
}

} // namespace kimb::incorp
