#pragma once
// The one channel through which the engine speaks to the person: status text,
// progress, a Yes/No question and a message box. The windows, the command-line
// tool and the tests each provide their own implementation.
//
// All texts crossing this interface are UTF-8; database text (WIN1252) is
// converted with win1252ParaUtf8 before it is put into a message.
#include <string>

namespace kimb {

enum class TipoMensagem { Informacao, Aviso, Erro };

class Interacao {
public:
    virtual ~Interacao() = default;

    // Status line of the running operation ("Gerando Empenhos...").
    virtual void status(const std::string& texto) { (void)texto; }
    // Progress of the current operation; `barra` picks one of several bars
    // (0 = the main one, 1 = the step's own).
    virtual void progresso(long atual, long total, int barra = 0) { (void)atual; (void)total; (void)barra; }
    // A Yes/No question; No is the default answer.
    virtual bool pergunta(const std::string& titulo, const std::string& texto) = 0;
    // A modal message box.
    virtual void mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) = 0;
    // True when the person asked to stop the running operation.
    virtual bool cancelado() { return false; }
    // The wait window ("Aguarde..." with the line `texto`) shown while a long
    // operation runs without questions; fimAguarde() closes it. The engine
    // closes it on every way out, before its last message.
    virtual void aguarde(const std::string& texto) { (void)texto; }
    virtual void fimAguarde() {}
    // Asks the program to end once the current event returns (after a
    // failure it cannot go on from, such as a deadlock).
    virtual void pedeEncerramento() {}
};

// Silent implementation: answers every question with the given answer and
// keeps the last message; used where nobody is there to ask.
class InteracaoSilenciosa : public Interacao {
public:
    explicit InteracaoSilenciosa(bool resposta = false) : resposta_(resposta) {}
    bool pergunta(const std::string&, const std::string&) override { return resposta_; }
    void mensagem(TipoMensagem, const std::string&, const std::string& texto) override { ultima = texto; }
    std::string ultima;
private:
    bool resposta_;
};

} // namespace kimb
