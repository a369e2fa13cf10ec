#pragma once
// Helpers for window tests (offscreen): answer the next modal message box.
#include <QString>
#include <functional>

namespace kimb::teste {

// Arms a timer that waits for a modal message box and clicks the button whose
// text (without "&") is `botao`; `textoVisto` receives the box's text.
void respondeCaixa(const QString& botao, QString* textoVisto = nullptr, QString* tituloVisto = nullptr);

} // namespace kimb::teste
