// The relations of the matching sets checked before anything is written: a
// target number that is not positive, two source allocations of one class on
// one target, a target that belongs to another entity of the consolidated
// database (or to the target entity's allocations of another class). Each
// would write a relation that loses or misplaces movements: the run and the
// saving of relations are refused while one is there.
#include "common/Texto.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/RecordSet.h"
#include "data/Transacao.h"
#include "incorporation/Incorpora.h"

#include <map>
#include <set>

namespace kimb::incorp {

namespace {

bool vivo(const RecordSet& rs, size_t i) {
    const EstadoLinha e = rs.estado(i);
    return e != EstadoLinha::Excluida && e != EstadoLinha::Descartada;
}

const char* nomeDaClasse(ClasseFicha c) {
    switch (c) {
    case ClasseFicha::DespesaOR: return "despesa";
    case ClasseFicha::ReceitaOR: return "receita";
    case ClasseFicha::ReceitaEX: return "receita extra";
    case ClasseFicha::DespesaEX: break;
    }
    return "despesa extra";
}

// The class a database allocation belongs to, for the classes that are related.
ClasseFicha classeDaLinha(ClasseFicha c, const std::string& extra) {
    if (ehDespesa(c)) return extra == "S" ? ClasseFicha::DespesaEX : ClasseFicha::DespesaOR;
    return extra == "S" ? ClasseFicha::ReceitaEX : ClasseFicha::ReceitaOR;
}

} // namespace

std::vector<ProblemaRelacao> Incorporacao::problemasRelacoes() {
    std::vector<ProblemaRelacao> r;
    const int64_t empresa = Valor(ctx.EMPRESA).comoInteiro();
    bd::Transacao t(conexao(), bd::ModoTransacao::LeituraInstantanea);
    for (ClasseFicha c : kClassesRelacionadas) {
        const RecordSet& m = fichas(c);
        const int fFicha = m.campo("FICHA"), fUg = m.campo("FICHA_UG");
        // Target -> the source allocations related to it, in set order.
        std::map<int64_t, std::vector<int64_t>> porAlvo;
        std::map<int64_t, int64_t> origemDoAlvo;
        for (size_t i = 0; i < m.linhasArmazenadas(); ++i) {
            if (!vivo(m, i)) continue;
            const Valor ficha = m.valor(i, fFicha), fichaUg = m.valor(i, fUg);
            if (ficha.nulo() || aparar(ficha.comoTexto()).empty() || fichaUg.nulo()) continue;
            const int64_t alvo = ficha.comoInteiro(), origem = fichaUg.comoInteiro();
            if (alvo <= 0) {
                r.push_back({c, origem,
                             "a ficha " + std::to_string(origem) + " (" + nomeDaClasse(c) + ") está relacionada à ficha " +
                                 std::to_string(alvo) + ", que não é um número de ficha válido (deve ser maior que zero)."});
                continue;
            }
            porAlvo[alvo].push_back(origem);
        }
        if (porAlvo.empty()) continue;
        bd::Comando q(t, "SELECT EMPRESA, EXTRA FROM " + std::string(tabelaClasse(c)) + " WHERE FICHA = ?");
        for (const auto& [alvo, origens] : porAlvo) {
            if (origens.size() > 1) {
                std::string lista;
                for (size_t k = 0; k < origens.size(); ++k)
                    lista += (k == 0 ? "" : k + 1 == origens.size() ? " e " : ", ") + std::to_string(origens[k]);
                for (int64_t o : origens)
                    r.push_back({c, o,
                                 "as fichas " + lista + " (" + nomeDaClasse(c) +
                                     ") da entidade incorporada estão relacionadas à mesma ficha " + std::to_string(alvo) +
                                     " da base da Prefeitura."});
            }
            q.abre({Valor(alvo)});
            const bool existe = q.proxima();
            const int64_t dono = existe ? q.inteiro(0) : empresa;
            const ClasseFicha daLinha = existe ? classeDaLinha(c, aparar(q.texto(1))) : c;
            q.fechaCursor();
            if (!existe) continue; // a new allocation of the target entity
            for (int64_t o : origens) {
                if (dono != empresa)
                    r.push_back({c, o,
                                 "a ficha " + std::to_string(o) + " (" + nomeDaClasse(c) + ") está relacionada à ficha " +
                                     std::to_string(alvo) + ", que pertence a outra entidade (" + std::to_string(dono) +
                                     ") da base da Prefeitura."});
                else if (daLinha != c)
                    r.push_back({c, o,
                                 "a ficha " + std::to_string(o) + " (" + nomeDaClasse(c) + ") está relacionada à ficha " +
                                     std::to_string(alvo) + ", que é uma ficha de " + nomeDaClasse(daLinha) +
                                     " da base da Prefeitura."});
            }
        }
    }
    return r;
}

std::string textoProblemasRelacoes(const std::vector<ProblemaRelacao>& problemas) {
    std::string t = "Estas relações de fichas não podem ser gravadas; corrija-as antes:\n";
    std::set<std::string> ditos;
    for (const auto& p : problemas)
        if (ditos.insert(p.texto).second) t += "\n- " + p.texto;
    return t;
}

} // namespace kimb::incorp
