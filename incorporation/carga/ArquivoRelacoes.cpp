/*
 * Reads a relations file line by line, splits each line at semicolons, resolves its class name and
 * finds the source allocation among the entity's rows of that class by FICHA_UG. It then relates
 * that row to the destination, or removes its relation when the destination is empty. Lines that
 * cannot be applied are gathered with their line number and reading goes on. The caller's map
 * remembers which line first took each class and source pair.
 */
#include "incorporation/carga/ArquivoRelacoes.h"

#include "common/Erro.h"
#include "common/Texto.h"
#include "config/Caminhos.h"
#include "data/RecordSet.h"
#include "incorporation/Incorpora.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace kimb::incorp {

namespace {

std::vector<std::string> campos(const std::string& linha) {
    std::vector<std::string> r;
    std::stringstream ss(linha);
    std::string c;
    while (std::getline(ss, c, ';')) r.push_back(aparar(c));
    // getline drops a final empty field, so "despesa;12;" would give two fields; adding the empty
    // one makes three, an empty destination that means removal.
    if (!linha.empty() && linha.back() == ';') r.emplace_back();
    return r;
}

} // namespace

// DespesaEX, and any value outside the listed cases, falls through to "despesa-extra".
const char* nomeClasseFicha(ClasseFicha c) {
    switch (c) {
    case ClasseFicha::DespesaOR: return "despesa";
    case ClasseFicha::ReceitaOR: return "receita";
    case ClasseFicha::ReceitaEX: return "receita-extra";
    case ClasseFicha::DespesaEX: break;
    }
    return "despesa-extra";
}

// Compares only against the names of kClassesRelacionadas, and the first match wins; `c` is left
// untouched when nothing matches.
bool classeFichaDeNome(const std::string& nome, ClasseFicha& c) {
    for (ClasseFicha k : kClassesRelacionadas)
        if (nome == nomeClasseFicha(k)) {
            c = k;
            return true;
        }
    return false;
}

std::vector<std::pair<int, std::string>> aplicaRelacoes(Incorporacao& inc, const std::string& arquivo,
                                                        std::map<std::pair<ClasseFicha, int64_t>, int>& linhas) {
    std::ifstream f(caminhoNativo(arquivo));
    if (!f) throw Erro("Arquivo de relações não encontrado: " + arquivo);
    std::vector<std::pair<int, std::string>> problemas;
    std::string linha;
    int n = 0;
    while (std::getline(f, linha)) {
        ++n;
        // Drops the carriage return of CRLF files so that the last field compares cleanly.
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        if (aparar(linha).empty()) continue;
        const auto c = campos(linha);
        ClasseFicha classe = ClasseFicha::DespesaOR;
        const bool ehClasse = !c.empty() && classeFichaDeNome(c[0], classe);
        if (!ehClasse && n == 1) continue; // header
        const std::string onde = arquivo + ", linha " + std::to_string(n) + ": ";
        int64_t origem = 0, destino = 0;
        // The source must parse as an integer; the destination may be empty (removal) but
        // otherwise must parse too.
        if (!ehClasse || c.size() < 3 || !inteiroDeTexto(c[1], origem) || (!c[2].empty() && !inteiroDeTexto(c[2], destino))) {
            problemas.emplace_back(n, onde + "use classe;ficha_origem;ficha_destino (classe despesa, receita ou receita-extra).");
            continue;
        }
        RecordSet& m = inc.fichas(classe);
        const int fUg = m.campo("FICHA_UG");
        size_t achada = static_cast<size_t>(-1);
        for (size_t i = 0; i < m.linhasArmazenadas() && achada == static_cast<size_t>(-1); ++i)
            if (m.valor(i, fUg).comoInteiro() == origem && !m.valor(i, fUg).nulo()) achada = i;
        if (achada == static_cast<size_t>(-1)) {
            problemas.emplace_back(n, onde + "a ficha " + c[1] + " (" + c[0] + ") não está entre as fichas da entidade no arquivo.");
            continue;
        }
        // The map belongs to the caller and is not cleared here, so a source already recorded,
        // even by an earlier file, is reported with the line that first took it; the line is
        // recorded before the relation is applied.
        const auto [antes, nova] = linhas.emplace(std::make_pair(classe, origem), n);
        if (!nova) {
            problemas.emplace_back(n, onde + "a ficha " + c[1] + " (" + c[0] + ") já foi relacionada na linha " +
                                          std::to_string(antes->second) + ".");
            continue;
        }
        if (c[2].empty())
            inc.removeRelacao(classe, achada);
        else
            inc.relaciona(classe, achada, destino);
    }
    return problemas;
}

} // namespace kimb::incorp
