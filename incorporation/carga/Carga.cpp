// The file loading, the entity list and the target entity of an incorporation.
#include "Carga.h"

#include "common/Erro.h"
#include "common/Interacao.h"
#include "common/Texto.h"
#include "config/Caminhos.h"
#include "config/Ini.h"
#include "dm/BaseDados.h"
#include "data/Indice.h"
#include "exchange/Pacote.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/Incorpora.h"

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kimb::incorp {

namespace {

const char* const kAtencao = "Atenção";

// The settings path is the program folder joined directly with the file name, so pastaPrograma
// must end with a separator.
std::string arquivoIni() { return pastaPrograma() + kArquivoIniIncorporacao; }

// The row of the file's TABEMPRESA named `nome` (both trimmed); npos when none.
size_t linhaEntidade(const RecordSet& emp, const std::string& nome) {
    const int cNome = emp.campo("NOME");
    const std::string procurado = aparar(nome);
    for (size_t i = 0; i < emp.linhasArmazenadas(); ++i) {
        const EstadoLinha e = emp.estado(i);
        // Rows marked deleted or discarded in the package are skipped, so only live entities can
        // be chosen.
        if (e == EstadoLinha::Excluida || e == EstadoLinha::Descartada) continue;
        if (aparar(emp.valor(i, cNome).comoTexto()) == procurado) return i;
    }
    // When two live rows share a trimmed name, the first stored row is returned.
    return static_cast<size_t>(-1);
}

} // namespace

bool arquivoIncorporacaoValido(const std::string& caminho) {
    // Only the presence of the word is checked, anywhere in the upper-cased path, so a matching
    // folder name is enough.
    return maiusculasAscii(caminho).find(kNomeIncorporacao) != std::string::npos;
}

std::string mensagemArquivoInvalido() {
    return "Atenção o arquivo de incorporação é inválido! No inicío do nome do arquivo deve existir a palavra \"INC\" e "
           "ter a extensão \".XML\"";
}

std::string caminhoLembrado() {
    ArquivoIni ini(arquivoIni());
    if (!ini.existe()) return {};
    // Upper-cased to match the path list; an absent key gives whatever ArquivoIni::le returns for
    // it.
    return maiusculasAscii(ini.le(kSecaoIniIncorporacao, kChaveIniIncorporacao));
}

void lembraCaminho(const std::string& caminho) {
    ArquivoIni ini(arquivoIni());
    // A missing settings file is left missing: nothing is remembered and no error is raised.
    if (!ini.existe()) return;
    ini.escreve(kSecaoIniIncorporacao, kChaveIniIncorporacao, caminho);
    ini.salva();
}

const std::vector<std::string>& mesesDoPeriodo() {
    static const std::vector<std::string> meses = {"01-Janeiro", "02-Fevereiro", "03-Março",   "04-Abril",
                                                   "05-Maio",    "06-Junho",     "07-Julho",   "08-Agosto",
                                                   "09-Setembro", "10-Outubro",  "11-Novembro", "12-Dezembro"};
    return meses;
}

Data inicioDoMes(int mes, int ano) {
    if (mes < 1 || mes > 12) throw Erro("Mês inválido: " + std::to_string(mes) + ".");
    // Year and day are not checked here; only the month is validated.
    return Data::deAMD(ano, mes, 1);
}

Data fimDoMes(int mes, int ano) {
    // December is handled apart because inicioDoMes(13, ano) would throw; for other months the day
    // before the next month's first is taken, e.g. fimDoMes(2, 2024) is the day before 1 March
    // 2024, 29 February.
    if (mes == 12) return Data::deAMD(ano, 12, 31);
    return Data{inicioDoMes(mes + 1, ano).dias - 1};
}

std::string pastaDoArquivo(const std::string& caminhoNativo) {
    fs::path p(caminhoNativo);
    fs::path pasta = p.parent_path();
    // A bare file name has no parent, so "." stands for the current folder.
    return pasta.empty() ? std::string(".") : pasta.string();
}

bool pastaLegivel(const std::string& pasta) {
    std::error_code ec;
    // Needs both read and execute access: read to list the folder, execute to reach files inside
    // it.
    return fs::is_directory(pasta, ec) && ::access(pasta.c_str(), R_OK | X_OK) == 0;
}

// ------------------------------------------------------------------ engine

std::string Incorporacao::preparaJanela() {
    TConjunto& cli = dm_.cdscliente;
    cli.garanteAberto();
    // MEXER is taken from the first client row only, and is left as it was when the client table
    // is empty.
    if (!cli.vazio()) ctx.MEXER = static_cast<int>(cli.valor(0, cli.campo("MEXER")).comoInteiro());
    // The name read from CADCLI is stored as Windows-1252 and converted for display.
    return win1252ParaUtf8(dm_.Conexao.valor("SELECT CLNT1 FROM CADCLI").comoTexto());
}

int Incorporacao::tipoEntidadeBase() {
    TConjunto& cli = dm_.cdscliente;
    cli.garanteAberto();
    // 0 when no client row exists; otherwise the first row's TIPO.
    return cli.vazio() ? 0 : static_cast<int>(cli.valor(0, cli.campo("TIPO")).comoInteiro());
}

bool Incorporacao::CARREGA_ENTIDADE(const std::string& caminho, bool lembra) {
    // Paths in the list are upper case, as the suite keeps them; the file is
    // found without regard to case.
    const std::string nativo = caminhoNativo(caminho);
    const std::string pasta = pastaDoArquivo(nativo);
    // The folder is checked first so that the message names the folder when the whole path is
    // unreachable.
    if (!pastaLegivel(pasta)) {
        io_.mensagem(TipoMensagem::Erro, kAtencao, "Arquivo não foi encontrado no caminho \"" + pasta + "\"!");
        return false;
    }
    // ARQUIVO_ is set before the file itself is checked, so it holds the path even when the next
    // check fails.
    ARQUIVO_ = caminho;
    std::error_code ec;
    if (!fs::is_regular_file(nativo, ec)) {
        io_.mensagem(TipoMensagem::Erro, kAtencao, "Arquivo de importação não foi encontrado no caminho \"" + caminho + "\"!");
        return false;
    }
    if (lembra) {
        // Remembering happens before the package is read, and its failure is only a warning.
        try {
            lembraCaminho(caminho);
        } catch (const std::exception& e) {
            // The file is still loaded; only the remembering failed.
            io_.mensagem(TipoMensagem::Aviso, kAtencao, e.what());
        }
    }
    troca::carregaPacote(pacote(), nativo);
    RecordSet& lista = dm_.cdsLookEntidade;
    // The lookup list is emptied and its filter and index cleared before refilling, so entities of
    // a previous file do not remain and the new rows are not hidden.
    lista.esvazia();
    lista.limpaFiltroEIndice();
    const RecordSet& emp = pacote().tabela("TABEMPRESA");
    const int cEmp = emp.campo("EMPRESA"), cNome = emp.campo("NOME");
    for (size_t i = 0; i < emp.linhasArmazenadas(); ++i) {
        const EstadoLinha e = emp.estado(i);
        if (e == EstadoLinha::Excluida || e == EstadoLinha::Descartada) continue;
        lista.acrescentaOriginal({emp.valor(i, cEmp), emp.valor(i, cNome)});
    }
    return true;
}

namespace {

// Why the target entity `alvo` cannot take the source entity `origem`, or "".
std::string alvoImproprio(Etapa& e, const Valor& alvo, const Valor& origem) {
    // An empty string means no objection, including when the target code is not found at all.
    RecordSet rs("cdsAux");
    e.carrega(rs, "SELECT TIPO, EMPRESA_UG FROM TABEMPRESA WHERE EMPRESA = ?", {alvo});
    if (rs.vazio()) return {};
    if (rs.valor(0, rs.campo("TIPO")).comoInteiro() == 1) return "ela é a própria entidade consolidadora.";
    const Valor ug = rs.valor(0, rs.campo("EMPRESA_UG"));
    // A target already linked to a source code is refused only when that code differs from the
    // incoming one, so loading the same source again is accepted.
    if (!ug.nulo() && ug.comoInteiro() != origem.comoInteiro())
        return "ela já recebe a entidade de código " + ug.comoTexto() + " de outro arquivo.";
    // Either allocation table holding rows of this target tagged with another source code refuses
    // it as well.
    for (const char* tabela : {"DESDIS", "RECDIS"}) {
        const Valor outra = e.valor("SELECT FIRST 1 EMPRESA_UG FROM " + std::string(tabela) +
                                        " WHERE EMPRESA = ? AND EMPRESA_UG IS NOT NULL AND EMPRESA_UG <> ?",
                                    {alvo, origem});
        if (!outra.nulo())
            return "suas fichas já estão relacionadas à entidade de código " + outra.comoTexto() + " de outro arquivo.";
    }
    return {};
}

} // namespace

bool Incorporacao::ENTIDADE(const std::string& nome) {
    // Reset on every call and set only when a found target is refused, so callers can tell a
    // refusal from a not-found or a declined creation.
    entidadeRecusada = false;
    const RecordSet& emp = pacote().tabela("TABEMPRESA");
    const size_t linha = linhaEntidade(emp, nome);
    if (linha == static_cast<size_t>(-1)) {
        io_.mensagem(TipoMensagem::Erro, kAtencao,
                     "Entidade " + win1252ParaUtf8(aparar(nome)) + " não encontrada no arquivo carregado.");
        return false;
    }
    const Valor codigo = emp.valor(linha, emp.campo("EMPRESA"));
    const Valor tipo = emp.valor(linha, emp.campo("TIPO"));
    const std::string nomeArquivo = aparar(emp.valor(linha, emp.campo("NOME")).comoTexto());
    const std::string cgc = aparar(emp.valor(linha, emp.campo("CGC")).comoTexto());
    // The source code is stored before any lookup and stays set even when the call then returns
    // false.
    ctx.EMPRESA_UG = codigo.comoTexto();

    Etapa e(*this, "TABEMPRESA");
    RecordSet achadas("cdsAux");
    // By code, with the same name (compared trimmed, in upper case).
    e.carrega(achadas, "SELECT EMPRESA, NOME FROM TABEMPRESA A WHERE A.EMPRESA = ? AND A.TIPO = ?", {codigo, tipo});
    // The code alone is not enough: the stored name must match too, compared trimmed and
    // upper-cased in ASCII.
    bool achou = !achadas.vazio() &&
                 maiusculasAscii(aparar(achadas.valor(0, achadas.campo("NOME")).comoTexto())) == maiusculasAscii(nomeArquivo);
    // By name: both sides upper-cased by the database, so that accented
    // letters compare alike.
    if (!achou) {
        e.carrega(achadas, "SELECT EMPRESA, NOME FROM TABEMPRESA A WHERE UPPER(A.NOME) = UPPER(CAST(? AS VARCHAR(80))) "
                           " AND A.TIPO = ?",
                  {Valor(nomeArquivo), tipo});
        achou = !achadas.vazio();
    }
    // By tax number; an entity without one is never taken for another
    // entity without one.
    if (!achou && !cgc.empty()) {
        // This lookup ignores TIPO, unlike the two before it.
        e.carrega(achadas, "SELECT EMPRESA FROM TABEMPRESA A WHERE A.CGC = ?", {Valor(cgc)});
        achou = !achadas.vazio();
    }
    if (achou) {
        const Valor alvo = achadas.valor(0, achadas.campo("EMPRESA"));
        // Never into the consolidating entity itself, nor into an entity that
        // already holds another source entity's rows: their books would mix.
        const std::string motivo = alvoImproprio(e, alvo, codigo);
        if (!motivo.empty()) {
            entidadeRecusada = true;
            io_.mensagem(TipoMensagem::Erro, kAtencao,
                         "A entidade " + win1252ParaUtf8(nomeArquivo) + " (" + codigo.comoTexto() +
                             " no arquivo) não pode ser incorporada na entidade " + alvo.comoTexto() +
                             " da base da Prefeitura: " + motivo);
            return false;
        }
        ctx.EMPRESA = alvo.comoTexto();
        // Only this path and the creation path commit the step; a refused target returns without
        // committing.
        e.commit();
        return true;
    }
    if (!io_.pergunta(kAtencao, "Entidade: " + win1252ParaUtf8(nomeArquivo) +
                                    " não encontrada na base da Prefeitura, Deseja Criar?"))
        return false;
    // The new entity takes one past the highest code, e.g. 13 when the highest is 12, or 1 in an
    // empty table.
    const Valor proxima = e.valor("SELECT COALESCE(MAX(EMPRESA), 0) + 1 AS EMPRESA FROM TABEMPRESA");
    const std::string anterior = ctx.EMPRESA;
    // ctx.EMPRESA holds the new code while the package row is copied, and the previous value is
    // restored if the copy fails.
    ctx.EMPRESA = proxima.comoTexto();
    if (!e.copia(emp, linha, "TABEMPRESA", "TABEMPRESA")) {
        ctx.EMPRESA = anterior;
        return false;
    }
    e.commit();
    return true;
}

Incorporacao::ResultadoCarga Incorporacao::carregaArquivo(const std::string& nome, const std::function<void()>& montadas) {
    // A blank or spaces-only name is rejected before any lookup.
    if (aparar(nome).empty()) {
        io_.mensagem(TipoMensagem::Erro, "Entidade Incorporada", "Informe a Entidade a ser Incorporada!");
        return ResultadoCarga::SemEntidade;
    }
    // Any false from ENTIDADE (not found, unfit target, declined or failed creation) becomes
    // Recusada; entidadeRecusada tells the unfit case apart.
    if (!ENTIDADE(nome)) return ResultadoCarga::Recusada;
    montaFichas();
    // The callback runs after the allocation sets are built and before the warning about unmatched
    // rows is shown.
    if (montadas) montadas();
    if (avisoFicha)
        io_.mensagem(TipoMensagem::Aviso, "Fichas",
                     "As Linhas em vermelho precisam ter suas fichas informadas porque não foi encontrada nenhuma ficha "
                     "correspondente na base da Prefeitura(CLIQUE NA LINHA EM VERMELHO PARA HABILITAR OPÇÕES DE "
                     "RELACIONAMENTO).");
    return ResultadoCarga::Pronta;
}

} // namespace kimb::incorp
