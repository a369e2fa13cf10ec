#include "export/GeraArquivo.h"

#include "common/Erro.h"
#include "common/ErroSistema.h"
#include "common/Falhas.h"
#include "common/Interacao.h"
#include "common/funcoes.h"
#include "config/Caminhos.h"
#include "config/Ini.h"
#include "data/TravaEntidade.h"
#include "dm/BaseDados.h"
#include "data/Comando.h"
#include "data/Transacao.h"
#include "exchange/Pacote.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ibase.h>
#include <memory>
#include <unistd.h>
#include <utility>

namespace kimb::exporta {

namespace {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

// How a source value becomes the value of its packet column. Decided once per
// column pair from the two types; nearly every pair copies as it is.
enum class Conversao : unsigned char { Direta, Texto, Data, DataHora, Double, Inteiro };

bool ehTexto(TipoCampo t) {
    return t == TipoCampo::Texto || t == TipoCampo::TextoFixo || t == TipoCampo::Memo || t == TipoCampo::Blob;
}
bool ehInteiro(TipoCampo t) {
    return t == TipoCampo::SmallInt || t == TipoCampo::Inteiro || t == TipoCampo::BigInt;
}

Conversao conversao(TipoCampo origem, TipoCampo destino) {
    if (origem == destino) return Conversao::Direta;
    if (ehTexto(destino)) return ehTexto(origem) ? Conversao::Direta : Conversao::Texto;
    if (ehTexto(origem)) return Conversao::Direta; // the writer reports a text it cannot take
    switch (destino) {
    case TipoCampo::Data: return origem == TipoCampo::DataHora ? Conversao::Data : Conversao::Direta;
    case TipoCampo::DataHora: return origem == TipoCampo::Data ? Conversao::DataHora : Conversao::Direta;
    case TipoCampo::Double: return Conversao::Double;
    case TipoCampo::SmallInt:
    case TipoCampo::Inteiro:
    case TipoCampo::BigInt: return ehInteiro(origem) ? Conversao::Direta : Conversao::Inteiro;
    default: return Conversao::Direta; // decimals are rescaled by the writer
    }
}

struct Par {
    size_t origem;
    int destino;
    Conversao conv;
    size_t largura; // texts longer than this are cut (0: no limit)
};

// Source column -> packet column by name, without regard to case. When two
// source columns carry the same name (A.*, B.EMPRESA) the later one wins, as
// it did when each column was assigned in turn.
std::vector<Par> mapaColunas(const std::vector<Campo>& origem, const RecordSet& destino) {
    std::vector<Par> pares;
    std::vector<int> porDestino(destino.quantidadeCampos(), -1);
    for (size_t i = 0; i < origem.size(); ++i) {
        int j = destino.indiceCampo(origem[i].nome);
        if (j < 0) continue;
        const Campo& d = destino.campos()[static_cast<size_t>(j)];
        size_t largura = (d.tipo == TipoCampo::Texto || d.tipo == TipoCampo::TextoFixo) && d.tamanho > 0
                             ? static_cast<size_t>(d.tamanho) : 0;
        Par p{i, j, conversao(origem[i].tipo, d.tipo), largura};
        if (porDestino[static_cast<size_t>(j)] >= 0) pares[static_cast<size_t>(porDestino[static_cast<size_t>(j)])] = p;
        else {
            porDestino[static_cast<size_t>(j)] = static_cast<int>(pares.size());
            pares.push_back(p);
        }
    }
    return pares;
}

Valor converte(Valor v, Conversao c) {
    if (v.nulo()) return v;
    switch (c) {
    case Conversao::Direta: return v;
    case Conversao::Texto: return Valor(v.comoTexto());
    case Conversao::Data: return Valor(v.comoData());
    case Conversao::DataHora: return Valor(v.comoDataHora());
    case Conversao::Double: return Valor(v.comoDouble());
    case Conversao::Inteiro: return Valor(v.comoInteiro());
    }
    return v;
}

std::vector<Valor> parametrosDe(const Passo& p, int mes, int ano) {
    std::vector<Valor> r;
    r.reserve(p.parametros.size());
    for (Parametro x : p.parametros) r.emplace_back(x == Parametro::Mes ? mes : ano);
    return r;
}

std::string doisDigitos(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

// Removes the file (never a folder that took its name).
void removeArquivo(const std::string& caminho) {
    std::error_code ec;
    if (!fs::is_directory(caminho, ec)) fs::remove(caminho, ec);
}

} // namespace

std::string arquivoExportacao(const std::string& pasta) {
    return caminhoNativo(pasta + troca::kNomeArquivoPacote);
}

std::string leExercicio(TDM& dm) {
    const bool aberto = dm.QRCLIENTE.Active();
    if (!aberto) dm.QRCLIENTE.Open();
    std::string mexer;
    bool achou = false;
    if (dm.QRCLIENTE.quantidade() > 0) {
        dm.QRCLIENTE.primeiro();
        mexer = dm.QRCLIENTE.valor("MEXER").comoTexto();
        achou = true;
    }
    if (!aberto) dm.QRCLIENTE.Close();
    if (!achou) throw Erro("Cadastro do cliente (CADCLI) não encontrado.");
    // Trailing blanks of the stored text do not belong to the year.
    while (!mexer.empty() && mexer.back() == ' ') mexer.pop_back();
    bool numero = !mexer.empty() && mexer.size() <= 4;
    for (char c : mexer) numero = numero && c >= '0' && c <= '9';
    if (!numero) throw Erro("Exercício inválido no cadastro do cliente: \"" + mexer + "\".");
    return mexer;
}

GeradorArquivo::GeradorArquivo(TDM& dm, Interacao& ui) : dm_(dm), ui_(ui) {}

size_t GeradorArquivo::copiaPasso(const Passo& p, int mes, int ano) {
    bd::Transacao t(dm_.Conexao, bd::ModoTransacao::LeituraInstantanea);
    size_t n = copiaPasso(p, mes, ano, t);
    t.commit();
    return n;
}

size_t GeradorArquivo::copiaPasso(const Passo& p, int mes, int ano, bd::Transacao& t) {
    RecordSet& destino = dm_.cdsPrincipalAux.tabela(p.tabela);
    const std::vector<Valor> params = parametrosDe(p, mes, ano);

    long total = 0;
    {
        bd::Comando conta(t, sqlContagem(p));
        conta.abre(params);
        if (conta.proxima()) total = static_cast<long>(conta.inteiro(0));
        conta.fechaCursor();
    }
    bd::Comando c(t, p.sql);
    c.abre(params);
    const std::vector<Par> pares = mapaColunas(c.colunas(), destino);
    const size_t largura = destino.quantidadeCampos();
    destino.reserva(destino.linhasArmazenadas() + static_cast<size_t>(total));

    constexpr long kPassoLinhas = 1000;
    constexpr auto kPassoTempo = std::chrono::milliseconds(50);
    auto ultimo = Relogio::now();
    long feitas = 0, avisada = 0;
    if (total > 0) ui_.progresso(0, total, 1);
    while (c.proxima()) {
        std::vector<Valor> linha(largura);
        for (const Par& x : pares) {
            Valor v = converte(c.valor(x.origem), x.conv);
            if (x.largura && v.ehTexto() && v.texto().size() > x.largura) v = Valor(v.texto().substr(0, x.largura));
            linha[static_cast<size_t>(x.destino)] = std::move(v);
        }
        destino.acrescentaOriginal(std::move(linha));
        ++feitas;
        // The clock is read every 64 rows only; the bar moves every 1000 rows
        // or 50 ms, whichever comes first.
        if (feitas - avisada >= kPassoLinhas || ((feitas & 63) == 0 && Relogio::now() - ultimo >= kPassoTempo)) {
            if (feitas > total) total = feitas;
            ui_.progresso(feitas, total, 1);
            avisada = feitas;
            ultimo = Relogio::now();
        }
    }
    if (feitas > 0 && avisada != feitas) ui_.progresso(feitas, feitas > total ? feitas : total, 1);
    return static_cast<size_t>(feitas);
}

void verificaPastaExportacao(const std::string& arquivo) {
    const fs::path alvo(arquivo);
    const fs::path pasta = alvo.has_parent_path() ? alvo.parent_path() : fs::path(".");
    std::error_code ec;
    auto problema = [&](const std::string& oque) {
        return Erro("Não é possível gravar o arquivo \"" + arquivo + "\": " + oque + ".");
    };
    if (!fs::is_directory(pasta, ec)) {
        if (fs::exists(pasta, ec)) throw problema("\"" + pasta.string() + "\" não é uma pasta");
        throw problema("a pasta \"" + pasta.string() + "\" não existe");
    }
    if (fs::is_directory(alvo, ec)) throw problema(mensagemSistema(EISDIR));
    if (::access(pasta.c_str(), W_OK) != 0) throw problema(mensagemSistema(errno));
}

namespace {

// Takes the client row CADCLI for the period's close in `t`, so that no other
// session can hold it when the lock dates are written at the end. A row
// already held elsewhere ends the run at once, before any work.
void reservaCadastroCliente(bd::Transacao& t) {
    try {
        bd::Comando q(t, "SELECT TRAVA, TRAVADIARIO FROM CADCLI WITH LOCK");
        q.abre();
        while (q.proxima()) {
        }
    } catch (const bd::ErroBanco& e) {
        const int64_t g = e.gds();
        if (g == isc_lock_conflict || g == isc_lock_timeout || g == isc_deadlock || g == isc_update_conflict)
            throw Erro(kMsgCadastroEmUso);
        throw;
    }
}

} // namespace

ResultadoExportacao GeradorArquivo::executa(int mes, const std::string& pasta) {
    if (mes < 1 || mes > 12) throw Erro("Mês inválido: " + std::to_string(mes) + ".");
    ResultadoExportacao r;
    const std::string mexer = leExercicio(dm_);
    const int ano = std::stoi(mexer);
    r.arquivo = arquivoExportacao(pasta);

    troca::Pacote& pacote = dm_.cdsPrincipalAux;
    auto repouso = [this] {
        ui_.status("...");
        ui_.progresso(0, 0, 0);
        ui_.progresso(0, 0, 1);
    };
    // A run that does not end with a new file leaves no file at all: the old
    // one would be taken for this run's result.
    auto semArquivo = [&] {
        pacote.esvazia();
        repouso();
        removeArquivo(r.arquivo);
    };

    // Refused before any work: a folder the file cannot go into, a client
    // row another session holds.
    std::unique_ptr<bd::Transacao> fechamento;
    try {
        verificaPastaExportacao(r.arquivo);
        fechamento = std::make_unique<bd::Transacao>(dm_.Conexao, bd::ModoTransacao::Escrita, kEsperaCadastroCliente);
        reservaCadastroCliente(*fechamento);
    } catch (...) {
        removeArquivo(r.arquivo);
        throw;
    }

    ui_.progresso(0, kPartesProgressoGeral, 0);
    pacote.esvazia();
    const std::vector<Passo>& lista = passos();
    std::unique_ptr<troca::GravacaoPacote> gravacao;
    try {
        {
            // Every step reads the same picture of the database, whatever
            // other workstations commit meanwhile.
            bd::Transacao leitura(dm_.Conexao, bd::ModoTransacao::LeituraInstantanea);
            for (size_t k = 0; k < lista.size(); ++k) {
                const Passo& p = lista[k];
                ui_.status(p.status);
                size_t n = copiaPasso(p, mes, ano, leitura);
                ++r.passosExecutados;
                if (n > 0) {
                    r.linhas += n;
                    ++r.tabelasCopiadas;
                    ui_.progresso(0, 0, 1);
                    ui_.progresso(static_cast<long>(r.tabelasCopiadas), kPartesProgressoGeral, 0);
                    ui_.status("...");
                }
                if (k + 1 < lista.size() && ui_.cancelado()) {
                    semArquivo();
                    ui_.mensagem(TipoMensagem::Informacao, kTituloAtencao, kMsgCancelado);
                    r.fim = FimExportacao::Cancelada;
                    return r;
                }
            }
            leitura.commit();
        }
        repouso();
        // The whole file on disk under a temporary name first...
        gravacao = std::make_unique<troca::GravacaoPacote>(pacote, r.arquivo);
        pacote.esvazia();
        // ... then the period is closed and the file put in place together:
        // both lock dates in the transaction that holds the client row, the
        // file renamed over the target, the transaction committed. Any
        // failure leaves neither.
        r.dataTrava = doisDigitos(retorna_ultimo_dia_mes(static_cast<uint16_t>(mes), static_cast<uint16_t>(ano))) + "/" +
                      doisDigitos(mes) + "/" + mexer;
        POE_TRAVA_ENTIDADE(*fechamento, r.dataTrava);
        falhas::pontoDeMorte("exporta-travas-gravadas");
        gravacao->publica();
        fechamento->commit();
    } catch (...) {
        r.dataTrava.clear();
        gravacao.reset();
        semArquivo();
        throw;
    }
    ui_.mensagem(TipoMensagem::Aviso, kTituloAtencao, kMsgSucesso);
    r.fim = FimExportacao::Concluida;
    return r;
}

std::string lePastaExportacao() {
    return leIni(CaminhoDB("D") + kArquivoIniExportacao, kSecaoIniExportacao, kChaveIniExportacao, "");
}

void gravaPastaExportacao(const std::string& pasta) {
    ArquivoIni ini(CaminhoDB("D") + kArquivoIniExportacao);
    ini.escreve(kSecaoIniExportacao, kChaveIniExportacao, pasta);
    ini.salva();
}

} // namespace kimb::exporta
