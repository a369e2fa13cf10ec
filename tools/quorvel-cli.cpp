// quorvel-cli: the export engine from a terminal, for automation.
//
//   quorvel-cli [--ini PASTA | --base CAMINHO] verificar [--ate-mes MM]
//   quorvel-cli [--ini PASTA | --base CAMINHO] corrigir [--ate-mes MM]
//   quorvel-cli [--ini PASTA | --base CAMINHO] gerar-xml --ate-mes MM --pasta PASTA
//   quorvel-cli ler-xml --arquivo ARQUIVO
//
// The database is found as the program finds it (Kimb.ini of the program
// folder, or of --ini PASTA), or given with --base (a file or host:path).
// Exit status: 0 done; 1 failure; 2 refused (the check found problems, or
// the run was cancelled); 64 wrong usage.
#include "common/Erro.h"
#include "common/Interacao.h"
#include "common/Texto.h"
#include "config/Caminhos.h"
#include "dm/BaseDados.h"
#include "exchange/Pacote.h"
#include "export/GeraArquivo.h"
#include "export/Inconsistencia.h"

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>

using namespace kimb;

namespace {

class InteracaoTerminal : public Interacao {
public:
    void status(const std::string& t) override {
        if (t == ultimoStatus_ || t == "...") return;
        ultimoStatus_ = t;
        limpaLinha();
        std::cout << t << '\n' << std::flush;
    }
    void progresso(long atual, long total, int barra) override {
        if (barra != 0 || !tty_ || total <= 0) return;
        std::fprintf(stderr, "\r[%3ld%%] %ld de %ld", atual * 100 / total, atual, total);
        std::fflush(stderr);
        linhaAberta_ = atual > 0;
    }
    bool pergunta(const std::string& titulo, const std::string& texto) override {
        limpaLinha();
        std::cout << titulo << ": " << linhas(texto) << " (resposta: Não)\n";
        return false;
    }
    void mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) override {
        limpaLinha();
        (tipo == TipoMensagem::Erro ? std::cerr : std::cout) << titulo << ": " << linhas(texto) << '\n';
        ultimaMensagem = texto;
    }
    std::string ultimaMensagem;

private:
    static std::string linhas(std::string t) {
        for (char& c : t)
            if (c == '\r') c = '\n';
        return t;
    }
    void limpaLinha() {
        if (linhaAberta_) std::fputs("\r\033[K", stderr);
        linhaAberta_ = false;
    }
    bool tty_ = isatty(2);
    bool linhaAberta_ = false;
    std::string ultimoStatus_;
};

int uso() {
    std::cerr << "uso:\n"
                 "  quorvel-cli [--ini PASTA | --base CAMINHO] verificar [--ate-mes MM]\n"
                 "  quorvel-cli [--ini PASTA | --base CAMINHO] corrigir [--ate-mes MM]\n"
                 "  quorvel-cli [--ini PASTA | --base CAMINHO] gerar-xml --ate-mes MM --pasta PASTA\n"
                 "  quorvel-cli ler-xml --arquivo ARQUIVO\n";
    return 64;
}

int mesDe(const std::map<std::string, std::string>& op, bool obrigatorio) {
    auto it = op.find("--ate-mes");
    if (it == op.end()) {
        if (obrigatorio) throw Erro("Informe o mês com --ate-mes MM.");
        return 12;
    }
    char* fim = nullptr;
    long m = std::strtol(it->second.c_str(), &fim, 10);
    if (!fim || *fim || m < 1 || m > 12) throw Erro("Mês inválido: " + it->second + " (use 01 a 12).");
    return static_cast<int>(m);
}

int imprimeVerificacao(const std::vector<std::string>& linhas) {
    for (const auto& l : linhas) std::cout << l << '\n';
    if (linhas.empty()) {
        std::cout << "Nenhuma inconsistência encontrada.\n";
        return 0;
    }
    return 2;
}

int lerXml(const std::string& arquivo) {
    troca::Pacote p;
    troca::carregaPacote(p, arquivo);
    const RecordSet& emp = p.tabela("TABEMPRESA");
    std::cout << "Entidades:\n";
    int cEmp = emp.campo("EMPRESA"), cNome = emp.campo("NOME");
    for (size_t i = 0; i < emp.linhasArmazenadas(); ++i)
        std::cout << "  " << emp.valor(i, cEmp).comoTexto() << " - " << win1252ParaUtf8(emp.valor(i, cNome).comoTexto())
                  << '\n';
    std::cout << "Tabelas:\n";
    for (size_t i = 0; i < p.quantidadeTabelas(); ++i)
        std::printf("  %-18s %zu\n", p.definicaoDe(i).tabela.c_str(), p.tabela(i).linhas());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> op;
    std::string comando;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) == 0) {
            if (i + 1 >= argc) return uso();
            op[a] = argv[++i];
        } else if (comando.empty()) {
            comando = a;
        } else {
            return uso();
        }
    }
    for (const auto& [k, v] : op)
        if (k != "--ini" && k != "--base" && k != "--ate-mes" && k != "--pasta" && k != "--arquivo") return uso();
    if (comando.empty()) return uso();

    InteracaoTerminal ui;
    try {
        if (comando == "ler-xml") {
            if (!op.count("--arquivo")) return uso();
            return lerXml(op["--arquivo"]);
        }
        if (comando != "verificar" && comando != "corrigir" && comando != "gerar-xml") return uso();
        int mes = mesDe(op, comando == "gerar-xml");

        if (op.count("--ini")) {
            std::string pasta = op["--ini"];
            if (!pasta.empty() && pasta.back() != '/') pasta += '/';
            definePastaPrograma(pasta);
        }
        TDM dm(ui, false);
        if (op.count("--base")) {
            dm.conectaEm(op["--base"]);
        } else if (!dm.ConexaoBeforeConnect()) {
            return 1;
        }
        if (!KORVEN_OK(dm, true)) return 2;

        if (comando == "verificar") return imprimeVerificacao(exporta::verifica_inconsistencia(dm, mes));
        if (comando == "corrigir") {
            exporta::corrige_inconsistencia(dm);
            return imprimeVerificacao(exporta::verifica_inconsistencia(dm, mes));
        }
        // gerar-xml: refused while the check reports problems, as in the window.
        if (!op.count("--pasta")) return uso();
        auto problemas = exporta::verifica_inconsistencia(dm, mes);
        if (!problemas.empty()) {
            imprimeVerificacao(problemas);
            std::cerr << "Geração recusada: corrija as inconsistências acima.\n";
            return 2;
        }
        std::string pasta = op["--pasta"];
        if (!pasta.empty() && pasta.back() != '/') pasta += '/';
        std::filesystem::create_directories(caminhoNativo(pasta));
        exporta::GeradorArquivo gerador(dm, ui);
        auto r = gerador.executa(mes, pasta);
        if (r.fim == exporta::FimExportacao::Cancelada) return 2;
        std::cout << "Arquivo: " << r.arquivo << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "Erro: " << e.what() << '\n';
        return 1;
    }
}
