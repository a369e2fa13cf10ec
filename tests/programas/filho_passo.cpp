// A budget-change step as the incorporation runs it, for the tests that kill
// a process half-way (QUORVEL_MATA_EM) or make a statement fail
// (QUORVEL_FALHA_TEXTO): triggers of the allocation balances off, the lock
// date lifted inside the unit of work, one budget change written in the
// closed period, commit.
//
//   filho_passo BANCO
//
// Messages go to stdout as "titulo: texto". Exit status 0 when committed, 1
// on a failure.
#include "common/Falhas.h"
#include "common/Interacao.h"
#include "data/Bloqueios.h"
#include "data/Gatilhos.h"
#include "dm/BaseDados.h"

#include <cstdio>
#include <exception>

using namespace kimb;

namespace {
class Imprime : public Interacao {
public:
    bool pergunta(const std::string&, const std::string&) override { return false; }
    void mensagem(TipoMensagem, const std::string& titulo, const std::string& texto) override {
        std::printf("%s: %s\n", titulo.c_str(), texto.c_str());
        std::fflush(stdout);
    }
};
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 64;
    Imprime ui;
    try {
        TDM dm(ui, false);
        dm.conectaEm(argv[1]);
        bd::GatilhosDesligados gatilhos(dm.Conexao, {"TI_DESALD_SALDOFICHA", "TU_DESALD_SALDOFICHA"}, ui);
        bd::Transacao t(dm.Conexao);
        bd::TravaLevantada trava(t);
        dm.qrAtualiza(t, "INSERT INTO DESALD (NLANC, FICHA, DECRETO, VALOR, DTLAN) VALUES (?, ?, ?, ?, ?)",
                      {Valor(1), Valor(1), Valor(1), Valor(Decimal{10050, 2}), Valor(Data::deAMD(2024, 2, 15))});
        falhas::pontoDeMorte("meio-do-passo");
        t.commit();
        std::puts("passo concluído");
        return 0;
    } catch (const std::exception& e) {
        std::printf("Erro: %s\n", e.what());
        return 1;
    }
}
