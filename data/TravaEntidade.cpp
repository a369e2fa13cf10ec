/*
 * Reads and writes CADCLI's two lock dates for BaseTravas through one Transacao, either owned or
 * borrowed, and provides the two POE_TRAVA_ENTIDADE entry points that choose which.
 */
#include "data/TravaEntidade.h"

#include "common/Erro.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Transacao.h"

#include <cstring>

namespace kimb {

TravasConexao::TravasConexao(bd::Conexao& c)
    : propria_(std::make_unique<bd::Transacao>(c)), t_(*propria_) {}

TravasConexao::TravasConexao(bd::Transacao& t) : t_(t) {}

TravasConexao::~TravasConexao() = default;

void TravasConexao::leTravas(std::optional<DataDMA>& trava, std::optional<DataDMA>& travaDiario) {
    trava.reset();
    travaDiario.reset();
    bd::Comando q(t_, "SELECT TRAVA, TRAVADIARIO FROM CADCLI");
    q.abre();
    // Only the first CADCLI row is read; with no row, or a null column, the date stays empty.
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
}

void TravasConexao::gravaTrava(const char* coluna, const DataDMA& data) {
    // The column name is pasted into the SQL text, so only the two known names pass.
    if (std::strcmp(coluna, "TRAVA") != 0 && std::strcmp(coluna, "TRAVADIARIO") != 0)
        throw Erro(std::string("Coluna de trava desconhecida: ") + coluna);
    // With no WHERE, every CADCLI row gets the date.
    bd::Comando u(t_, std::string("UPDATE CADCLI SET ") + coluna + " = ?");
    u.executa({Valor(Data::deAMD(data.ano, data.mes, data.dia))});
}

void TravasConexao::conclui() {
    if (propria_ && propria_->ativa()) propria_->commit();
}

void POE_TRAVA_ENTIDADE(bd::Conexao& c, const std::string& DT) {
    TravasConexao t(c);
    POE_TRAVA_ENTIDADE(t, DT);
    // Reached only when nothing threw; otherwise destroying t destroys its own transaction, which
    // rolls back.
    t.conclui();
}

void POE_TRAVA_ENTIDADE(bd::Transacao& t, const std::string& DT) {
    TravasConexao b(t);
    POE_TRAVA_ENTIDADE(b, DT);
}

} // namespace kimb
