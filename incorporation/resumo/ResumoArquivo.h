#pragma once
// Every run's summary is also kept as a text file (UTF-8), so that what a run
// did can be read after its window is gone: one file per run, named by date,
// time and source entity, in the folder "Incorporacoes" beside the person's
// settings file.
#include "incorporation/resumo/Resumo.h"

#include <ctime>
#include <string>
#include <vector>

namespace kimb::incorp {

// What the file records besides the summary's lines.
struct RegistroResumo {
    std::time_t quando = 0;     // start of the closing (local time in the file)
    std::string banco;          // the consolidated database
    std::string arquivo;        // the exchange file
    std::string empresa;        // target entity code
    std::string empresaUg;      // source entity code
    std::string nomeEntidade;   // source entity name (UTF-8), may be empty
    std::string dataInicial, dataFinal;
    bool incorporaRestos = false;
    std::string situacao;       // "concluída", "interrompida na etapa X"
    std::vector<std::string> recusas; // rows the database refused ("ETAPA: message")
    bool simulacao = false;     // a dry run: nothing of it was kept in the database
};

// "Incorporacoes/" in the folder of the person's settings file (native path,
// ending in "/").
std::string pastaResumosPadrao();

// "2024-03-05_14-30-12_entidade-2_CAMARA_MUNICIPAL.txt": date and time of
// `quando`, the source code and its name in letters, digits and "_".
std::string nomeArquivoResumo(const RegistroResumo& r);

// Writes the file into `pasta` (created when missing) and returns its path.
// An existing file of the same name is never replaced (a suffix is added).
// Throws kimb::Erro when it cannot be written.
std::string gravaResumoEmArquivo(const std::string& pasta, const RegistroResumo& r, const Resumo& resumo);

// The file's text.
std::string textoArquivoResumo(const RegistroResumo& r, const Resumo& resumo);

} // namespace kimb::incorp
