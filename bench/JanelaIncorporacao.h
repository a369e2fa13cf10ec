#pragma once
// What the incorporation window does before a run, for the benchmarks: the
// file loaded, the source entity chosen (by its code in the file), the
// allocation matching made, and the source allocations without a twin related
// to allocations of their own, numbered above the database's highest.
#include "common/Erro.h"
#include "common/Interacao.h"
#include "data/Conexao.h"
#include "dm/BaseDados.h"
#include "exchange/Pacote.h"
#include "incorporation/Incorpora.h"

#include <algorithm>
#include <string>

namespace kimb::bench {

// Returns how many new allocations were related.
inline size_t preparaComoAJanela(TDM& dm, InteracaoSilenciosa& ui, incorp::Incorporacao& inc, const std::string& xml,
                                 int entidade) {
    inc.preparaJanela();
    if (!inc.CARREGA_ENTIDADE(xml, false)) throw Erro("arquivo recusado: " + ui.ultima);
    std::string nome;
    {
        const RecordSet& emp = inc.pacote().tabela("TABEMPRESA");
        for (size_t i = 0; i < emp.linhasArmazenadas(); ++i)
            if (emp.valor(i, emp.campo("EMPRESA")).comoInteiro() == entidade) nome = emp.valor(i, emp.campo("NOME")).comoTexto();
    }
    if (nome.empty()) throw Erro("a entidade " + std::to_string(entidade) + " não está no arquivo");
    if (!inc.ENTIDADE(nome)) throw Erro("entidade de destino não encontrada: " + ui.ultima);
    inc.montaFichas();
    int64_t proxima = dm.Conexao.valor("SELECT COALESCE(MAX(FICHA), 0) FROM DESDIS").comoInteiro();
    proxima = std::max(proxima, dm.Conexao.valor("SELECT COALESCE(MAX(FICHA), 0) FROM RECDIS").comoInteiro());
    size_t novas = 0;
    for (const auto& [c, i] : inc.fichasSemDestino()) {
        inc.relaciona(c, i, ++proxima);
        ++novas;
    }
    return novas;
}

} // namespace kimb::bench
