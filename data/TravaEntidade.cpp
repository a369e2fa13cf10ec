#include "data/TravaEntidade.h"

#include "common/Erro.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Transacao.h"

#include <cstring>

namespace kimb {

void TravasConexao::leTravas(std::optional<DataDMA>& trava, std::optional<DataDMA>& travaDiario) {
    trava.reset();
    travaDiario.reset();
    bd::Transacao t(c_);
    bd::Comando q(t, "SELECT TRAVA, TRAVADIARIO FROM CADCLI");
    q.abre();
    if (q.proxima()) {
        auto comoDMA = [&](size_t i, std::optional<DataDMA>& d) {
            if (q.nulo(i)) return;
            DataDMA r;
            q.data(i).paraAMD(r.ano, r.mes, r.dia);
            d = r;
        };
        comoDMA(0, trava);
        comoDMA(1, travaDiario);
        q.fechaCursor();
    }
    t.commit();
}

void TravasConexao::gravaTrava(const char* coluna, const DataDMA& data) {
    if (std::strcmp(coluna, "TRAVA") != 0 && std::strcmp(coluna, "TRAVADIARIO") != 0)
        throw Erro(std::string("Coluna de trava desconhecida: ") + coluna);
    c_.executa(std::string("UPDATE CADCLI SET ") + coluna + " = ?", {Valor(Data::deAMD(data.ano, data.mes, data.dia))});
}

void POE_TRAVA_ENTIDADE(bd::Conexao& c, const std::string& DT) {
    TravasConexao t(c);
    POE_TRAVA_ENTIDADE(t, DT);
}

} // namespace kimb
