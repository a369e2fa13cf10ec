#pragma once
// The incorporation engine: loads an exchange file into the consolidated
// database's data module, resolves the target entity, matches allocations and
// runs the incorporation steps, speaking to the person only through
// Interacao. The window and quorvel-cli drive the same engine.
//
// Progress through Interacao: status(texto) is the step's status line;
// progresso(n, total, 0) the run's overall bar (steps), progresso(i, linhas, 1)
// the current step's rows; progresso(0, 0, barra) puts a bar at rest.
#include "incorporation/conferencia/Conferencia.h"
#include "incorporation/execucao/Contexto.h"
#include "incorporation/carga/Fichas.h"
#include "incorporation/resumo/Resumo.h"
#include "data/Valor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kimb {
class TDM;
class TConjunto;
class Interacao;
class RecordSet;
namespace bd {
class Conexao;
class ErroBanco;
class Transacao;
} // namespace bd
namespace troca {
class Pacote;
}
} // namespace kimb

namespace kimb::incorp {

class Etapa;
class Incorporacao;
struct EntradaDesincorporacao;
struct ResultadoDesincorporacao;

// One step of the run: its name (the routine's), the label of its status
// line, and the routine.
struct PassoIncorporacao {
    const char* nome;
    const char* rotulo;
    void (*rotina)(Incorporacao&);
};

// The run's steps, in run order.
const std::vector<PassoIncorporacao>& passosIncorporacao();
// The triggers that the steps of a run and the disincorporation switch off
// (each step names its own). A run that finds one of them off with nobody
// alive holding it puts it back before its first step, and says so.
const std::vector<std::string>& gatilhosIncorporacao();

// What the person gave for a run: the two date boxes as typed (DD/MM/AAAA;
// blank or "  /  /" when empty) and whether the allocation matching still
// shows allocations without a target (the red rows' notice).
struct EntradaIncorporacao {
    std::string dataInicial;
    std::string dataFinal;
    bool fichasSemRelacionamento = false;
    // The exchange file, for the record of the run.
    std::string arquivo;
};

enum class FimIncorporacao {
    Concluida, // every step ran and was committed
    Recusada,  // a check refused the run: nothing was written
    Falhou,    // a step failed: it was undone, the run stopped there
};

// The input a refused run points the person to.
enum class CampoIncorporacao { Nenhum, DataInicial, DataFinal, EntidadeOrigem, EntidadeDestino, Fichas };

struct ResultadoIncorporacao {
    FimIncorporacao fim = FimIncorporacao::Concluida;
    CampoIncorporacao foco = CampoIncorporacao::Nenhum;
    std::vector<std::string> passosConcluidos; // names of the steps committed, in run order
    std::string passoFalho;                    // the step that failed (its name)
    std::string erro;                          // the failure's text
    std::string arquivoResumo;                 // the summary's text file ("" when none was written)
    // The closing check of a run that ended: amounts of the file that differ
    // from those in the consolidated database ("ETAPA: keys: amounts"); when
    // the check itself could not be made, its error is the one line.
    std::vector<std::string> diferencas;
};

// The step reset: the four auxiliary sets of the data module closed, without
// filter and index.
void Desconecta_Conecta(TDM& dm);
// Steps of `passos` that have no routine yet.
std::vector<std::string> passosSemRotina(const std::vector<PassoIncorporacao>& passos);

// A relation refused: the class and source allocation it concerns, and why
// (UTF-8, naming both allocations).
struct ProblemaRelacao {
    ClasseFicha classe;
    int64_t fichaUg;
    std::string texto;
};

// The problems as one message for the person.
std::string textoProblemasRelacoes(const std::vector<ProblemaRelacao>& problemas);

class Incorporacao {
public:
    Incorporacao(TDM& dm, Interacao& io);
    ~Incorporacao();

    TDM& dm() { return dm_; }
    Interacao& io() { return io_; }
    bd::Conexao& conexao();
    troca::Pacote& pacote();
    ContextoIncorporacao ctx;
    // The summary of the current (or last) run.
    Resumo resumo;

    // ---- before a run: the file, the entity, the allocation matching --------
    // (Carga.cpp, Fichas.cpp)

    // Window display: MEXER from the client record (cdscliente); returns the
    // owner's name (CLNT1, UTF-8) for the caption of the expense lookup panel.
    std::string preparaJanela();
    // Entity type of the open database's own entity (1: the consolidated database).
    int tipoEntidadeBase();

    // The file loading for a chosen path (workstation or native form): the
    // file's folder must be readable and the file must exist (each failure:
    // its message, false); the path is remembered in vivirar.ini when that
    // file exists and `lembra`; the file is loaded into the packet and the
    // entity list (cdsLookEntidade) made from its TABEMPRESA rows. True when
    // the checks passed ("Carregar &Arquivo" then enabled). A file the packet
    // cannot read throws kimb::Erro after the checks passed; the packet and
    // the entity list then keep what they held.
    bool CARREGA_ENTIDADE(const std::string& caminho, bool lembra = true);
    // The path last tested by the file loading.
    const std::string& arquivo() const { return ARQUIVO_; }

    // Target-entity resolution for the source entity named `nome` (WIN1252,
    // as in the entity list): sets EMPRESA_UG from the file and EMPRESA from
    // the consolidated database, found by code and name, by name, or by tax
    // number (CGC); otherwise asks whether to create it and, on Yes, creates
    // it with the next code. False when the person declines, when the entity
    // is not in the file, or when the database refused the new entity.
    // A target found that cannot take the source (the consolidating entity
    // itself, or an entity that already holds another source code) is
    // refused with its reason (entidadeRecusada then true).
    bool ENTIDADE(const std::string& nome);
    bool entidadeRecusada = false;

    // "Carregar &Arquivo": the entity (message when `nome` is blank), its
    // resolution, the matching sets, `montadas` (the window refreshes its
    // grids there), and the warning about red rows.
    enum class ResultadoCarga {
        SemEntidade, // no entity chosen: message shown
        Recusada,    // ENTIDADE answered false
        Pronta,      // matching sets built
    };
    ResultadoCarga carregaArquivo(const std::string& nome, const std::function<void()>& montadas = {});

    // Builds the four matching sets for EMPRESA / EMPRESA_UG: the target
    // entity's allocations with the provenance earlier runs stored, then each
    // source allocation of the file matched by provenance, by classification,
    // or appended without a target. Rows of the target that nothing relates
    // to are left out. After it the sets hold no deleted rows: a row's storage
    // position is its place in the grid.
    void montaFichas();
    // The matching set of a class (in the data module).
    RecordSet& fichas(ClasseFicha c);
    // State of row `linha` of a class's set (a row past the end reads as
    // related automatically).
    EstadoFicha estadoFicha(ClasseFicha c, size_t linha);

    // The notice that some allocation still lacks a target (the window's
    // lblInformativoFicha): set by the matching's walk and by a red row
    // being shown; cleared by a new matching, by confirming or cancelling a
    // relation. The run refuses to start while it is set.
    bool avisoFicha = false;
    // Source allocations of the related classes still without a target
    // (class, storage position), computed from the sets themselves.
    std::vector<std::pair<ClasseFicha, size_t>> fichasSemDestino();

    // The relations that cannot be written (ProblemaRelacao), checked against
    // the database before a run or a saving: a target that is not positive,
    // two source allocations of a class on one target, a target of another
    // entity or of another class. One entry per source allocation concerned.
    std::vector<ProblemaRelacao> problemasRelacoes();

    // Manual relation. The candidates for row `linha` of a class (its target
    // allocations of the same classification) are loaded into the class's
    // lookup set (cdsLocalizaDesDis or cdsLocalizaRecDis); false, and nothing
    // loaded, when the row already has a target.
    bool abreLocaliza(ClasseFicha c, size_t linha);
    TConjunto& conjuntoLocaliza(ClasseFicha c);
    // "&Confirmar": asks; on Yes relates row `linha` to the lookup set's row
    // `linhaLocaliza` and answers true.
    bool confirmaRelacao(ClasseFicha c, size_t linha, size_t linhaLocaliza);
    // Relates without asking (FICHA := ficha, RELACIONADO := "S"); hides the notice.
    void relaciona(ClasseFicha c, size_t linha, int64_t ficha);
    // "Cancela&r": hides the notice.
    void cancelaRelacao() { avisoFicha = false; }
    // The Delete key: the row loses its target (RELACIONADO unchanged).
    void removeRelacao(ClasseFicha c, size_t linha);

    // "Gravar": the relations of the budget-expense, budget-revenue and
    // extra-revenue sets written to the target's allocations, in one unit of
    // work: an allocation the target has gets the provenance (FICHA_UG,
    // EMPRESA_UG); a number it lacks becomes a new allocation. A row the
    // database refuses is reported and the others are saved.
    void Gravar();
    // One class of it inside the caller's step (the run's allocation steps
    // write the same way).
    void gravaFichas(Etapa& e, ClasseFicha c);
    // Empties the matching sets and closes the database allocation sets.
    void fechaFichas();

    // "Desincorporar" of the window: the disincorporation of the target
    // entity EMPRESA for the period typed (Desincorpora.h).
    ResultadoDesincorporacao BtnDesincorpClick(const EntradaDesincorporacao& entrada);

    // --- the run ("&Incorporar") ------------------------------------------------
    // The checks (each refusal is an error box; nothing is written), the
    // triggers a killed run left off put back (and said), the
    // carried-over-commitments decision, every step of passosIncorporacao()
    // in order, each one unit of work, with the step reset after it and the
    // overall bar; then the closing: status "...", bar at rest, the summary
    // kept as a text file, the question whether to see it (mostraResumo on
    // Yes) and the matching sets closed (fechaFichas: a new run needs a new
    // "Carregar &Arquivo"). Refused while any step of the table
    // has no routine. A step that fails is undone whole and ends the run; its
    // error is shown naming it, and the summary lists the steps done.
    ResultadoIncorporacao incorpora(const EntradaIncorporacao& entrada);
    // The same run over the given steps only: for tests, and for runs that the
    // person explicitly limits to some steps (quorvel-cli in test mode).
    ResultadoIncorporacao incorporaEtapas(const EntradaIncorporacao& entrada, const std::vector<PassoIncorporacao>& passos);
    // The closing check of a run (Conferencia.h) over the movement steps
    // named in `passos`, with the context and the loaded file as they stand.
    Conferencia confere(const std::vector<std::string>& passos);
    // Shows the summary (the window's summary window); called when the person
    // answers Yes to the closing question.
    std::function<void(const Resumo&)> mostraResumo;
    // Folder of the summaries' text files; empty: "Incorporacoes/" beside the
    // person's settings file.
    std::string pastaResumos;

    // Reports a row the database refused: the error translation shows it to
    // the person; the refusal is also kept for the run's record.
    void relataRecusa(const std::string& etapa, const bd::ErroBanco& e);
    // Reports a row the step itself refused (a key without counterpart, a
    // number range that is full): `motivo` (UTF-8) is shown to the person and
    // kept for the run's record.
    void relataRecusa(const std::string& etapa, const std::string& motivo);
    // Refusals of the current run ("ETAPA: message").
    const std::vector<std::string>& recusas() const { return recusas_; }

    // The consolidated commitment key of the incorporated commitment with
    // these source keys (source commitment, source allocation) of the current
    // source entity; null when there is none. Answered from a set of the
    // incorporated commitments loaded once (inside the step's transaction) and
    // reloaded on a miss, so commitments written earlier in the run are found.
    Valor Traz_PKEMP(Etapa& e, const std::string& pkempUg, const std::string& fichaUg);
    // A commitment the current step has just written joins the set.
    void registraCompromisso(int64_t pkemp, const std::string& pkempUg, const std::string& fichaUg);
    // Forgets the commitment-key set (after a step was undone).
    void esqueceCompromissos();

    // Counted by Etapa: a unit of work undone (not committed).
    void etapaDesfeita() { ++etapasDesfeitas_; }

    // A dry run (Simulacao.h): the one transaction every unit of work of the
    // run joins, rolled back at its end; null in a real run.
    bd::Transacao* simulacao() const { return simulacao_; }
    void defineSimulacao(bd::Transacao* t) { simulacao_ = t; }
    // First column of the first row of a query outside the steps' units of
    // work: in the dry run's transaction when there is one (it sees what the
    // run wrote), else in a transaction of its own.
    Valor valorForaDasEtapas(const std::string& sql);

private:
    std::string guardaResumo(const EntradaIncorporacao& entrada, const ResultadoIncorporacao& res, size_t etapas);
    std::string nomeEntidadeOrigem();

    TDM& dm_;
    Interacao& io_;
    std::string ARQUIVO_;
    std::vector<std::string> recusas_;
    size_t etapasDesfeitas_ = 0;
    bd::Transacao* simulacao_ = nullptr;
    struct CachePkemp;
    std::unique_ptr<CachePkemp> cachePkemp_;
};

} // namespace kimb::incorp
