#pragma once
// The person, as the tests play it: records every message and status text and
// answers questions from a queue (No when the queue is empty).
#include "common/Interacao.h"

#include <deque>
#include <string>
#include <vector>

namespace kimb::teste {

class InteracaoTeste : public Interacao {
public:
    struct Mensagem {
        TipoMensagem tipo;
        std::string titulo, texto;
    };
    std::vector<Mensagem> mensagens;
    std::vector<std::string> perguntas;
    std::vector<std::string> estados;
    std::deque<bool> respostas;
    bool cancelar = false;

    void status(const std::string& t) override { estados.push_back(t); }
    bool pergunta(const std::string& titulo, const std::string& texto) override {
        perguntas.push_back(titulo + "|" + texto);
        if (respostas.empty()) return false;
        bool r = respostas.front();
        respostas.pop_front();
        return r;
    }
    void mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) override {
        mensagens.push_back({tipo, titulo, texto});
    }
    bool cancelado() override { return cancelar; }
};

} // namespace kimb::teste
