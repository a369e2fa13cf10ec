#pragma once
// Database triggers and generators switched and moved by the program.
// Names reach SQL only after validation as identifiers.
#include <cstdint>
#include <string>
#include <vector>

namespace kimb::bd {

class Conexao;

// ALTER TRIGGER name ACTIVE|INACTIVE, committed in a transaction of its own.
void alteraGatilho(Conexao& c, const std::string& nome, bool ativo);
// True when the trigger is active; throws kimb::Erro when it does not exist.
bool gatilhoAtivo(Conexao& c, const std::string& nome);

// Switches a list of triggers off and, on every way out, puts each back in
// the state it had before (a trigger that was already off stays off).
class GatilhosDesligados {
public:
    GatilhosDesligados(Conexao& c, std::vector<std::string> nomes);
    ~GatilhosDesligados();
    GatilhosDesligados(const GatilhosDesligados&) = delete;
    GatilhosDesligados& operator=(const GatilhosDesligados&) = delete;
    // Restores now; throws on failure (the destructor swallows errors).
    void restaura();

private:
    Conexao& c_;
    std::vector<std::string> desligados_; // the ones this object switched off
};

// SET GENERATOR name TO valor (the next value handed out is valor + 1).
void defineGerador(Conexao& c, const std::string& nome, int64_t valor);
// GEN_ID(name, incremento) in a transaction of its own.
int64_t proximoGerador(Conexao& c, const std::string& nome, int64_t incremento = 1);
// Current value without moving the generator.
int64_t valorGerador(Conexao& c, const std::string& nome);

} // namespace kimb::bd
