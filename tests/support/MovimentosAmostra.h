#pragma once
// The sample year's first quarter incorporated through quorvel-cli
// incorporar, as the tests of the movement steps run it and compare the
// consolidated database with the file.
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "exchange/Pacote.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/Incorpora.h"
#include "incorporation/execucao/Valores.h"
#include "AmostraIncorporacao.h"
#include "BaseIncorporacao.h"

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kimb::teste {

// True once quorvel-cli has the command incorporar.
inline bool cliIncorpora() { return roda("tools/quorvel-cli", "").texto.find(" incorporar ") != std::string::npos; }

// quorvel-cli incorporar of the Council's first quarter into database
// `banco`, with relations for the five source allocations the sample leaves
// without a twin. While steps of the run are still being built, the tool
// runs the ones that exist (told so).
inline Saida incorporaAmostra(const std::string& banco) {
    const std::string relacoes = pastaTemporaria() + "/movimentos_relacoes.csv";
    std::ofstream(relacoes) << "classe;ficha_origem;ficha_destino\ndespesa;3;24\ndespesa;6;27\ndespesa;9;30\ndespesa;12;33\n"
                               "despesa;15;9100\n";
    bool faltam = false;
    for (const auto& p : incorp::passosIncorporacao()) faltam = faltam || !p.rotina;
    const std::string etapas = faltam ? "QUORVEL_ETAPAS='*' " : "";
    return roda("tools/quorvel-cli",
                "--base " + banco + " incorporar --arquivo " + amostraIncorporacao().xml +
                    " --entidade 1 --de 01/01/2024 --ate 31/03/2024 --relacao " + relacoes,
                "QUORVEL_PASTA_PROGRAMA=" + pastaTemporaria() + "/movimentos_programa/ " + etapas);
}

// The lines of a program's output (its summary among them).
inline std::vector<std::string> linhasDoTexto(const std::string& texto) {
    std::vector<std::string> l;
    for (size_t i = 0; i <= texto.size();) {
        const size_t fim = std::min(texto.find('\n', i), texto.size());
        l.push_back(texto.substr(i, fim - i));
        i = fim + 1;
    }
    return l;
}

inline bool doPrimeiroTrimestre(const Valor& v) { return incorp::noPeriodo(v, Data::deAMD(2024, 1, 1), Data::deAMD(2024, 3, 31)); }

// Rows of every table of the database.
inline std::map<std::string, int64_t> linhasPorTabela(bd::Conexao& c) {
    RecordSet tabelas;
    bd::abreConsulta(c, tabelas,
                     "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                     "AND RDB$VIEW_BLR IS NULL");
    std::map<std::string, int64_t> r;
    for (size_t i = 0; i < tabelas.linhasArmazenadas(); ++i) {
        const std::string t = tabelas.valor(i, 0).comoTexto();
        r[t] = c.valor("SELECT COUNT(*) FROM " + bd::identificador(t)).comoInteiro();
    }
    return r;
}

// The first quarter incorporated into a fresh copy of the consolidated
// database (`nome`): the run's output and its summary lines, the file, and a
// connection to the database.
struct IncorporacaoDaAmostra {
    std::string banco;
    Saida saida;
    std::vector<std::string> resumo;
    troca::Pacote pacote;
    bd::ParametrosConexao par;
    std::unique_ptr<bd::Conexao> c;

    explicit IncorporacaoDaAmostra(const std::string& nome) : banco(copiaPrefeitura(nome)), saida(incorporaAmostra(banco)) {
        resumo = linhasDoTexto(saida.texto);
        troca::carregaPacote(pacote, amostraIncorporacao().xml);
        par.banco = banco;
        c = std::make_unique<bd::Conexao>(par);
    }
    // The same run again; the rows of every table before it and after it.
    std::pair<std::map<std::string, int64_t>, std::map<std::string, int64_t>> outraVez() {
        const auto antes = linhasPorTabela(*c);
        c->fecha();
        saida = incorporaAmostra(banco);
        c->abre(par);
        return {antes, linhasPorTabela(*c)};
    }
};

// Movements by their source keys, each with its value to four decimals: the
// file's rows a run must take, or the database's rows incorporated from the
// source entity.
using Movimentos = std::map<std::vector<int64_t>, std::string>;

inline std::string quatroCasas(const Valor& v) { return incorp::reescala(incorp::dinheiro(v), 4).texto(); }

// The rows of a file table that `toma` accepts, by the fields `chave`.
inline Movimentos doArquivo(const RecordSet& rs, const std::vector<const char*>& chave, const char* campoValor,
                            const std::function<bool(size_t)>& toma) {
    Movimentos m;
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
        if (!toma(i)) continue;
        std::vector<int64_t> k;
        for (const char* c : chave) k.push_back(rs.valor(i, rs.campo(c)).comoInteiro());
        m[k] = quatroCasas(rs.valor(i, rs.campo(campoValor)));
    }
    return m;
}

// The rows of a statement of one parameter (the source entity): its last
// column is the value, the others the key.
inline Movimentos daBase(bd::Conexao& c, const std::string& sql, const Valor& origem) {
    RecordSet rs;
    bd::abreConsulta(c, rs, sql, {origem});
    Movimentos m;
    const int valor = static_cast<int>(rs.quantidadeCampos()) - 1;
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
        std::vector<int64_t> k;
        for (int f = 0; f < valor; ++f) k.push_back(rs.valor(i, f).comoInteiro());
        m[k] = quatroCasas(rs.valor(i, valor));
    }
    return m;
}

inline std::string total(const Movimentos& m) {
    Decimal t{0, 4};
    for (const auto& [k, v] : m) incorp::acumula(t, Valor(v));
    return t.texto();
}

} // namespace kimb::teste
