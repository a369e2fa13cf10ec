/*
 * Writes each run's summary to its own text file. The file holds a header of "Label: value" lines
 * built from RegistroResumo, a blank line, the summary's lines, and the rows the database refused.
 * nomeArquivoResumo derives the file name from the time and the source entity.
 * gravaResumoEmArquivo writes through a temporary file and then renames it. levantaSituacao's
 * reader parses the header's labels and the blank line that ends it, so both must change together.
 */
#include "incorporation/resumo/ResumoArquivo.h"

#include "common/Erro.h"
#include "common/Texto.h"
#include "config/Caminhos.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace kimb::incorp {

namespace fs = std::filesystem;

namespace {

std::string formataHora(std::time_t t, const char* formato) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, formato, &tm);
    return buf;
}

// Letters and digits of ASCII (accented letters without their accent); the
// rest of a name becomes "_" (runs of "_" collapse).
std::string paraNomeDeArquivo(const std::string& utf8) {
    // WIN1252 0xC0..0xFF without accents ("×" and "÷" are no letters).
    static const char kSemAcento[] = "AAAAAAACEEEEIIIIDNOOOOO_OUUUUYTsaaaaaaaceeeeiiiidnooooo_ouuuuyty";
    std::string r;
    // The name is converted to WIN1252 so each character is one byte. Bytes from 0xC0 up are
    // replaced through kSemAcento, which is indexed from 0xC0.
    for (unsigned char c : utf8ParaWin1252(utf8)) {
        if (c >= 0xC0) c = static_cast<unsigned char>(kSemAcento[c - 0xC0]);
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        // A run of other characters becomes a single '_', and none is added at the start. Example:
        // "PREF. MUN. DE X" becomes "PREF_MUN_DE_X".
        if (ok)
            r.push_back(static_cast<char>(c));
        else if (!r.empty() && r.back() != '_')
            r.push_back('_');
    }
    while (!r.empty() && r.back() == '_') r.pop_back();
    // Cut to 60 bytes to keep file names short.
    if (r.size() > 60) r.resize(60);
    return r;
}

} // namespace

std::string pastaResumosPadrao() {
    std::string pasta = caminhoNativo(camIniUsuario("KIMB.INI"));
    // Ensures a trailing '/' before the folder name is appended.
    if (!pasta.empty() && pasta.back() != '/') pasta.push_back('/');
    return pasta + "Incorporacoes/";
}

std::string nomeArquivoResumo(const RegistroResumo& r) {
    std::string n = formataHora(r.quando, "%Y-%m-%d_%H-%M-%S") + "_entidade-" + paraNomeDeArquivo(r.empresaUg);
    const std::string nome = paraNomeDeArquivo(r.nomeEntidade);
    if (!nome.empty()) n += "_" + nome;
    if (r.simulacao) n += "_simulacao";
    return n;
}

std::string textoArquivoResumo(const RegistroResumo& r, const Resumo& resumo) {
    std::string t;
    auto linha = [&t](const std::string& s) { t += s + "\n"; };
    // A dry run's file starts with this line.
    if (r.simulacao) linha("SIMULAÇÃO — nada foi gravado");
    linha("Resumo da Incorporação Detalhada por Entidade");
    linha("Data: " + formataHora(r.quando, "%d/%m/%Y %H:%M:%S"));
    linha("Base consolidada: " + r.banco);
    linha("Arquivo: " + r.arquivo);
    linha("Entidade de origem (no arquivo): " + r.empresaUg + (r.nomeEntidade.empty() ? "" : " - " + r.nomeEntidade));
    linha("Entidade de destino (na base consolidada): " + r.empresa);
    linha("Período: " + r.dataInicial + " a " + r.dataFinal);
    linha(std::string("Restos a pagar incorporados: ") + (r.incorporaRestos ? "Sim" : "Não"));
    linha("Situação: " + r.situacao);
    // This blank line ends the header, and levantaSituacao's reader stops there.
    linha("");
    for (const auto& l : resumo.linhas()) linha(l);
    if (!r.recusas.empty()) {
        linha("");
        linha("Linhas recusadas pela base de dados (" + std::to_string(r.recusas.size()) + "):");
        for (const auto& l : r.recusas) {
            std::string s = l;
            // Each refused row is flattened to one line of the file.
            for (char& c : s)
                if (c == '\n' || c == '\r') c = ' ';
            linha(" " + s);
        }
    }
    return t;
}

std::string gravaResumoEmArquivo(const std::string& pasta, const RegistroResumo& r, const Resumo& resumo) {
    std::error_code ec;
    fs::create_directories(pasta, ec);
    // Unlike the batch overview, a folder that cannot be created is an error here.
    if (ec) throw Erro("Não foi possível criar a pasta " + pasta + ": " + ec.message());
    const std::string base = (fs::path(pasta) / nomeArquivoResumo(r)).string();
    std::string caminho = base + ".txt";
    // Suffixes "-2", "-3" and so on are tried until a name is free, so no earlier summary is
    // replaced.
    for (int n = 2; fs::exists(caminho); ++n) caminho = base + "-" + std::to_string(n) + ".txt";
    const std::string temporario = caminho + ".tmp";
    {
        std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
        const std::string texto = textoArquivoResumo(r, resumo);
        f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
        f.flush();
        if (!f) {
            fs::remove(temporario, ec);
            throw Erro("Não foi possível gravar o arquivo " + caminho);
        }
    }
    // Because the finished temporary file is renamed, the final name only ever holds a complete
    // text. On any failure the temporary file is removed and Erro is thrown.
    fs::rename(temporario, caminho, ec);
    if (ec) {
        fs::remove(temporario, ec);
        throw Erro("Não foi possível gravar o arquivo " + caminho);
    }
    return caminho;
}

} // namespace kimb::incorp
