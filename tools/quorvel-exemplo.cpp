// quorvel-exemplo --pasta DIR [--tamanho mini|medio|grande] [--semente N] [--ano AAAA] [--inconsistente]
//                 [--entidade CODIGO [--nome NOME]]
// Creates a sample fiscal year: DIR/entidade (an exporting entity's database)
// and DIR/prefeitura (the consolidated database), each with its Kimb.ini.
// --entidade/--nome give the exporting entity (the Council by default) another
// code and name, and a tax number of its own: samples of several entities with
// different seeds hold row keys and bank-account numbers that collide.
// Prints the generation time as "name: value" lines.
#include "common/Interacao.h"
#include "tools/exemplo/Exemplo.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

namespace {

int uso() {
    std::cerr << "uso: quorvel-exemplo --pasta DIR [--tamanho mini|medio|grande] [--semente N] [--ano AAAA] "
                 "[--inconsistente] [--entidade CODIGO [--nome NOME]]\n";
    return 2;
}

class Console : public kimb::Interacao {
public:
    void status(const std::string& t) override { std::cerr << t << "\n"; }
    bool pergunta(const std::string&, const std::string&) override { return false; }
    void mensagem(kimb::TipoMensagem, const std::string&, const std::string& t) override { std::cerr << t << "\n"; }
};

} // namespace

int main(int argc, char** argv) {
    kimb::exemplo::OpcoesExemplo o;
    std::string tamanho = "mini";
    try {
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            auto valor = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(a);
                return argv[++i];
            };
            if (a == "--pasta") o.pasta = valor();
            else if (a == "--tamanho") tamanho = valor();
            else if (a == "--semente") o.semente = std::stoull(valor());
            else if (a == "--ano") o.ano = std::stoi(valor());
            else if (a == "--inconsistente") o.inconsistente = true;
            else if (a == "--entidade") o.entidade = std::stoi(valor());
            else if (a == "--nome") o.nomeEntidade = valor();
            else return uso();
        }
    } catch (const std::exception&) {
        return uso();
    }
    if (o.pasta.empty() || o.entidade < 1 || (!o.nomeEntidade.empty() && o.nomeEntidade.find_first_not_of(' ') == std::string::npos))
        return uso();
    Console console;
    o.interacao = &console;
    try {
        o.tamanho = kimb::exemplo::tamanhoDeTexto(tamanho);
        auto inicio = std::chrono::steady_clock::now();
        auto bases = kimb::exemplo::geraExemplo(o);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        std::cout << "base_entidade: " << bases.entidade << "\n"
                  << "base_prefeitura: " << bases.prefeitura << "\n"
                  << "entidade_codigo: " << bases.codigoEntidade << "\n"
                  << "entidade_nome: " << bases.nomeEntidade << "\n";
        std::printf("exemplo_%s_segundos: %.2f\n", tamanho.c_str(), s);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
