// The source entity's budget in the consolidated database: the allocation
// matching written into the allocations, decrees and budget changes,
// reservations and revenue entries.
//
// A row already incorporated is recognised by the source keys kept in its
// provenance columns, never by the consolidated database's own numbers. Found
// with a value it is left alone and counted as rejected; found with value 0
// (emptied by a disincorporation) it gets the file's value back.
#include "common/Texto.h"
#include "dm/BaseDados.h"
#include "exchange/Pacote.h"
#include "incorporation/execucao/Contexto.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/carga/Fichas.h"
#include "incorporation/Incorpora.h"
#include "incorporation/Passos.h"
#include "incorporation/execucao/Traducoes.h"
#include "incorporation/execucao/Valores.h"

#include <unordered_map>
#include <unordered_set>

namespace kimb::incorp {

namespace {

// The five balance triggers that a budget change would set off on its
// allocation; the consolidated balances are refreshed at the end of the run.
const std::vector<std::string> kGatilhosSaldo = {"TI_DESALD_SALDOFICHA", "TU_DESALD_SALDOFICHA", "TI_DESDIS_SALDOFICHA",
                                                  "TU_DESDIS_SALDOFICHA", "TU_DESDIS_SALDOFICHARESERVA"};

// Rows of a file table dated in the period (tables without the entity code).
Linhas linhasDoPeriodo(const RecordSet& rs, const ContextoIncorporacao& ctx, std::string_view campoData) {
    Linhas r;
    const int fd = rs.campo(campoData);
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i)
        if (rs.aceitaLinha(i) && noPeriodo(rs.valor(i, fd), ctx.DATAINICIAL, ctx.DATAFINAL)) r.push_back(i);
    return r;
}

// The allocation matching of one class written into its allocation table, as
// "Gravar" writes it: a matched target allocation takes the source entity and
// number in its provenance; a number the target entity lacks is inserted from
// the list. An empty list does nothing, not even the status line.
void gravaRelacao(Etapa& e, ClasseFicha c, const char* rotulo) {
    if (e.inc().fichas(c).vazio()) return;
    e.status(rotulo);
    e.inc().gravaFichas(e, c);
}

} // namespace

void DESDIS(Incorporacao& inc) {
    Etapa e(inc, "DESDIS");
    gravaRelacao(e, ClasseFicha::DespesaOR, "Fichas da Despesa");
    e.commit();
}

void RECDIS(Incorporacao& inc) {
    Etapa e(inc, "RECDIS");
    gravaRelacao(e, ClasseFicha::ReceitaOR, "Fichas da Receita Orçamentária");
    gravaRelacao(e, ClasseFicha::ReceitaEX, "Fichas da Receita Extra");
    e.commit();
}

void DESALD(Incorporacao& inc) {
    const RecordSet& decretos = inc.pacote().tabela("CADDECRETO");
    if (decretos.vazio()) return;
    const RecordSet& alteracoes = inc.pacote().tabela("DESALD");
    Etapa e(inc, "DESALD", kGatilhosSaldo);
    ContextoIncorporacao& ctx = e.ctx();
    e.status("Cadastro de Decreto");
    e.liberaTrava();

    // Decrees are shared by every entity of the database, matched by number.
    RecordSet cadastrados("decretos");
    e.carrega(cadastrados, "SELECT DECRETO FROM CADDECRETO", {}, "DECRETO");
    RecordSet existentes("alteracoes");
    // Those of this source on the target entity's allocations: another target
    // may receive a source of the same code.
    e.carrega(existentes,
              "SELECT A.NLANC_UG, A.FICHA_UG, A.DECRETO, A.VALOR FROM DESALD A INNER JOIN DESDIS B ON B.FICHA = A.FICHA "
              "WHERE B.EMPRESA = ? AND A.EMPRESA_UG = ?",
              {Valor(ctx.EMPRESA), Valor(ctx.EMPRESA_UG)}, "NLANC_UG;FICHA_UG;DECRETO");
    FichasAlvo fichas;
    fichas.carrega(e, "DESDIS");

    // The file holds the budget changes of every entity of the source
    // database; those on another entity's allocations are not this run's.
    std::unordered_set<int64_t> deOutrasEntidades;
    {
        const RecordSet& fichasArquivo = inc.pacote().tabela("DESDIS");
        const int fFicha = fichasArquivo.campo("FICHA"), fEmpresa = fichasArquivo.campo("EMPRESA");
        for (size_t i = 0; i < fichasArquivo.linhasArmazenadas(); ++i)
            if (fichasArquivo.aceitaLinha(i) && fichasArquivo.valor(i, fEmpresa).comoTexto() != ctx.EMPRESA_UG)
                deOutrasEntidades.insert(fichasArquivo.valor(i, fFicha).comoInteiro());
    }

    // The budget changes of the period, by decree, in file order.
    const int aDecreto = alteracoes.campo("DECRETO"), aNlanc = alteracoes.campo("NLANC"),
              aFicha = alteracoes.campo("FICHA"), aValor = alteracoes.campo("VALOR"), aDtlan = alteracoes.campo("DTLAN"),
              aIe = alteracoes.campo("IE");
    std::unordered_map<int64_t, Linhas> porDecreto;
    for (size_t b : linhasDoPeriodo(alteracoes, ctx, "DTLAN"))
        if (!alteracoes.valor(b, aDecreto).nulo()) porDecreto[alteracoes.valor(b, aDecreto).comoInteiro()].push_back(b);

    const int fDecreto = decretos.campo("DECRETO");
    for (size_t d : linhasDoPeriodo(decretos, ctx, "DTLAN")) {
        const Valor decreto = decretos.valor(d, fDecreto);
        if (!cadastrados.procuraChave({decreto})) e.copia(decretos, d, decretos.nome(), "CADDECRETO", &cadastrados);
        const auto grupo = porDecreto.find(decreto.comoInteiro());
        if (grupo == porDecreto.end()) continue;
        for (size_t b : grupo->second) {
            const Valor nlanc = alteracoes.valor(b, aNlanc), fichaUg = alteracoes.valor(b, aFicha),
                        valor = alteracoes.valor(b, aValor);
            if (existentes.procuraChave({nlanc, fichaUg, decreto})) {
                // Emptied by a disincorporation: the file's value comes back.
                if (sinal(existentes.valor("VALOR")) == 0 &&
                    e.executaLinha("UPDATE DESALD SET VALOR = ? WHERE EMPRESA_UG = ? AND NLANC_UG = ? AND FICHA_UG = ? "
                                   "AND DECRETO = ? AND FICHA IN (SELECT FICHA FROM DESDIS WHERE EMPRESA = ?)",
                                   {valor, Valor(ctx.EMPRESA_UG), nlanc, fichaUg, decreto, Valor(ctx.EMPRESA)}))
                    existentes.defineValor("VALOR", valor);
                continue;
            }
            const Valor ficha = fichas.ficha(fichaUg);
            if (ficha.nulo()) {
                if (deOutrasEntidades.count(fichaUg.comoInteiro())) continue;
                e.recusa(semFichaAlvo("Alteração orçamentária " + nlanc.comoTexto() + " do decreto", decreto, fichaUg));
                continue;
            }
            const Valor valor2(arredondaValor(dinheiro(valor))); // to the cent, half away from zero
            if (e.executaLinha("INSERT INTO DESALD (NLANC, DECRETO, FICHA, DTLAN, IE, VALOR, EMPRESA_UG, NLANC_UG, FICHA_UG) "
                               "VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?)",
                               {decreto, ficha, alteracoes.valor(b, aDtlan), alteracoes.valor(b, aIe), valor2,
                                Valor(ctx.EMPRESA_UG), nlanc, fichaUg}))
                acrescentaLinha(existentes, {{"NLANC_UG", nlanc}, {"FICHA_UG", fichaUg}, {"DECRETO", decreto}, {"VALOR", valor2}});
        }
    }
    e.commit();
}

void RESERVA(Incorporacao& inc) {
    Etapa e(inc, "RESERVA");
    ContextoIncorporacao& ctx = e.ctx();
    ctx.zeraContadores();
    const RecordSet& reservas = inc.pacote().tabela("RESERVA");
    if (!reservas.vazio()) {
        e.status("Reserva");
        const Linhas linhas = linhasDaEntidade(reservas, ctx, "EMPRESA", "DATA");
        ctx.qtdReg = static_cast<int64_t>(linhas.size());
        ctx.FICHA_UG.clear();
        ctx.FICHA.clear();
        ctx.NLANC_UG = 0;
        RecordSet alvo("reservas");
        e.carrega(alvo,
                  "SELECT A.RESERVA, A.RESERVA_UG, A.VALOR FROM RESERVA A INNER JOIN DESDIS B ON B.FICHA = A.FICHA "
                  "WHERE B.EMPRESA = ? AND A.EMPRESA_UG = ?",
                  {Valor(ctx.EMPRESA), Valor(ctx.EMPRESA_UG)}, "RESERVA_UG");
        FichasAlvo fichas;
        fichas.carrega(e, "DESDIS");
        const int fReserva = reservas.campo("RESERVA"), fFicha = reservas.campo("FICHA"), fValor = reservas.campo("VALOR");
        e.iniciaProgresso(linhas.size());
        for (size_t r : linhas) {
            const Valor reserva = reservas.valor(r, fReserva), valor = reservas.valor(r, fValor);
            if (alvo.procuraChave({reserva})) {
                reincorpora(e, alvo, "VALOR", valor, "UPDATE RESERVA SET VALOR = ? WHERE RESERVA = ?",
                            {valor, alvo.valor("RESERVA")});
            } else {
                ctx.NLANC_UG = reserva.comoInteiro();
                ctx.FICHA_UG = reservas.valor(r, fFicha).comoTexto();
                const Valor ficha = fichas.ficha(reservas.valor(r, fFicha));
                ctx.FICHA = ficha.comoTexto();
                if (ficha.nulo()) e.recusa(semFichaAlvo("Reserva", reserva, reservas.valor(r, fFicha)));
                contaLinha(ctx, !ficha.nulo() && e.copia(reservas, r, reservas.nome(), "RESERVA", &alvo), valor);
            }
            e.avanca();
        }
        e.terminaProgresso();
        e.statusFim();
    }
    e.gravaAnalise("RESERVA ORÇAMENTÁRIA");
    e.commit();
}

void RECEITA_OR(Incorporacao& inc) {
    Etapa e(inc, "RECEITA_OR");
    ContextoIncorporacao& ctx = e.ctx();
    ctx.zeraContadores();
    const RecordSet& receitas = inc.pacote().tabela("RECEIT");
    if (!receitas.vazio()) {
        e.status("Receita Orçamentária e Extra");
        // Entries that stem from transfers between entities are the transfer step's.
        const int fTransf = receitas.campo("TRANSFENTIDADE");
        const Linhas linhas = linhasDaEntidade(receitas, ctx, "EMPRESA", "DTLAN",
                                               [&](size_t i) { return receitas.valor(i, fTransf).nulo(); });
        ctx.qtdReg = static_cast<int64_t>(linhas.size());
        ctx.FICHA_UG.clear();
        ctx.FICHA.clear();
        ctx.PKEMP = 0;
        ctx.NLANC_UG = 0;
        // Entry numbers are global to the database; new ones follow the highest.
        ctx.RECEIT = e.valor("SELECT MAX(COALESCE(NLANC, 0)) FROM RECEIT").comoInteiro();
        RecordSet alvo("receitas");
        e.carrega(alvo,
                  "SELECT A.NLANC, A.EMPRESA_UG, A.NLANC_UG, A.FICHA_UG, A.VAREC FROM RECEIT A INNER JOIN RECDIS B ON "
                  "B.FICHA = A.FICHA WHERE A.TRANSFENTIDADE IS NULL AND B.EMPRESA = ?",
                  {Valor(ctx.EMPRESA)}, "EMPRESA_UG;NLANC_UG;FICHA_UG");
        FichasAlvo fichas;
        fichas.carrega(e, "RECDIS");
        Fornecedores fornecedores;
        fornecedores.carrega(e);
        CompromissosDaOrigem compromissos;
        compromissos.carrega(e);
        const int fNlanc = receitas.campo("NLANC"), fFicha = receitas.campo("FICHA"), fVarec = receitas.campo("VAREC"),
                  fPkemp = receitas.campo("PKEMP"), fCodif = receitas.campo("CODIF");
        e.iniciaProgresso(linhas.size());
        for (size_t r : linhas) {
            const Valor nlanc = receitas.valor(r, fNlanc), fichaUg = receitas.valor(r, fFicha),
                        varec = receitas.valor(r, fVarec);
            if (alvo.procuraChave({Valor(ctx.EMPRESA_UG), nlanc, fichaUg})) {
                reincorpora(e, alvo, "VAREC", varec, "UPDATE RECEIT SET VAREC = ? WHERE NLANC = ?", {varec, alvo.valor("NLANC")});
            } else {
                ctx.NLANC_UG = nlanc.comoInteiro();
                ctx.FICHA_UG = fichaUg.comoTexto();
                const Valor ficha = fichas.ficha(fichaUg);
                ctx.FICHA = ficha.comoTexto();
                if (ficha.nulo()) {
                    e.recusa(semFichaAlvo("Receita", nlanc, fichaUg));
                    contaLinha(ctx, false, varec);
                } else {
                    ctx.PKEMP = compromissos.pkemp(receitas.valor(r, fPkemp));
                    ctx.CODIF = fornecedores.codif(receitas.valor(r, fCodif));
                    ++ctx.RECEIT;
                    if (!contaLinha(ctx, e.copia(receitas, r, receitas.nome(), "RECEIT", &alvo), varec))
                        --ctx.RECEIT; // the number stays free for the next entry
                }
            }
            e.avanca();
        }
        e.terminaProgresso();
        e.statusFim();
    }
    e.gravaAnalise("RECEITA ORÇAMENTÁRIA E EXTRA");
    e.commit();
}

} // namespace kimb::incorp
