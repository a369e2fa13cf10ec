#pragma once
// The routines of the incorporation run, one per step, named after their
// table as the accountants know them, and the run's step list in run order.
// Each receives the engine (context, data module, packet, person) and runs as
// one unit of work (Etapa).
namespace kimb::incorp {

class Incorporacao;

// Reference tables.
void CADFUNDO(Incorporacao&);
void DESHISMOD(Incorporacao&);
void DESHIS(Incorporacao&);
void TABFUNCAO(Incorporacao&);
void TABSUBFUNCAO(Incorporacao&);
void FONIDUSO(Incorporacao&);
void FONGRUPO(Incorporacao&);
void FONCODIGO(Incorporacao&);
void EVENTOGRUPO(Incorporacao&);
void EVCODIGO(Incorporacao&);
void VINGRUPO(Incorporacao&);
void VINCODIGO(Incorporacao&);
void DESFOR_ATIV(Incorporacao&);
void DESFOR(Incorporacao&);
void CONPLA_KIMB(Incorporacao&);
void BANCOS(Incorporacao&);
void AGENCIA(Incorporacao&);
void DESCON(Incorporacao&);
void TABPODER(Incorporacao&);
void TABORGAO(Incorporacao&);
void TABUNIDADE(Incorporacao&);
void TABPROJATIV(Incorporacao&);
void TABPROGRAMA(Incorporacao&);
void TABCATEGORIA(Incorporacao&);
void TABGRUPO(Incorporacao&);
void TABMODALIDADE(Incorporacao&);
void TABELEMENTO(Incorporacao&);
void TABCATEC(Incorporacao&);
void RECTAB(Incorporacao&);
// Allocations and budget movements.
void DESDIS(Incorporacao&);
void RECDIS(Incorporacao&);
void DESALD(Incorporacao&);
void RESERVA(Incorporacao&);
// Commitments.
void EMPENHO(Incorporacao&);
// Revenue entries.
void RECEITA_OR(Incorporacao&);
// Advances and liquidations.
void DESPESAD(Incorporacao&);
void LIQUIDACAO(Incorporacao&);
// Payments (sub-commitments, orders, documents, discounts, links, confirmation).
void PAGAMENTO(Incorporacao&);
// Transfers, daily postings, credit orders.
void TRANSFERENCIA(Incorporacao&);
void CONDIA_TCE(Incorporacao&);
void ORDCRE(Incorporacao&);
// Payment apportionment.
void RATEIO_PAGAMENTO(Incorporacao&);
// Balance refresh.
void ATUALIZA_SALDOS_EXTRA(Incorporacao&);
void ATUALIZA_SALDOS_CONTA(Incorporacao&);

} // namespace kimb::incorp
