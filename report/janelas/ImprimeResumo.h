#pragma once
// The printed incorporation summary ("RelAnalise"), A4 portrait: on every
// page the header "Exercício:" with the fiscal year, the bold title, the logo
// of the database (centred, proportions kept) and the page number "pag 00";
// below it the summary's text as one block (Tahoma 7) that wraps at the right
// margin and runs on over as many pages as it needs. An empty summary prints
// one page with the header.
//
// Painted on any paged device, so the window's print preview and the
// command-line tool's PDF share it. Texts are UTF-8.
#include "report/RelAnalise.h"

#include <string>
#include <vector>

class QPagedPaintDevice;

namespace kimb::relatorio {

// Another report printed on the same page: its title (empty: the summary's)
// and whether the body is in a fixed-width font (text in columns).
struct OpcoesRelatorio {
    std::string titulo;
    bool larguraFixa = false;
};

// A4 portrait with the report's margins.
void configuraPagina(QPagedPaintDevice& dispositivo);
// Paints the report on a configured device; returns the pages painted.
int imprimeResumo(QPagedPaintDevice& dispositivo, const CabecalhoResumo& cab, const std::vector<std::string>& linhas,
                  const OpcoesRelatorio& opcoes = {});
// Writes the report as a PDF file (needs a QGuiApplication); returns the
// pages written, 0 when the file could not be written.
int salvaPdfResumo(const std::string& caminho, const CabecalhoResumo& cab, const std::vector<std::string>& linhas,
                   const OpcoesRelatorio& opcoes = {});

} // namespace kimb::relatorio
