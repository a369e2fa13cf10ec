/*
 * Runs the incorporation of every entity found in a folder of exchange files and builds the
 * batch's text overview. arquivosDoLote lists the files. For each file, incorporaLote first loads
 * it with a throwaway Incorporacao to learn which entities have allocations. It then gives each
 * entity its own Incorporacao, with InteracaoLote answering the questions, and records one
 * EntidadeLote per entity or per unreadable file. Each entity's exit status is folded into the
 * batch's with pior, and its counts and totals are read back from its run's summary by leResumo.
 * The overview lines are assembled only after every file is done, then written to a new file in
 * the summaries folder.
 */
#include "incorporation/lote/Lote.h"

#include "common/Erro.h"
#include "common/Interacao.h"
#include "common/Texto.h"
#include "config/Caminhos.h"
#include "data/RecordSet.h"
#include "dm/BaseDados.h"
#include "exchange/Pacote.h"
#include "incorporation/Incorpora.h"
#include "incorporation/carga/Carga.h"
#include "incorporation/carga/ArquivoRelacoes.h"
#include "incorporation/execucao/Simulacao.h"
#include "incorporation/resumo/ResumoArquivo.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace kimb::incorp {

namespace {

// The person's channel with the questions answered: Yes to creating a
// missing target entity only when asked for, No to everything else.
class InteracaoLote : public Interacao {
public:
    // Each instance wraps the person's channel for one Incorporacao. The loading pass passes criar
    // false, so nothing is created while a file is only being read.
    InteracaoLote(Interacao& io, bool criar) : io_(io), criar_(criar) {}
    void status(const std::string& t) override { io_.status(t); }
    void progresso(long a, long t, int b) override { io_.progresso(a, t, b); }
    // Every question is still shown as an information message with the answer given, so the log
    // records it. Example: with criar true, a text containing "Deseja Criar?" gets Sim; any other
    // text, or criar false, gets Não.
    bool pergunta(const std::string& titulo, const std::string& texto) override {
        const bool sim = criar_ && texto.find("Deseja Criar?") != std::string::npos;
        io_.mensagem(TipoMensagem::Informacao, titulo, texto + (sim ? " (resposta: Sim)" : " (resposta: Não)"));
        return sim;
    }
    void mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) override {
        io_.mensagem(tipo, titulo, texto);
        // Only the first error is kept. incorporaLote uses it as the reason when loading fails or
        // a run is refused.
        if (tipo == TipoMensagem::Erro && ultimoErro.empty()) ultimoErro = texto;
    }
    bool cancelado() override { return io_.cancelado(); }
    void aguarde(const std::string& t) override { io_.aguarde(t); }
    void fimAguarde() override { io_.fimAguarde(); }
    std::string ultimoErro;

private:
    Interacao& io_;
    bool criar_;
};

// Picks the worse of two exit statuses by weight: 0 weighs 0, 2 weighs 1, anything else weighs 2.
// Example: pior(2, 1) compares weights 1 and 2 and returns 1. On equal weight the first argument
// wins.
int pior(int a, int b) {
    auto peso = [](int s) { return s == 0 ? 0 : s == 2 ? 1 : 2; };
    return peso(a) >= peso(b) ? a : b;
}

// Source entities of the loaded file that have allocations in it, by code.
std::vector<std::pair<int64_t, std::string>> entidadesComFichas(troca::Pacote& p) {
    // Codes referenced by either allocation table; a table without an EMPRESA field adds nothing
    // instead of failing.
    std::set<int64_t> comFichas;
    for (const char* t : {"DESDIS", "RECDIS"}) {
        const RecordSet& rs = p.tabela(t);
        const int f = rs.indiceCampo("EMPRESA");
        if (f < 0) continue;
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i)
            if (!rs.valor(i, f).nulo()) comFichas.insert(rs.valor(i, f).comoInteiro());
    }
    std::vector<std::pair<int64_t, std::string>> r;
    const RecordSet& emp = p.tabela("TABEMPRESA");
    const int ce = emp.campo("EMPRESA"), cn = emp.campo("NOME");
    for (size_t i = 0; i < emp.linhasArmazenadas(); ++i) {
        const EstadoLinha e = emp.estado(i);
        // Deleted or discarded rows and rows without a code are skipped, so only live entities of
        // the file are run.
        if (e == EstadoLinha::Excluida || e == EstadoLinha::Descartada || emp.valor(i, ce).nulo()) continue;
        const int64_t codigo = emp.valor(i, ce).comoInteiro();
        if (comFichas.count(codigo)) r.emplace_back(codigo, emp.valor(i, cn).comoTexto());
    }
    // Sorting by code then name and keeping the first of each code gives one entry per code,
    // ordered by code, which is the order the batch runs in.
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.first == b.first; }), r.end());
    return r;
}

// Counts and totals of the summary's rows.
void leResumo(const Resumo& resumo, EntidadeLote& e) {
    // Reads back the five-line blocks that Resumo::gravaAnalise writes: a title starting with "*",
    // then Registros, Incorporados, Rejeitados and the first total line. Other lines, such as an
    // interruption's block, do not match and are passed over.
    const auto& l = resumo.linhas();
    // Takes the number after the first ':'; a line that does not parse counts as zero rather than
    // stopping the batch.
    auto depois = [](const std::string& s) {
        try {
            return static_cast<int64_t>(std::stoll(s.substr(s.find(':') + 1)));
        } catch (...) {
            return int64_t{0};
        }
    };
    // The bound i + 4 < size keeps all five lines of a block inside the summary.
    for (size_t i = 0; i + 4 < l.size(); ++i) {
        if (l[i].empty() || l[i][0] != '*' || l[i + 1].rfind(" Registros:", 0) != 0) continue;
        std::string titulo = l[i];
        // The title is what lies between the first and last double space. Example: "****  EMPENHO
        // ****" gives "EMPENHO", and its total line " Total Empenhado: 1.234,56" then adds
        // "EMPENHO: 1.234,56".
        const size_t a = titulo.find("  "), b = titulo.rfind("  ");
        if (a != std::string::npos && b > a) titulo = titulo.substr(a + 2, b - a - 2);
        e.lidas += depois(l[i + 1]);
        e.incorporadas += depois(l[i + 2]);
        e.rejeitadas += depois(l[i + 3]);
        e.totais.push_back(titulo + ":" + l[i + 4].substr(l[i + 4].find(':') + 1));
    }
}

std::string agora(const char* formato) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r is the POSIX reentrant form. The 64-byte buffer fits both formats used here.
    localtime_r(&t, &tm);
    char b[64];
    std::strftime(b, sizeof b, formato, &tm);
    return b;
}

} // namespace

std::vector<std::string> arquivosDoLote(const std::string& pasta) {
    std::vector<std::string> r;
    std::error_code ec;
    const std::string raiz = caminhoNativo(pasta);
    // A missing folder throws. An empty one instead yields an empty list, and the batch then ends
    // with status 2.
    if (!fs::is_directory(raiz, ec)) throw Erro("Pasta não encontrada: " + pasta);
    // Permission-denied subfolders are skipped. Any other iteration error ends the walk, keeping
    // the files found so far.
    for (auto it = fs::recursive_directory_iterator(raiz, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string p = it->path().string();
        std::string ext = it->path().extension().string();
        // The extension is compared upper-cased, so ".xml" and ".Xml" also count; the file's
        // content is then checked by arquivoIncorporacaoValido.
        for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (ext == ".XML" && arquivoIncorporacaoValido(p)) r.push_back(p);
    }
    // Sorted by full path so reruns visit the files in the same order.
    std::sort(r.begin(), r.end());
    return r;
}

ResultadoLote incorporaLote(TDM& dm, Interacao& io, const EntradaLote& entrada) {
    ResultadoLote res;
    const std::vector<std::string> arquivos = arquivosDoLote(entrada.pasta);
    // With no files the batch's status starts at 2, so an empty folder is not reported as done.
    if (arquivos.empty()) res.saida = 2;
    for (size_t a = 0; a < arquivos.size(); ++a) {
        const std::string& arquivo = arquivos[a];
        // The loading pass answers No to every question, since nothing should be created just to
        // read the file.
        InteracaoLote ioCarga(io, false);
        std::vector<std::pair<int64_t, std::string>> entidades;
        try {
            // This Incorporacao only loads the file and goes out of scope before any entity runs;
            // each entity gets a fresh one.
            Incorporacao carga(dm, ioCarga);
            carga.preparaJanela();
            if (carga.tipoEntidadeBase() != 1)
                throw Erro("A incorporação é feita na base da Prefeitura (entidade do tipo 1).");
            if (!carga.CARREGA_ENTIDADE(arquivo, false)) throw Erro(ioCarga.ultimoErro);
            entidades = entidadesComFichas(carga.pacote());
        } catch (const std::exception& e) {
            EntidadeLote x;
            x.arquivo = arquivo;
            x.saida = 1;
            x.situacao = std::string("o arquivo não pôde ser lido: ") + e.what();
            res.saida = pior(res.saida, x.saida);
            res.entidades.push_back(std::move(x));
            continue;
        }
        if (entidades.empty()) res.arquivosSemEntidade.push_back(arquivo);
        for (const auto& [codigo, nome] : entidades) {
            EntidadeLote x;
            x.arquivo = arquivo;
            x.codigo = std::to_string(codigo);
            x.nome = win1252ParaUtf8(aparar(nome));
            io.status("Arquivo " + std::to_string(a + 1) + " de " + std::to_string(arquivos.size()) + ": entidade " +
                      x.codigo + " - " + x.nome);
            // Questions during this entity's run may create the target entity, as the input asks.
            InteracaoLote ioEnt(io, entrada.criarEntidade);
            try {
                Incorporacao inc(dm, ioEnt);
                if (!entrada.pastaResumos.empty()) inc.pastaResumos = entrada.pastaResumos;
                inc.preparaJanela();
                std::optional<Simulacao> simulacao;
                // The dry run wraps inc before the target entity is looked up, so every later step
                // of this entity comes after it.
                if (entrada.simular) simulacao.emplace(inc);
                // A false return means the target entity was neither found nor, when allowed,
                // created. The entity is then refused with status 2.
                if (!inc.ENTIDADE(nome)) {
                    x.saida = 2;
                    x.situacao = entrada.criarEntidade ? "recusada: a entidade de destino não pôde ser criada"
                                                       : "recusada: entidade de destino não encontrada na base da "
                                                         "Prefeitura (crie-a, ou peça a criação)";
                } else {
                    x.destino = inc.ctx.EMPRESA;
                    inc.montaFichas();
                    std::vector<std::string> problemas;
                    // The relations file for this entity is "<pastaRelacoes>/<code>.csv". When it
                    // does not exist, only the matching built by montaFichas is used.
                    if (!entrada.pastaRelacoes.empty()) {
                        const fs::path r = fs::path(caminhoNativo(entrada.pastaRelacoes)) / (x.codigo + ".csv");
                        std::error_code ec;
                        std::map<std::pair<ClasseFicha, int64_t>, int> linhas;
                        if (fs::exists(r, ec))
                            for (const auto& [n, texto] : aplicaRelacoes(inc, r.string(), linhas)) problemas.push_back(texto);
                    }
                    // Problems from the file and from the matching itself are checked before
                    // unmatched allocations, so a refusal names the relations first.
                    for (const auto& p : inc.problemasRelacoes()) problemas.push_back(p.texto);
                    const auto sem = inc.fichasSemDestino();
                    if (!problemas.empty()) {
                        x.saida = 2;
                        x.situacao = "recusada: relações que não podem ser gravadas:";
                        for (const auto& t : problemas) x.situacao += " " + t;
                        // A refused entity closes its allocations without running the
                        // incorporation.
                        inc.fechaFichas();
                    } else if (!sem.empty()) {
                        x.saida = 2;
                        x.situacao = "recusada: " + std::to_string(sem.size()) + " ficha(s) sem ficha de destino:";
                        // Each unmatched allocation is listed by class and its FICHA_UG value.
                        for (const auto& [c, i] : sem)
                            x.situacao += std::string(" ") + nomeClasseFicha(c) + " " +
                                          inc.fichas(c).valor(i, inc.fichas(c).campo("FICHA_UG")).comoTexto();
                        inc.fechaFichas();
                    } else {
                        EntradaIncorporacao e;
                        e.dataInicial = entrada.dataInicial;
                        e.dataFinal = entrada.dataFinal;
                        e.arquivo = arquivo;
                        const ResultadoIncorporacao r = inc.incorpora(e);
                        x.resumo = r.arquivoResumo;
                        leResumo(inc.resumo, x);
                        // The status depends on the outcome. A refusal gives 2 and a failure gives
                        // 1. A concluded run gives 0, or 1 when the check found differences.
                        switch (r.fim) {
                        case FimIncorporacao::Recusada:
                            x.saida = 2;
                            x.situacao = "recusada: " + ioEnt.ultimoErro;
                            break;
                        case FimIncorporacao::Falhou:
                            x.saida = 1;
                            x.situacao = "interrompida na etapa " + r.passoFalho + ": " + r.erro;
                            break;
                        case FimIncorporacao::Concluida:
                            x.saida = r.diferencas.empty() ? 0 : 1;
                            x.situacao = "concluída";
                            break;
                        }
                        // A refusal gets no verdict. Otherwise, with no differences, the verdict
                        // reads "sem diferenças" when the run concluded and "não feita" after a
                        // failure.
                        if (r.fim != FimIncorporacao::Recusada)
                            x.conferencia = r.diferencas.empty()
                                                ? std::string(r.fim == FimIncorporacao::Concluida ? "sem diferenças" : "não feita")
                                                : std::to_string(r.diferencas.size()) + " diferença(s)";
                    }
                }
                // Ends the dry run once the entity's outcome is set.
                if (simulacao) simulacao->encerra();
            } catch (const std::exception& e) {
                // An exception fails only this entity, with status 1; the batch goes on with the
                // next one.
                x.saida = 1;
                x.situacao = std::string("falhou: ") + e.what();
            }
            res.saida = pior(res.saida, x.saida);
            res.entidades.push_back(std::move(x));
        }
    }

    // The overview.
    std::vector<std::string>& v = res.visaoGeral;
    // A dry run's overview starts with kLinhaSimulacao, which levantaSituacao's header reader
    // takes as a dry run and skips.
    if (entrada.simular) {
        v.push_back(kLinhaSimulacao);
        v.push_back(" ");
    }
    v.push_back(Resumo::preencheTitulo("INCORPORAÇÃO DE TODAS AS ENTIDADES"));
    v.push_back(" Data: " + agora("%d/%m/%Y %H:%M:%S"));
    v.push_back(" Pasta: " + entrada.pasta);
    v.push_back(" Período: " + aparar(entrada.dataInicial) + " a " + aparar(entrada.dataFinal));
    // The entity count includes the entries of unreadable files.
    v.push_back(" Arquivos: " + std::to_string(arquivos.size()) + "; entidades: " + std::to_string(res.entidades.size()));
    for (const EntidadeLote& x : res.entidades) {
        v.push_back(" ");
        v.push_back(" Arquivo: " + x.arquivo);
        // Entries for unreadable files have no code, so only their file and result lines appear.
        if (!x.codigo.empty())
            v.push_back(" Entidade " + x.codigo + " - " + x.nome +
                        (x.destino.empty() ? std::string() : " (entidade " + x.destino + " na base consolidada)"));
        v.push_back(" Resultado: " + x.situacao + " (saída " + std::to_string(x.saida) + ")");
        if (x.lidas || x.incorporadas || x.rejeitadas)
            v.push_back(" Linhas: lidas " + std::to_string(x.lidas) + ", incorporadas " + std::to_string(x.incorporadas) +
                        ", rejeitadas " + std::to_string(x.rejeitadas));
        for (const auto& t : x.totais) v.push_back("    " + t);
        if (!x.conferencia.empty()) v.push_back(" Conferência: " + x.conferencia);
        if (!x.resumo.empty()) v.push_back(" Resumo guardado em: " + x.resumo);
    }
    for (const auto& a : res.arquivosSemEntidade) {
        v.push_back(" ");
        v.push_back(" Arquivo: " + a);
        v.push_back(" Nenhuma entidade com fichas neste arquivo.");
    }
    if (arquivos.empty()) v.push_back(" Nenhum arquivo de incorporação (INCORP_DETALHADA.XML) encontrado na pasta.");
    v.push_back(" ");
    v.push_back(" Saída: " + std::to_string(res.saida));

    // The overview goes beside the summaries. Its leading spaces and title line leave
    // levantaSituacao's reader without entity lines, so the overview is not counted as a run.
    std::string pasta = entrada.pastaResumos.empty() ? pastaResumosPadrao() : entrada.pastaResumos;
    try {
        std::error_code ec;
        fs::create_directories(pasta, ec);
        std::string base = (fs::path(pasta) / (agora("%Y-%m-%d_%H-%M-%S") + "_todas-as-entidades" +
                                               (entrada.simular ? "_simulacao" : ""))).string();
        std::string caminho = base + ".txt";
        // A name already taken gets "-2", "-3" and so on, so earlier overviews are never
        // overwritten.
        for (int n = 2; fs::exists(caminho, ec); ++n) caminho = base + "-" + std::to_string(n) + ".txt";
        std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
        for (const auto& l : v) f << l << '\n';
        f.flush();
        // The path is recorded only when every write succeeded. Errors from creating the folder or
        // writing are swallowed, which leaves the path empty and triggers the warning below.
        if (f) res.arquivoVisaoGeral = caminho;
    } catch (const std::exception&) {
    }
    if (res.arquivoVisaoGeral.empty())
        io.mensagem(TipoMensagem::Aviso, "Atenção", "A visão geral do lote não pôde ser guardada em " + pasta);
    return res;
}

} // namespace kimb::incorp
