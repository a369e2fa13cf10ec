// The incorporation run ("&Incorporar"): checks, the carried-over commitments
// decision, the steps in order (each its own unit of work), and the closing.
#include "incorporation/Incorpora.h"

#include "common/Erro.h"
#include "common/Interacao.h"
#include "common/Texto.h"
#include "common/funcoes.h"
#include "config/Caminhos.h"
#include "data/Gatilhos.h"
#include "data/TravaExecucao.h"
#include "dm/BaseDados.h"
#include "incorporation/execucao/Exercicio.h"
#include "incorporation/execucao/Simulacao.h"
#include "incorporation/resumo/ResumoArquivo.h"
#include "data/Transacao.h"

#include <chrono>
#include <ctime>
#include <optional>

namespace kimb::incorp {

namespace {

const char* const kTituloData = "Data da Incorporação";

// A date box holds nothing but its mask ("  /  /    ").
bool dataVazia(const std::string& texto) {
    for (char c : texto)
        if (c != ' ' && c != '/' && c != '\t') return false;
    return true;
}

Data paraData(const DataDMA& d) { return Data::deAMD(d.ano, d.mes, d.dia); }

struct Recusa {
    CampoIncorporacao foco;
    const char* titulo;
    std::string texto;
};

} // namespace

void Desconecta_Conecta(TDM& dm) {
    for (TConjunto* c : dm.auxiliares()) c->Close();
}

std::vector<std::string> passosSemRotina(const std::vector<PassoIncorporacao>& passos) {
    std::vector<std::string> r;
    for (const auto& p : passos)
        if (!p.rotina) r.push_back(p.nome);
    return r;
}

ResultadoIncorporacao Incorporacao::incorpora(const EntradaIncorporacao& entrada) {
    return incorporaEtapas(entrada, passosIncorporacao());
}

ResultadoIncorporacao Incorporacao::incorporaEtapas(const EntradaIncorporacao& entrada,
                                                    const std::vector<PassoIncorporacao>& passos) {
    ResultadoIncorporacao res;
    // The summary of this run starts empty.
    resumo.limpa();
    recusas_.clear();
    if (simulacao_) {
        resumo.acrescentaLinha(kLinhaSimulacao);
        resumo.acrescentaLinha(" ");
    }

    // --- checks: each refusal is one error box; nothing is written ----------
    auto recusa = [&](CampoIncorporacao foco, const char* titulo, const std::string& texto) {
        io_.mensagem(TipoMensagem::Erro, titulo, texto);
        res.fim = FimIncorporacao::Recusada;
        res.foco = foco;
        return res;
    };
    if (dataVazia(entrada.dataInicial))
        return recusa(CampoIncorporacao::DataInicial, kTituloData, "Digite a data Inicial para Incorporação da Entidade!");
    if (dataVazia(entrada.dataFinal))
        return recusa(CampoIncorporacao::DataFinal, kTituloData, "Digite a data Final para Incorporação da Entidade!");
    DataDMA inicio, fim;
    try {
        inicio = dataDeTexto(aparar(entrada.dataInicial));
    } catch (const Erro& e) {
        return recusa(CampoIncorporacao::DataInicial, kTituloData, std::string(e.what()) + "!");
    }
    try {
        fim = dataDeTexto(aparar(entrada.dataFinal));
    } catch (const Erro& e) {
        return recusa(CampoIncorporacao::DataFinal, kTituloData, std::string(e.what()) + "!");
    }
    if (comparaDatas(inicio, fim) > 0)
        return recusa(CampoIncorporacao::DataInicial, kTituloData, "Data Inicial deve ser menor que a Data Final!");
    if (aparar(ctx.EMPRESA_UG).empty())
        return recusa(CampoIncorporacao::EntidadeOrigem, "Entidade Origem", "Entidade Origem deve ser Informada!");
    if (aparar(ctx.EMPRESA).empty())
        return recusa(CampoIncorporacao::EntidadeDestino, "Entidade Destino", "Entidade Destino deve ser Informada!");
    if (entrada.fichasSemRelacionamento)
        return recusa(CampoIncorporacao::Fichas, "Fichas", "Existem Fichas sem Relacionamento, Relacione Todas as Fichas Antes!");
    if (const auto problemas = problemasRelacoes(); !problemas.empty())
        return recusa(CampoIncorporacao::Fichas, "Fichas", textoProblemasRelacoes(problemas));
    // The file's year and the period against the consolidated database's year.
    const auto exercicio = exercicioDoArquivo(pacote());
    const int anoBase = ctx.MEXER > 0 ? ctx.MEXER : static_cast<int>(conexao().valor("SELECT MEXER FROM CADCLI").comoInteiro());
    if (const auto r = recusaExercicio(exercicio, anoBase, paraData(inicio), paraData(fim)))
        return recusa(CampoIncorporacao::DataInicial, "Exercício", *r);
    // Nothing reports success for a step that does not exist.
    if (const auto faltam = passosSemRotina(passos); !faltam.empty()) {
        std::string lista;
        for (const auto& n : faltam) lista += (lista.empty() ? "" : ", ") + n;
        return recusa(CampoIncorporacao::Nenhum, "Incorporação",
                      "A incorporação não pode ser iniciada: estas etapas ainda não existem nesta versão do "
                      "programa:\n" + lista);
    }

    // One run at a time on the consolidated database, whatever the
    // workstation: held until this function returns.
    std::optional<bd::TravaExecucao> travaExecucao;
    try {
        travaExecucao.emplace(conexao(), "INCORPORACAO");
    } catch (const bd::ExecucaoEmAndamento& e) {
        return recusa(CampoIncorporacao::Nenhum, "Atenção", e.what());
    }

    // Triggers that a run killed since this connection was opened left off,
    // and the run's own triggers found off with nobody alive holding them,
    // are put back (and the person told) before any step relies on them.
    bd::recuperaGatilhos(conexao(), io_, gatilhosIncorporacao());

    ctx.DATAINICIAL = paraData(inicio);
    ctx.DATAFINAL = paraData(fim);
    // A period past the file's last month: said on the screen and at the top
    // of the summary; the run goes on.
    if (const auto aviso = avisoPeriodoAlemDoArquivo(exercicio, ctx.DATAFINAL)) {
        io_.mensagem(TipoMensagem::Aviso, "Atenção", *aviso);
        resumo.acrescentaLinha(" ATENÇÃO: " + *aviso);
        resumo.acrescentaLinha(" ");
    }

    // --- carried-over commitments: a period that starts in January does not
    // bring them again into a target entity that already holds some.
    {
        TConjunto& q = dm_.cdsIncorpResto;
        q.Close();
        q.Params = {Valor(Valor(ctx.EMPRESA).comoInteiro())};
        q.Open();
        int64_t restos = q.vazio() ? 0 : q.valor(0, q.campo("VALOR")).comoInteiro();
        q.Close();
        // Those that an earlier run of this same source entity brought (they
        // keep its provenance) are recognised by every step and so are not
        // brought twice; counting them would leave a run that was stopped
        // half-way unable to complete its carried-over commitments' payments
        // and orders when it is made again.
        if (restos > 0 && inicio.mes == 1)
            restos = conexao()
                         .valor("SELECT COUNT(*) FROM DESPES A INNER JOIN DESDIS B ON B.FICHA = A.FICHA "
                                "WHERE B.EMPRESA = ? AND B.BALCO LIKE '3211%' AND A.VADEM <> 0.00 "
                                "AND (A.PKEMP_UG IS NULL OR A.EMPRESA_UG IS DISTINCT FROM ?)",
                                {Valor(Valor(ctx.EMPRESA).comoInteiro()), Valor(Valor(ctx.EMPRESA_UG).comoInteiro())})
                         .comoInteiro();
        ctx.INCORPORA_RESTOS = restos <= 0 || inicio.mes != 1;
    }

    // --- the steps ------------------------------------------------------------
    const long partes = static_cast<long>(passos.size()) - 1;
    long feitas = 0;
    io_.progresso(0, partes, 0);
    const PassoIncorporacao* falho = nullptr;
    for (size_t i = 0; i < passos.size(); ++i) {
        const PassoIncorporacao& p = passos[i];
        const size_t desfeitasAntes = etapasDesfeitas_;
        try {
            p.rotina(*this);
            // A step that returned while its unit of work was undone did not
            // write what it says: that is a failure, not a step done.
            if (etapasDesfeitas_ != desfeitasAntes)
                throw Erro("a etapa terminou sem gravar o que fez (a transação foi desfeita).");
        } catch (const std::exception& e) {
            falho = &p;
            res.erro = e.what();
            break;
        }
        res.passosConcluidos.push_back(p.nome);
        Desconecta_Conecta(dm_);
        if (i + 2 < passos.size()) io_.progresso(++feitas, partes, 0);
    }

    // --- closing (also after a failure) --------------------------------------
    if (falho) {
        Desconecta_Conecta(dm_);
        res.fim = FimIncorporacao::Falhou;
        res.passoFalho = falho->nome;
        std::vector<std::string> feitos;
        for (size_t i = 0; i < res.passosConcluidos.size(); ++i) feitos.push_back(passos[i].rotulo);
        resumo.gravaInterrupcao(falho->rotulo, falho->nome, res.erro, feitos, passos.size());
    }
    // --- the check of what arrived against what was sent ------------------
    if (!falho) {
        try {
            const Conferencia c = confere(res.passosConcluidos);
            c.gravaNoResumo(resumo);
            for (const auto& d : c.diferencas) res.diferencas.push_back(d.passo + ": " + d.texto);
        } catch (const std::exception& e) {
            // Unchecked is not agreed: said in the summary and counted as a difference.
            const std::string texto = std::string("A conferência do arquivo com a base consolidada não pôde ser feita: ") + e.what();
            resumo.acrescentaLinha(Resumo::preencheTitulo("CONFERÊNCIA DO ARQUIVO COM A BASE CONSOLIDADA"));
            resumo.acrescentaLinha(" " + texto);
            resumo.acrescentaLinha(" ");
            res.diferencas.push_back(texto);
        }
    }
    io_.progresso(0, 0, 1);
    io_.status("...");
    io_.progresso(0, 0, 0);
    res.arquivoResumo = guardaResumo(entrada, res, passos.size());
    if (falho)
        io_.mensagem(TipoMensagem::Erro, "Erro",
                     "A etapa \"" + std::string(falho->rotulo) + "\" (" + falho->nome +
                         ") não pôde ser concluída e foi desfeita: nada dela foi gravado.\n\n" + res.erro +
                         "\n\nA incorporação parou nesta etapa. As etapas anteriores estão gravadas; uma nova "
                         "incorporação do mesmo arquivo e período completa o restante.");
    if (!res.diferencas.empty())
        io_.mensagem(TipoMensagem::Aviso, "Atenção",
                     "A conferência encontrou " + std::to_string(res.diferencas.size()) +
                         " diferença(s) entre os valores do arquivo e os da base consolidada.\n\nVeja \"CONFERÊNCIA\" "
                         "no Resumo da Incorporação.");
    if (io_.pergunta("Atenção", "Deseja visualizar o Resumo da Incorporação Detalhada por Entidade?") && mostraResumo)
        mostraResumo(resumo);
    fechaFichas();
    return res;
}

std::string Incorporacao::guardaResumo(const EntradaIncorporacao& entrada, const ResultadoIncorporacao& res,
                                       size_t etapas) {
    RegistroResumo r;
    r.quando = std::time(nullptr);
    r.banco = conexao().parametros().banco;
    r.arquivo = entrada.arquivo;
    r.empresa = ctx.EMPRESA;
    r.empresaUg = ctx.EMPRESA_UG;
    r.nomeEntidade = nomeEntidadeOrigem();
    r.dataInicial = aparar(entrada.dataInicial);
    r.dataFinal = aparar(entrada.dataFinal);
    r.incorporaRestos = ctx.INCORPORA_RESTOS;
    switch (res.fim) {
    case FimIncorporacao::Concluida:
        r.situacao = res.diferencas.empty() ? "concluída" : "concluída, com diferenças entre o arquivo e a base consolidada";
        break;
    case FimIncorporacao::Falhou: r.situacao = "interrompida na etapa " + res.passoFalho; break;
    case FimIncorporacao::Recusada: r.situacao = "recusada"; break;
    }
    // A run limited to some steps says so.
    if (etapas != passosIncorporacao().size())
        r.situacao += " (execução restrita a " + std::to_string(etapas) + " das " +
                      std::to_string(passosIncorporacao().size()) + " etapas)";
    r.recusas = recusas_;
    r.simulacao = simulacao_ != nullptr;
    if (r.simulacao) r.situacao = std::string(kLinhaSimulacao) + " (" + r.situacao + ")";
    std::string pasta = pastaResumos;
    if (pasta.empty()) pasta = pastaResumosPadrao();
    try {
        return gravaResumoEmArquivo(pasta, r, resumo);
    } catch (const std::exception& e) {
        io_.mensagem(TipoMensagem::Aviso, "Atenção",
                     std::string("O resumo desta incorporação não pôde ser guardado em arquivo:\n") + e.what());
        return {};
    }
}

Conferencia Incorporacao::confere(const std::vector<std::string>& passos) {
    if (simulacao_) return incorp::confere(*simulacao_, pacote(), ctx, passos);
    return incorp::confere(conexao(), pacote(), ctx, passos);
}

std::string Incorporacao::nomeEntidadeOrigem() {
    try {
        const RecordSet& emp = pacote().tabela("TABEMPRESA");
        const int ce = emp.campo("EMPRESA"), cn = emp.campo("NOME");
        for (size_t i = 0; i < emp.linhasArmazenadas(); ++i) {
            const EstadoLinha st = emp.estado(i);
            if (st == EstadoLinha::Excluida || st == EstadoLinha::Descartada) continue;
            if (emp.valor(i, ce).comoTexto() == aparar(ctx.EMPRESA_UG)) return win1252ParaUtf8(aparar(emp.valor(i, cn).comoTexto()));
        }
    } catch (const Erro&) {
    }
    return {};
}

} // namespace kimb::incorp
