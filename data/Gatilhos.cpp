#include "Gatilhos.h"

#include "Conexao.h"
#include "common/Erro.h"

namespace kimb::bd {

void alteraGatilho(Conexao& c, const std::string& nome, bool ativo) {
    c.executa("ALTER TRIGGER " + identificador(nome) + (ativo ? " ACTIVE" : " INACTIVE"));
}

bool gatilhoAtivo(Conexao& c, const std::string& nome) {
    Valor v = c.valor("SELECT COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?",
                      {identificador(nome)});
    if (v.nulo()) throw kimb::Erro("Gatilho " + nome + " não encontrado na base de dados.");
    return v.comoInteiro() == 0;
}

GatilhosDesligados::GatilhosDesligados(Conexao& c, std::vector<std::string> nomes) : c_(c) {
    try {
        for (const auto& n : nomes) {
            if (!gatilhoAtivo(c_, n)) continue;
            alteraGatilho(c_, n, false);
            desligados_.push_back(n);
        }
    } catch (...) {
        try { restaura(); } catch (...) {}
        throw;
    }
}

GatilhosDesligados::~GatilhosDesligados() {
    try {
        restaura();
    } catch (...) {
        // Nothing more can be done here; the trigger stays off in the database.
    }
}

void GatilhosDesligados::restaura() {
    std::string falhas;
    while (!desligados_.empty()) {
        std::string n = desligados_.back();
        desligados_.pop_back();
        try {
            alteraGatilho(c_, n, true);
        } catch (const std::exception& e) {
            falhas += (falhas.empty() ? "" : "\n") + n + ": " + e.what();
        }
    }
    if (!falhas.empty()) throw kimb::Erro("Não foi possível religar os gatilhos:\n" + falhas);
}

void defineGerador(Conexao& c, const std::string& nome, int64_t valor) {
    c.executa("SET GENERATOR " + identificador(nome) + " TO " + std::to_string(valor));
}

int64_t proximoGerador(Conexao& c, const std::string& nome, int64_t incremento) {
    return c.valor("SELECT GEN_ID(" + identificador(nome) + ", " + std::to_string(incremento) + ") FROM RDB$DATABASE").comoInteiro();
}

int64_t valorGerador(Conexao& c, const std::string& nome) { return proximoGerador(c, nome, 0); }

} // namespace kimb::bd
