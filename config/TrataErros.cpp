/*
 * Looks in an upper-cased copy of the engine's error text for known patterns and shows, through
 * Interacao, one message for each pattern found, so a single text can open several messages; the
 * generic message shows only when none matched. RETORNA cuts the constraint name from the original
 * text at the position found in the copy.
 */
#include "config/TrataErros.h"

#include "common/Erro.h"
#include "common/Texto.h"

namespace kimb {
namespace {

// Line breaks of the messages (the old boxes used carriage returns).
const std::string CR = "\n";
const std::string CR2 = "\n\n";

void erro(Interacao& io, const std::string& texto) { io.mensagem(TipoMensagem::Erro, "Erro", texto); }

} // namespace

std::string RETORNA(const std::string& Msg, std::size_t I) {
    if (I >= Msg.size()) return "\n";
    std::size_t aspas = Msg.find('"', I);
    std::size_t fim = aspas == std::string::npos ? Msg.size() : aspas + 1;
    return "\n" + Msg.substr(I, fim - I);
}

bool Tratar_Erro(Interacao& io, const std::string& Msg, const ConsultaBloqueio& consulta) {
    // Patterns are searched in the text upper-cased in the ASCII range only;
    // byte positions are the same in both texts.
    const std::string M = maiusculasAscii(Msg);
    const auto tem = [&](const char* padrao) { return M.find(padrao) != std::string::npos; };
    bool tratado = false;

    if (tem("DEADLOCK")) {
        io.mensagem(TipoMensagem::Aviso, "Atenção",
                    "Ocorreram Problemas e o sistema será finalizado!" + CR2 +
                        "Tente novamente! Se persistir o problema entre em contato com seu representante ou "
                        "suporte técnico, informando o problema abaixo." +
                        CR2 + "Descrição do problema: " + CR + Msg);
        // The message is shown before the end is asked for, and the other patterns are still
        // checked.
        io.pedeEncerramento();
        tratado = true;
    }
    if (std::size_t i = M.find("VALOR_MENOR_ANULADO"); i != std::string::npos) {
        // The extract is cut from Msg, not from M, so the person sees the original case; this
        // works because the byte positions agree.
        erro(io, "Atenção!!! " + CR2 +
                     "Erro de checagem! Com essa alteração o valor poderá ficar negativo devido já existir uma "
                     "anulação! " +
                     CR + "A Operação será cancelada." + CR2 + " Checagem:" + RETORNA(Msg, i));
        tratado = true;
    }
    if (std::size_t i = M.find("FK_"); i != std::string::npos) {
        erro(io, "Atenção!!! " + CR2 +
                     "Existem Registros que dependem do Registro que você está tentando alterar ou excluir..." + CR +
                     "A Operação será cancelada." + CR2 + " Erro de chave estrangeira:" + RETORNA(Msg, i));
        tratado = true;
    }
    if (tem("UNIQUE INDEX") || tem("PK_")) {
        // This message ends with the upper-cased text M, not with Msg.
        erro(io, "Atenção!!! " + CR2 + "Violação de Chave Primária! Registro já Existe..." + CR2 +
                     "A Operação será cancelada." + CR + M);
        tratado = true;
    }
    if (tem("MUST HAVE A VALUE")) {
        erro(io, "Atenção!!! " + CR2 + "Campo de Preencimento Obrigatório!!!" + CR2 + "Favor Informar um Valor");
        tratado = true;
    }
    if (tem("COLUMN UNKNOWN")) {
        erro(io, "Atenção!!! " + CR2 + "Campo não encontrado na Tabela do Banco de Dados..." + CR +
                     "Efetuar Atualização do KORVEN..." + CR2 +
                     "Pode ser Necessário Atualizar o Banco do Exercicio Anterior" + CR2 +
                     "Erro Campo Não Encontrado:" + M);
        tratado = true;
    }
    // The accented letters in these patterns stay in lower case because only ASCII letters are
    // upper-cased in M.
    if (tem("OPERAçãO NãO PERMITIDA, BANCO DE DADOS BLOQUEADO!") || tem("FALHA CATASTRóFICA")) {
        try {
            // A missing lookup is thrown so that it takes the same path as a failing one.
            if (!consulta) throw Erro("Sem consulta do bloqueio.");
            InfoBloqueio b = consulta();
            // Only an exact "S" after trimming names the locking user; any other value shows the
            // engine's text alone.
            if (aparar(b.bloqbanco) == "S")
                erro(io, "Atenção!!! " + CR2 + "Operação não permitida, banco de dados bloqueado para manutenção!" +
                             CR2 + "A Operação será cancelada." + CR2 + "Usuário responsável pelo bloqueio: " +
                             b.bloqnome + CR + "Mensagem do usuário: " + b.bloqmsg + CR2 + "Erro:" + Msg);
            else
                erro(io, Msg);
            tratado = true;
        } catch (...) {
            // not handled: the generic message below
        }
    }
    // Reached with tratado false only when no branch above showed anything.
    if (!tratado) erro(io, "Ocorreram Problemas..." + CR + Msg);
    return true;
}

} // namespace kimb
