// quorvel-cli: the export engine from a terminal, for automation.
//
//   quorvel-cli [--ini PASTA | --base CAMINHO] verificar [--ate-mes MM]
//   quorvel-cli [--ini PASTA | --base CAMINHO] corrigir [--ate-mes MM]
//   quorvel-cli [--ini PASTA | --base CAMINHO] gerar-xml --ate-mes MM --pasta PASTA
//   quorvel-cli ler-xml --arquivo ARQUIVO
//   quorvel-cli [--ini PASTA | --base CAMINHO] relacionar --arquivo F --entidade E
//               [--relacao R.csv] [--criar-entidade] [--gravar]
//   quorvel-cli [--ini PASTA | --base CAMINHO] incorporar --arquivo F --entidade E
//               --de DD/MM/AAAA --ate DD/MM/AAAA [--relacao R.csv] [--criar-entidade]
//               [--resumo SAIDA.txt|SAIDA.pdf] [--simular]
//   quorvel-cli [--ini PASTA | --base CAMINHO] desincorporar --arquivo F --entidade E
//               --de DD/MM/AAAA --ate DD/MM/AAAA [--sim | --simular]
//
//   quorvel-cli [--ini PASTA | --base CAMINHO] incorporar-lote --pasta DIR --de DD/MM/AAAA
//               --ate DD/MM/AAAA [--relacoes DIR] [--criar-entidade] [--simular]
//   quorvel-cli [--ini PASTA | --base CAMINHO] situacao [--ano AAAA] [--saida SAIDA.txt|SAIDA.pdf]
//
// --simular: a dry run. The whole run (and its closing check) inside one
// transaction rolled back at the end; the output begins "SIMULAÇÃO — nada foi
// gravado"; only the kept summary, marked as a simulation, stays.
//
// The database is found as the program finds it (Kimb.ini of the program
// folder, or of --ini PASTA), or given with --base (a file or host:path).
// Exit status: 0 done; 1 failure (incorporar: a step failed, the message
// names it; or the closing check found amounts in the consolidated database
// that differ from the file's, listed under "CONFERÊNCIA" in the summary); 2 refused (the check found problems, or the run was cancelled;
// relacionar and incorporar: some allocation still has no target, or the
// target entity is missing and --criar-entidade was not given; incorporar: a
// check of the run refused it; desincorporar: without --sim, after saying
// what it would take back, or refused by a check or by later incorporated
// periods); 64 wrong usage. desincorporar ends 1 when it failed (nothing of
// it written) or when rows were refused (listed: what is left to take back).
//
// incorporar runs the same engine as the window: the file, the entity and
// the allocation matching as relacionar makes them, then the run, with its
// progress on the terminal and its summary printed at the end (and written to
// --resumo: the text as kept in Incorporacoes/, or the printed report as PDF).
// For tests only, QUORVEL_ETAPAS limits the run to the steps it names
// ("CADFUNDO,DESHISMOD", or "*" for every step that exists), and says so.
//
// desincorporar runs the window's "Desincorporar" for the target entity of
// the file's entity E: --sim answers Yes to its two questions.
#include "common/Andamento.h"
#include "common/Erro.h"
#include "common/ErroSistema.h"
#include "common/Interacao.h"
#include "common/Texto.h"
#include "config/Caminhos.h"
#include "dm/BaseDados.h"
#include "exchange/Pacote.h"
#include "export/GeraArquivo.h"
#include "export/Inconsistencia.h"
#include "incorporation/carga/Carga.h"
#include "incorporation/carga/ArquivoRelacoes.h"
#include "incorporation/desincorporacao/Desincorpora.h"
#include "incorporation/execucao/Simulacao.h"
#include "incorporation/Incorpora.h"
#include "incorporation/resumo/ResumoArquivo.h"
#include "incorporation/situacao/Situacao.h"
#include "incorporation/lote/Lote.h"
#include "report/RelAnalise.h"
#include "report/janelas/ImprimeResumo.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <iostream>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <chrono>

using namespace kimb;

namespace {

// On a terminal the progress is one line on stderr rewritten in place (step,
// rows, rows per second, time left); otherwise plain lines: the status of
// each step, and how many rows it took and how fast when its rows end.
class InteracaoTerminal : public Interacao {
public:
    void status(const std::string& t) override {
        andamento_.status(t);
        if (t == ultimoStatus_ || t == "...") return;
        ultimoStatus_ = t;
        if (tty_) {
            desenha(true);
            if (ttySaida_) return; // the line shows it
            limpaLinha();
        }
        std::cout << t << '\n' << std::flush;
    }
    void progresso(long atual, long total, int barra) override {
        andamento_.progresso(atual, total, barra);
        if (tty_) {
            desenha(false);
            return;
        }
        const std::string fim = andamento_.encerrada();
        // On stderr: stdout carries what commands print as data (relacionar's CSV).
        if (!fim.empty()) std::cerr << "  " << fim << '\n' << std::flush;
    }
    bool pergunta(const std::string& titulo, const std::string& texto) override {
        limpaLinha();
        std::cerr << titulo << ": " << linhas(texto) << (resposta ? " (resposta: Sim)\n" : " (resposta: Não)\n");
        return resposta;
    }
    bool resposta = false; // the answer to every question
    void aguarde(const std::string& t) override { status(t + "..."); }
    void mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) override {
        limpaLinha();
        (tipo == TipoMensagem::Erro ? std::cerr : std::cout) << titulo << ": " << linhas(texto) << '\n';
        ultimaMensagem = texto;
    }
    std::string ultimaMensagem;
    ~InteracaoTerminal() override { limpaLinha(); }
    // Ends the progress line (before the command prints its results).
    void encerraProgresso() { limpaLinha(); }

private:
    static std::string linhas(std::string t) {
        for (char& c : t)
            if (c == '\r') c = '\n';
        return t;
    }
    // The line again, at most ten times a second unless `agora`.
    void desenha(bool agora) {
        const auto t = std::chrono::steady_clock::now();
        if (!agora && t - ultimoDesenho_ < std::chrono::milliseconds(100)) return;
        ultimoDesenho_ = t;
        std::string l = andamento_.linha(t);
        if (l.empty()) return;
        // One line: cut to the terminal's width (by characters, not bytes).
        const size_t largura = larguraTerminal();
        size_t chars = 0, corte = l.size();
        for (size_t i = 0; i < l.size(); ++i)
            if ((static_cast<unsigned char>(l[i]) & 0xC0) != 0x80 && ++chars > largura) {
                corte = i;
                break;
            }
        l.resize(corte);
        std::fputs("\r\033[K", stderr);
        std::fputs(l.c_str(), stderr);
        std::fflush(stderr);
        linhaAberta_ = true;
    }
    static size_t larguraTerminal() {
        winsize w{};
        if (ioctl(2, TIOCGWINSZ, &w) == 0 && w.ws_col > 1) return w.ws_col - 1;
        return 79;
    }
    void limpaLinha() {
        if (linhaAberta_) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
        linhaAberta_ = false;
    }
    bool tty_ = isatty(2);
    bool ttySaida_ = isatty(1);
    bool linhaAberta_ = false;
    std::string ultimoStatus_;
    Andamento andamento_;
    std::chrono::steady_clock::time_point ultimoDesenho_{};
};

int uso() {
    std::cerr << "uso:\n"
                 "  quorvel-cli [--ini PASTA | --base CAMINHO] verificar [--ate-mes MM]\n"
                 "  quorvel-cli [--ini PASTA | --base CAMINHO] corrigir [--ate-mes MM]\n"
                 "  quorvel-cli [--ini PASTA | --base CAMINHO] gerar-xml --ate-mes MM --pasta PASTA\n"
                 "  quorvel-cli ler-xml --arquivo ARQUIVO\n"
                 "  quorvel-cli [--ini PASTA | --base CAMINHO] relacionar --arquivo F --entidade E\n"
                 "              [--relacao R.csv] [--criar-entidade] [--gravar]\n"
                 "  quorvel-cli [--ini PASTA | --base CAMINHO] incorporar --arquivo F --entidade E\n"
                 "              --de DD/MM/AAAA --ate DD/MM/AAAA [--relacao R.csv] [--criar-entidade]\n"
                 "              [--resumo SAIDA.txt|SAIDA.pdf] [--simular]\n"
                 "  quorvel-cli [--ini PASTA | --base CAMINHO] desincorporar --arquivo F --entidade E\n"
                 "              --de DD/MM/AAAA --ate DD/MM/AAAA [--sim | --simular]\n"
                 "  quorvel-cli [--ini PASTA | --base CAMINHO] incorporar-lote --pasta DIR --de DD/MM/AAAA\n"
                 "              --ate DD/MM/AAAA [--relacoes DIR] [--criar-entidade] [--simular]\n"
                 "  quorvel-cli [--ini PASTA | --base CAMINHO] situacao [--ano AAAA] [--saida SAIDA.txt|SAIDA.pdf]\n"
                 "saída: 0 concluído; 1 falha (incorporar: etapa com erro, ou diferenças entre o arquivo\n"
                 "       e a base consolidada na conferência); 2 recusado; 64 uso incorreto\n";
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

void listaNomes(const char* titulo, const std::vector<std::string>& nomes) {
    if (nomes.empty()) return;
    std::cout << titulo << '\n';
    for (const auto& n : nomes) std::cout << "  " << n << '\n';
}

int lerXml(const std::string& arquivo) {
    troca::Pacote p;
    const troca::ResumoCarga resumo = troca::carregaPacote(p, arquivo);
    const RecordSet& emp = p.tabela("TABEMPRESA");
    std::cout << "Entidades:\n";
    int cEmp = emp.campo("EMPRESA"), cNome = emp.campo("NOME");
    for (size_t i = 0; i < emp.linhasArmazenadas(); ++i)
        std::cout << "  " << emp.valor(i, cEmp).comoTexto() << " - " << win1252ParaUtf8(emp.valor(i, cNome).comoTexto())
                  << '\n';
    std::cout << "Tabelas:\n";
    for (size_t i = 0; i < p.quantidadeTabelas(); ++i)
        std::printf("  %-18s %zu\n", p.definicaoDe(i).tabela.c_str(), p.tabela(i).linhas());
    std::fflush(stdout);
    // What the file holds that these tables do not know, and what they have
    // that the file does not describe.
    listaNomes("Tabelas do arquivo ignoradas (desconhecidas):", resumo.tabelasIgnoradas);
    listaNomes("Colunas do arquivo ignoradas (desconhecidas):", resumo.colunasIgnoradas);
    if (resumo.listasCortadas) std::cout << "  (e outras, não listadas)\n";
    listaNomes("Tabelas não descritas no arquivo (lidas vazias):", resumo.tabelasAusentes);
    listaNomes("Colunas não descritas no arquivo (lidas nulas):", resumo.colunasAusentes);
    return 0;
}

// ---------------------------------------------------------------- relacionar

using incorp::ClasseFicha;

const char* nomeClasse(ClasseFicha c) { return incorp::nomeClasseFicha(c); }

std::string csv(const std::string& t) {
    if (t.find_first_of(";\"\n\r") == std::string::npos) return t;
    std::string r = "\"";
    for (char ch : t) {
        if (ch == '"') r += '"';
        r += ch;
    }
    return r + "\"";
}

// The source entity of the file named by its code or its name.
std::string entidadeDoArquivo(TDM& dm, const std::string& e) {
    const RecordSet& lista = dm.cdsLookEntidade;
    const int cEmp = lista.campo("EMPRESA"), cNome = lista.campo("NOME");
    int64_t codigo = 0;
    if (inteiroDeTexto(aparar(e), codigo))
        for (size_t i = 0; i < lista.linhasArmazenadas(); ++i)
            if (lista.valor(i, cEmp).comoInteiro() == codigo) return lista.valor(i, cNome).comoTexto();
    const std::string procurado = maiusculasWin1252(aparar(utf8ParaWin1252(e)));
    for (size_t i = 0; i < lista.linhasArmazenadas(); ++i)
        if (maiusculasWin1252(aparar(lista.valor(i, cNome).comoTexto())) == procurado) return lista.valor(i, cNome).comoTexto();
    throw Erro("Entidade " + e + " não encontrada no arquivo.");
}

// The matching as CSV: every source allocation of the related classes.
void imprimeRelacoes(incorp::Incorporacao& inc) {
    static const char* const classificacao[] = {"PODER",    "ORGAO",     "UNIDADE",  "FUNCAO",     "SUBFUNCAO", "PROGRAMA",
                                                "PROJATIV", "ACAO",      "CATEGORIA", "GRUPO",     "MODALIDADE", "ELEMENTO",
                                                "DESDOBRO", "CODRE",     "FONGRUPO", "FONCODIGO",  "VINGRUPO",  "VINCODIGO"};
    std::cout << "classe;ficha_origem;ficha_destino;estado";
    for (const char* c : classificacao) {
        std::string t = c;
        for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::cout << ';' << t;
    }
    std::cout << ";nome\n";
    for (ClasseFicha c : incorp::kClassesRelacionadas) {
        const RecordSet& m = inc.fichas(c);
        const int nome = m.indiceCampo(incorp::ehDespesa(c) ? "NOME" : "NOMRE");
        for (size_t i = 0; i < m.linhasArmazenadas(); ++i) {
            const incorp::EstadoFicha e = inc.estadoFicha(c, i);
            std::cout << nomeClasse(c) << ';' << m.valor(i, m.campo("FICHA_UG")).comoTexto() << ';'
                      << m.valor(i, m.campo("FICHA")).comoTexto() << ';'
                      << (e == incorp::EstadoFicha::SemDestino ? "sem"
                          : e == incorp::EstadoFicha::Manual   ? "manual"
                                                               : "automatica");
            for (const char* f : classificacao) {
                const int k = m.indiceCampo(f);
                std::cout << ';' << (k < 0 ? std::string() : csv(win1252ParaUtf8(m.valor(i, k).comoTexto())));
            }
            std::cout << ';' << (nome < 0 ? std::string() : csv(win1252ParaUtf8(aparar(m.valor(i, nome).comoTexto()))))
                      << '\n';
        }
    }
}

// The file, the source and target entities and the allocation matching (with
// the relations of --relacao), as the window's "Carregar &Arquivo" makes them.
// Returns 0 when ready, else the exit status.
// The exchange file checked and loaded into the consolidated database's
// engine, for `operacao` ("incorporação", "desincorporação"). Returns 0 when
// loaded, else the exit status.
int carregaNaPrefeitura(InteracaoTerminal& ui, incorp::Incorporacao& inc, const std::string& arquivo,
                        const char* operacao) {
    if (!incorp::arquivoIncorporacaoValido(arquivo)) {
        ui.mensagem(TipoMensagem::Erro, "ATENÇÃO", incorp::mensagemArquivoInvalido());
        return 1;
    }
    inc.preparaJanela();
    if (inc.tipoEntidadeBase() != 1) {
        std::cerr << "Erro: a " << operacao << " é feita na base da Prefeitura (entidade do tipo 1).\n";
        return 1;
    }
    // A file given here does not replace the path the window remembers.
    return inc.CARREGA_ENTIDADE(arquivo, false) ? 0 : 1;
}

int preparaFichas(TDM& dm, InteracaoTerminal& ui, incorp::Incorporacao& inc, std::map<std::string, std::string>& op,
                  const std::set<std::string>& flags) {
    if (int rc = carregaNaPrefeitura(ui, inc, op["--arquivo"], "incorporação")) return rc;
    const std::string nome = entidadeDoArquivo(dm, op["--entidade"]);
    ui.resposta = flags.count("--criar-entidade") > 0;
    const bool achada = inc.ENTIDADE(nome);
    ui.resposta = false;
    if (!achada) {
        if (!inc.entidadeRecusada)
            std::cerr << "Entidade de destino não encontrada na base da Prefeitura (use --criar-entidade para criá-la).\n";
        return 2;
    }
    inc.montaFichas();
    // Relations that cannot be written refuse the command before anything is
    // written, each named by its line of --relacao when it came from there.
    std::vector<std::pair<int, std::string>> problemas;
    std::map<std::pair<ClasseFicha, int64_t>, int> linhas;
    if (op.count("--relacao"))
        problemas = incorp::aplicaRelacoes(inc, op["--relacao"], linhas);
    for (const auto& p : inc.problemasRelacoes()) {
        const auto it = linhas.find({p.classe, p.fichaUg});
        if (it == linhas.end())
            problemas.emplace_back(0, p.texto);
        else
            problemas.emplace_back(it->second, op["--relacao"] + ", linha " + std::to_string(it->second) + ": " + p.texto);
    }
    if (!problemas.empty()) {
        std::stable_sort(problemas.begin(), problemas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::set<std::string> ditos;
        for (const auto& [n, texto] : problemas)
            if (ditos.insert(texto).second) std::cerr << "Relação recusada: " << texto << '\n';
        std::cerr << "Nada foi gravado: corrija as relações acima.\n";
        return 2;
    }
    return 0;
}

// The allocations still without a target, on stderr; true when there are some.
bool listaSemDestino(incorp::Incorporacao& inc) {
    const auto sem = inc.fichasSemDestino();
    for (const auto& [c, i] : sem)
        std::cerr << "Sem ficha de destino: " << nomeClasse(c) << ' '
                  << inc.fichas(c).valor(i, inc.fichas(c).campo("FICHA_UG")).comoTexto() << '\n';
    return !sem.empty();
}

int relacionar(TDM& dm, InteracaoTerminal& ui, std::map<std::string, std::string>& op, const std::set<std::string>& flags) {
    incorp::Incorporacao inc(dm, ui);
    if (int rc = preparaFichas(dm, ui, inc, op, flags)) return rc;
    if (flags.count("--gravar")) {
        inc.Gravar();
        if (!inc.recusas().empty()) return 1;
    }
    imprimeRelacoes(inc);
    return listaSemDestino(inc) ? 2 : 0;
}

// ---------------------------------------------------------------- incorporar

// QUORVEL_ETAPAS (tests): the steps it names, in run order; "*" every step
// that exists. Empty when not set.
std::vector<incorp::PassoIncorporacao> etapasDeTeste() {
    const char* v = std::getenv("QUORVEL_ETAPAS");
    if (!v || !*v) return {};
    std::set<std::string> nomes;
    std::stringstream ss(v);
    std::string n;
    while (std::getline(ss, n, ',')) nomes.insert(aparar(n));
    std::vector<incorp::PassoIncorporacao> r;
    for (const auto& p : incorp::passosIncorporacao())
        if (nomes.count(p.nome) || (nomes.count("*") && p.rotina)) r.push_back(p);
    if (r.empty()) throw Erro(std::string("QUORVEL_ETAPAS não nomeia nenhuma etapa: ") + v);
    return r;
}

// The summary into --resumo: a PDF of the printed report, or the text kept in
// Incorporacoes/.
void gravaSaida(const std::string& saida, const std::string& texto, const relatorio::CabecalhoResumo& cab,
                const std::vector<std::string>& linhas, int argc, char** argv, const relatorio::OpcoesRelatorio& opcoes = {}) {
    std::string ext = saida.size() >= 4 ? saida.substr(saida.size() - 4) : std::string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".pdf") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        if (relatorio::salvaPdfResumo(caminhoNativo(saida), cab, linhas, opcoes) < 1)
            throw Erro("Não foi possível gravar o resumo em " + saida);
        return;
    }
    std::ofstream f(caminhoNativo(saida), std::ios::binary | std::ios::trunc);
    f << texto;
    f.flush();
    if (!f) throw Erro("Não foi possível gravar o resumo em " + saida);
}

int incorporar(TDM& dm, InteracaoTerminal& ui, std::map<std::string, std::string>& op, const std::set<std::string>& flags,
               int argc, char** argv) {
    const std::vector<incorp::PassoIncorporacao> teste = etapasDeTeste();
    incorp::Incorporacao inc(dm, ui);
    // A dry run: from the entity on, everything inside one transaction
    // rolled back at the end.
    std::optional<incorp::Simulacao> simulacao;
    if (flags.count("--simular")) {
        std::cout << incorp::kLinhaSimulacao << '\n' << std::flush;
        simulacao.emplace(inc);
    }
    if (int rc = preparaFichas(dm, ui, inc, op, flags)) return rc;
    // As the window's run refuses while red rows are shown.
    if (listaSemDestino(inc)) {
        std::cerr << "Incorporação recusada: relacione as fichas acima (quorvel-cli relacionar, --relacao).\n";
        return 2;
    }
    incorp::EntradaIncorporacao e;
    e.dataInicial = op["--de"];
    e.dataFinal = op["--ate"];
    e.arquivo = op["--arquivo"];
    if (!teste.empty()) {
        std::string lista;
        for (const auto& p : teste) lista += (lista.empty() ? "" : ",") + std::string(p.nome);
        std::cerr << "Atenção: execução de teste restrita às etapas (QUORVEL_ETAPAS): " << lista << '\n';
    }
    const incorp::ResultadoIncorporacao r = teste.empty() ? inc.incorpora(e) : inc.incorporaEtapas(e, teste);
    ui.encerraProgresso();
    if (simulacao) simulacao->encerra();
    if (r.fim == incorp::FimIncorporacao::Recusada) return 2;
    std::cout << '\n';
    for (const auto& l : inc.resumo.linhas()) std::cout << l << '\n';
    if (!r.arquivoResumo.empty()) std::cout << "Resumo guardado em: " << r.arquivoResumo << '\n';
    std::cout << std::flush;
    if (op.count("--resumo")) {
        std::string texto;
        if (!r.arquivoResumo.empty()) {
            std::ifstream f(r.arquivoResumo, std::ios::binary);
            std::stringstream ss;
            ss << f.rdbuf();
            texto = ss.str();
        } else {
            for (const auto& l : inc.resumo.linhas()) texto += l + "\n";
        }
        gravaSaida(op["--resumo"], texto, relatorio::leCabecalhoResumo(dm), inc.resumo.linhas(), argc, argv);
    }
    if (r.fim != incorp::FimIncorporacao::Concluida) return 1;
    // The run has said so (and the summary lists them).
    return r.diferencas.empty() ? 0 : 1;
}

// ------------------------------------------------------------- desincorporar

void imprimeLinhas(const incorp::ResultadoDesincorporacao& r) {
    for (const auto& [rotina, n] : r.linhas) std::cout << "  " << rotina << ": " << n << '\n';
}

int desincorporar(TDM& dm, InteracaoTerminal& ui, std::map<std::string, std::string>& op, const std::set<std::string>& flags) {
    incorp::Incorporacao inc(dm, ui);
    if (int rc = carregaNaPrefeitura(ui, inc, op["--arquivo"], "desincorporação")) return rc;
    const std::string nome = entidadeDoArquivo(dm, op["--entidade"]);
    ui.resposta = false; // an entity missing from the consolidated database is not created here
    if (!inc.ENTIDADE(nome)) {
        std::cerr << "Entidade de destino não encontrada na base da Prefeitura: nada a desincorporar.\n";
        return 2;
    }
    incorp::EntradaDesincorporacao e;
    e.dataInicial = op["--de"];
    e.dataFinal = op["--ate"];
    e.nomeEntidade = win1252ParaUtf8(aparar(nome));
    const bool simular = flags.count("--simular") > 0;
    if (!flags.count("--sim") && !simular) {
        const incorp::ResultadoDesincorporacao r = incorp::previaDesincorporacao(inc, e);
        if (r.fim == incorp::FimDesincorporacao::Recusada) return 2;
        std::cout << "Seria desincorporado o período de " << aparar(e.dataInicial) << " até " << aparar(e.dataFinal)
                  << " da entidade " << e.nomeEntidade << " (código " << inc.ctx.EMPRESA << " na base da Prefeitura):\n";
        imprimeLinhas(r);
        std::cerr << "Desincorporação não efetuada: confirme com --sim.\n";
        return 2;
    }
    ui.resposta = true;
    std::optional<incorp::Simulacao> simulacao;
    if (simular) {
        std::cout << incorp::kLinhaSimulacao << '\n' << std::flush;
        simulacao.emplace(inc);
    }
    const incorp::ResultadoDesincorporacao r = incorp::desincorpora(inc, e);
    ui.resposta = false;
    ui.encerraProgresso();
    if (simulacao) simulacao->encerra();
    switch (r.fim) {
    case incorp::FimDesincorporacao::Recusada:
    case incorp::FimDesincorporacao::NaoConfirmada: return 2;
    case incorp::FimDesincorporacao::Falhou: return 1;
    case incorp::FimDesincorporacao::Concluida:
    case incorp::FimDesincorporacao::Pendente: break;
    }
    imprimeLinhas(r);
    if (r.pendencias.empty()) return 0;
    std::cerr << "Ainda por desincorporar (" << r.pendencias.size() << "):\n";
    for (const auto& p : r.pendencias) std::cerr << "  " << p << '\n';
    return 1;
}

// ---------------------------------------------------------- incorporar-lote

// Every exchange file under --pasta, every entity in each, for the period;
// the overview printed and kept (text, and the printed report as PDF beside it).
int incorporarLote(TDM& dm, InteracaoTerminal& ui, std::map<std::string, std::string>& op,
                   const std::set<std::string>& flags, int argc, char** argv) {
    incorp::EntradaLote e;
    e.pasta = op["--pasta"];
    e.dataInicial = op["--de"];
    e.dataFinal = op["--ate"];
    if (op.count("--relacoes")) e.pastaRelacoes = op["--relacoes"];
    e.simular = flags.count("--simular") > 0;
    e.criarEntidade = flags.count("--criar-entidade") > 0;
    if (e.simular) std::cout << incorp::kLinhaSimulacao << '\n' << std::flush;
    const incorp::ResultadoLote r = incorp::incorporaLote(dm, ui, e);
    ui.encerraProgresso();
    std::cout << '\n';
    for (const auto& l : r.visaoGeral) std::cout << l << '\n';
    if (!r.arquivoVisaoGeral.empty()) {
        std::string pdf = r.arquivoVisaoGeral.substr(0, r.arquivoVisaoGeral.size() - 4) + ".pdf";
        relatorio::OpcoesRelatorio opcoes;
        opcoes.titulo = "INCORPORAÇÃO DE TODAS AS ENTIDADES";
        try {
            gravaSaida(pdf, {}, relatorio::leCabecalhoResumo(dm), r.visaoGeral, argc, argv, opcoes);
        } catch (const std::exception& ex) {
            std::cerr << "Atenção: " << ex.what() << '\n';
            pdf.clear();
        }
        std::cout << "Visão geral guardada em: " << r.arquivoVisaoGeral << (pdf.empty() ? "" : " e " + pdf) << '\n';
    }
    std::cout << std::flush;
    return r.saida;
}

// ------------------------------------------------------------------ situacao

// Where the consolidation stands in the consolidated database: per source
// entity, the months incorporated and missing, the last run, the totals per
// month; --saida writes it too (text, or the printed report as PDF).
int situacao(TDM& dm, InteracaoTerminal& ui, std::map<std::string, std::string>& op, int argc, char** argv) {
    incorp::Incorporacao inc(dm, ui);
    inc.preparaJanela();
    if (inc.tipoEntidadeBase() != 1) {
        std::cerr << "Erro: a situação da consolidação é vista na base da Prefeitura (entidade do tipo 1).\n";
        return 1;
    }
    int ano = inc.ctx.MEXER;
    if (op.count("--ano")) {
        int64_t a = 0;
        if (!inteiroDeTexto(op["--ano"], a) || a < 1900 || a > 9999) return uso();
        ano = static_cast<int>(a);
    }
    const incorp::SituacaoConsolidacao s = incorp::levantaSituacao(dm.Conexao, ano, incorp::pastaResumosPadrao());
    const std::vector<std::string> linhas = incorp::textoSituacao(s);
    for (const auto& l : linhas) std::cout << l << '\n';
    std::cout << std::flush;
    if (op.count("--saida")) {
        std::string texto;
        for (const auto& l : linhas) texto += l + "\n";
        relatorio::OpcoesRelatorio opcoes;
        opcoes.titulo = "SITUAÇÃO DA CONSOLIDAÇÃO";
        opcoes.larguraFixa = true;
        gravaSaida(op["--saida"], texto, relatorio::leCabecalhoResumo(dm), linhas, argc, argv, opcoes);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> op;
    std::set<std::string> flags;
    std::string comando;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--criar-entidade" || a == "--gravar" || a == "--sim" || a == "--simular") {
            flags.insert(a);
        } else if (a.rfind("--", 0) == 0) {
            if (i + 1 >= argc) return uso();
            op[a] = argv[++i];
        } else if (comando.empty()) {
            comando = a;
        } else {
            return uso();
        }
    }
    for (const auto& [k, v] : op)
        if (k != "--ini" && k != "--base" && k != "--ate-mes" && k != "--pasta" && k != "--arquivo" && k != "--entidade" &&
            k != "--relacao" && k != "--de" && k != "--ate" && k != "--resumo" && k != "--ano" && k != "--saida" &&
            k != "--relacoes")
            return uso();
    if (flags.count("--gravar") && comando != "relacionar") return uso();
    if (flags.count("--sim") && comando != "desincorporar") return uso();
    if (flags.count("--simular") && comando != "incorporar" && comando != "desincorporar" && comando != "incorporar-lote")
        return uso();
    if (flags.count("--criar-entidade") && comando != "relacionar" && comando != "incorporar" && comando != "incorporar-lote")
        return uso();
    if (comando.empty()) return uso();

    InteracaoTerminal ui;
    try {
        if (comando == "ler-xml") {
            if (!op.count("--arquivo")) return uso();
            return lerXml(op["--arquivo"]);
        }
        const bool lote = comando == "incorporar-lote";
        const bool periodo = comando == "incorporar" || comando == "desincorporar" || lote;
        const bool comFichas = comando == "relacionar" || periodo;
        if (comando != "verificar" && comando != "corrigir" && comando != "gerar-xml" && comando != "situacao" &&
            !comFichas)
            return uso();
        if ((op.count("--ano") || op.count("--saida")) && comando != "situacao") return uso();
        if (comFichas && !lote && (!op.count("--arquivo") || !op.count("--entidade"))) return uso();
        if (lote && (!op.count("--pasta") || op.count("--arquivo") || op.count("--entidade") || op.count("--relacao")))
            return uso();
        if (op.count("--relacoes") && !lote) return uso();
        if (periodo && (!op.count("--de") || !op.count("--ate"))) return uso();
        if (!periodo && (op.count("--de") || op.count("--ate"))) return uso();
        if (comando != "incorporar" && op.count("--resumo")) return uso();
        int mes = comFichas ? 12 : mesDe(op, comando == "gerar-xml");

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
        if (comando == "relacionar") return relacionar(dm, ui, op, flags);
        if (comando == "incorporar") return incorporar(dm, ui, op, flags, argc, argv);
        if (comando == "desincorporar") return desincorporar(dm, ui, op, flags);
        if (comando == "situacao") return situacao(dm, ui, op, argc, argv);
        if (comando == "incorporar-lote") return incorporarLote(dm, ui, op, flags, argc, argv);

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
        std::error_code ec;
        std::filesystem::create_directories(caminhoNativo(pasta), ec);
        if (ec) throw Erro("Não foi possível criar a pasta \"" + caminhoNativo(pasta) + "\": " + mensagemSistema(ec.value()) + ".");
        exporta::GeradorArquivo gerador(dm, ui);
        auto r = gerador.executa(mes, pasta);
        ui.encerraProgresso();
        if (r.fim == exporta::FimExportacao::Cancelada) return 2;
        std::cout << "Arquivo: " << r.arquivo << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "Erro: " << e.what() << '\n';
        return 1;
    }
}
