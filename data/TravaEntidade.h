#pragma once
// The lock-date advance of common/funcoes.h over a database connection.
#include "common/funcoes.h"

#include <memory>
#include <string>

namespace kimb::bd {
class Conexao;
class Transacao;
} // namespace kimb::bd

namespace kimb {

// CADCLI's lock dates read and written in one transaction, so that TRAVA and
// TRAVADIARIO move together or not at all: either its own (committed by
// conclui(), rolled back when it goes without) or one the caller holds and
// commits.
class TravasConexao : public BaseTravas {
public:
    explicit TravasConexao(bd::Conexao& c);
    explicit TravasConexao(bd::Transacao& t);
    ~TravasConexao() override;
    void leTravas(std::optional<DataDMA>& trava, std::optional<DataDMA>& travaDiario) override;
    void gravaTrava(const char* coluna, const DataDMA& data) override;
    // Commits its own transaction; nothing for the caller's.
    void conclui();

private:
    std::unique_ptr<bd::Transacao> propria_;
    bd::Transacao& t_;
};

// POE_TRAVA_ENTIDADE on the database of `c`: both dates in one transaction.
void POE_TRAVA_ENTIDADE(bd::Conexao& c, const std::string& DT);
// The same inside the caller's transaction (which the caller commits).
void POE_TRAVA_ENTIDADE(bd::Transacao& t, const std::string& DT);

} // namespace kimb
