#pragma once
// The lock-date advance of common/funcoes.h over a database connection.
#include "common/funcoes.h"

#include <string>

namespace kimb::bd { class Conexao; }

namespace kimb {

// CADCLI's lock dates read and written on `c`, each statement committed on
// its own.
class TravasConexao : public BaseTravas {
public:
    explicit TravasConexao(bd::Conexao& c) : c_(c) {}
    void leTravas(std::optional<DataDMA>& trava, std::optional<DataDMA>& travaDiario) override;
    void gravaTrava(const char* coluna, const DataDMA& data) override;

private:
    bd::Conexao& c_;
};

// POE_TRAVA_ENTIDADE on the database of `c`.
void POE_TRAVA_ENTIDADE(bd::Conexao& c, const std::string& DT);

} // namespace kimb
