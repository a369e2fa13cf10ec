#include "Traducoes.h"

#include "common/Texto.h"
#include "data/Indice.h"
#include "incorporation/execucao/Contexto.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/execucao/Valores.h"

namespace kimb::incorp {

namespace {

// The database compares texts with trailing blanks ignored.
std::string semBrancosFinais(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

} // namespace

size_t acrescentaLinha(RecordSet& rs, const std::vector<std::pair<std::string_view, Valor>>& valores) {
    std::vector<Valor> linha(rs.quantidadeCampos());
    for (const auto& [nome, v] : valores) {
        const size_t f = static_cast<size_t>(rs.campo(nome));
        Valor lido;
        if (converteParaCampo(v, rs.campos()[f], lido)) linha[f] = std::move(lido);
    }
    return rs.acrescentaOriginal(std::move(linha));
}

void FichasAlvo::carrega(Etapa& e, std::string_view tabela) {
    e.carrega(rs_, "SELECT FICHA, FICHA_UG FROM " + std::string(tabela) + " WHERE EMPRESA = ? AND EMPRESA_UG = ?",
              {Valor(e.ctx().EMPRESA), Valor(e.ctx().EMPRESA_UG)});
}

Valor FichasAlvo::ficha(const Valor& fichaUg) {
    if (fichaUg.nulo() || !rs_.localiza({"FICHA_UG"}, {fichaUg})) return {};
    return rs_.valor("FICHA");
}

void Fornecedores::carrega(Etapa& e) { e.carrega(rs_, "SELECT CODIF, CODIF_UG FROM DESFOR"); }

int64_t Fornecedores::codif(const Valor& codifArquivo) {
    if (codifArquivo.nulo() || aparar(codifArquivo.comoTexto()).empty()) return 0;
    if (rs_.localiza({"CODIF_UG"}, {codifArquivo}) || rs_.localiza({"CODIF"}, {codifArquivo}))
        return rs_.valor("CODIF").comoInteiro();
    return 0;
}

void Historicos::carrega(Etapa& e, const RecordSet& historicosArquivo) {
    arquivo_.clear();
    base_.clear();
    const int fHisto = historicosArquivo.campo("HISTO"), fProdu = historicosArquivo.campo("PRODU");
    for (size_t i = 0; i < historicosArquivo.linhasArmazenadas(); ++i) {
        if (!historicosArquivo.aceitaLinha(i)) continue;
        const Valor h = historicosArquivo.valor(i, fHisto);
        if (h.nulo()) continue;
        arquivo_.emplace(h.comoInteiro(), semBrancosFinais(maiusculasWin1252(historicosArquivo.valor(i, fProdu).comoTexto())));
    }
    RecordSet rs("historicos");
    e.carrega(rs, "SELECT HISTO, UPPER(PRODU) AS PRODU FROM DESHIS WHERE PRODU IS NOT NULL");
    const int bHisto = rs.campo("HISTO"), bProdu = rs.campo("PRODU");
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i)
        base_.emplace(semBrancosFinais(rs.valor(i, bProdu).comoTexto()), rs.valor(i, bHisto).comoInteiro());
}

int64_t Historicos::histo(const Valor& histoArquivo) const {
    if (histoArquivo.nulo()) return 0;
    const auto a = arquivo_.find(histoArquivo.comoInteiro());
    if (a == arquivo_.end()) return 0;
    const auto b = base_.find(a->second);
    return b == base_.end() ? 0 : b->second;
}

void CompromissosDaOrigem::carrega(Etapa& e) {
    e.carrega(rs_, "SELECT PKEMP, PKEMP_UG FROM DESPES WHERE EMPRESA_UG = ?", {Valor(e.ctx().EMPRESA_UG)});
}

int64_t CompromissosDaOrigem::pkemp(const Valor& pkempArquivo) {
    if (pkempArquivo.nulo() || !rs_.localiza({"PKEMP_UG"}, {pkempArquivo})) return 0;
    return rs_.valor("PKEMP").comoInteiro();
}

bool contaLinha(ContextoIncorporacao& ctx, bool gravada, const Valor& valor) {
    if (!gravada) {
        ++ctx.qtdRej;
        return false;
    }
    ++ctx.qtdInc;
    acumula(ctx.Valor, valor);
    return true;
}

void reincorpora(Etapa& e, RecordSet& alvo, const char* campoValor, const Valor& valorArquivo, const std::string& sql,
                 const std::vector<Valor>& params) {
    if (sinal(alvo.valor(campoValor)) != 0) {
        ++e.ctx().qtdRej;
        return;
    }
    if (contaLinha(e.ctx(), e.executaLinha(sql, params), valorArquivo)) alvo.defineValor(campoValor, valorArquivo);
}

std::string semFichaAlvo(std::string_view oQue, const Valor& chave, const Valor& fichaUg) {
    return std::string(oQue) + " " + chave.comoTexto() + ": a ficha " + fichaUg.comoTexto() +
           " da entidade incorporada não tem ficha correspondente na base da Prefeitura.";
}

} // namespace kimb::incorp
