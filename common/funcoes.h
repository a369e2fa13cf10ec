#pragma once
// Small routines shared by the windows and the incorporation steps.
#include <cstdint>
#include <optional>
#include <string>

namespace kimb {

// `valor` rounded to `decimal` places, halves away from zero, decided on the
// value's decimal text of 18 significant digits (so 0.125 -> 0.13, -0.5 -> -1,
// and 2.675, held as 2.67499999..., -> 2.67).
double arredonda(double valor, int decimal);

// Last day of month `wmes` of `wano` (12 or more counts as December).
// Throws kimb::Erro for a year outside 1..9999.
uint16_t retorna_ultimo_dia_mes(uint16_t wmes, uint16_t wano);

// `X` without "/", "." and "-" (other characters stay).
std::string peganumero(const std::string& X);

// `x` with every comma replaced by a full stop.
std::string TROCAVIRGULA_PONTO(const std::string& x);

// Closes the connections of the legacy table registry; this program keeps
// none there, so it does nothing.
void fechar_todas_tabelas();

// A calendar date as day, month, year.
struct DataDMA {
    int dia = 30, mes = 12, ano = 1899;
    bool operator==(const DataDMA&) const = default;
};

// "DD/MM/YYYY" (day and month may have one digit) as a date; throws
// kimb::Erro when the text is not a valid date.
DataDMA dataDeTexto(const std::string& texto);
// "DD/MM/YYYY".
std::string textoDeData(const DataDMA& d);
// Negative, zero or positive as a is before, equal to or after b.
int comparaDatas(const DataDMA& a, const DataDMA& b);

// What POE_TRAVA_ENTIDADE needs from the open database (provided over the
// data module by whoever calls it).
class BaseTravas {
public:
    virtual ~BaseTravas() = default;
    // "SELECT TRAVA, TRAVADIARIO FROM CADCLI"; nullopt for NULL.
    virtual void leTravas(std::optional<DataDMA>& trava, std::optional<DataDMA>& travaDiario) = 0;
    // "UPDATE CADCLI SET <coluna> = ?" with the date bound; `coluna` is
    // "TRAVA" or "TRAVADIARIO".
    virtual void gravaTrava(const char* coluna, const DataDMA& data) = 0;
};

// Advances the lock dates CADCLI.TRAVA and CADCLI.TRAVADIARIO to `DT`
// ("DD/MM/YYYY"); each only moves forward (an equal date is written again).
// An empty `DT` changes nothing; an invalid one throws before any write.
void POE_TRAVA_ENTIDADE(BaseTravas& base, const std::string& DT);

} // namespace kimb
