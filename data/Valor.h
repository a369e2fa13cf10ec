#pragma once
// Typed values and field descriptions shared by the database layer, the
// in-memory record sets and the exchange packet.
//
// Dates and times use the Firebird encodings so that values cross the client
// library without conversion: a date is the number of days since 17 Nov 1858,
// a time is in units of 1/10000 s since midnight.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kimb {

enum class TipoCampo : uint8_t {
    Texto,      // VARCHAR        (string n)
    TextoFixo,  // CHAR           (string n fixed)
    SmallInt,   // SMALLINT       (i2)
    Inteiro,    // INTEGER        (i4)
    BigInt,     // BIGINT
    Double,     // DOUBLE PRECISION / FLOAT (r8)
    Decimal,    // NUMERIC/DECIMAL(p,s) (fixedFMT)
    Data,       // DATE
    Hora,       // TIME
    DataHora,   // TIMESTAMP      (SQLdateTime)
    Memo,       // BLOB SUB_TYPE TEXT
    Blob,       // BLOB SUB_TYPE 0
};

const char* nomeTipo(TipoCampo t);

struct Data {
    int32_t dias = 0; // days since 1858-11-17
    auto operator<=>(const Data&) const = default;
    static Data deAMD(int ano, int mes, int dia);
    void paraAMD(int& ano, int& mes, int& dia) const;
    static bool valida(int ano, int mes, int dia);
};

struct Hora {
    uint32_t fracoes = 0; // 1/10000 s since midnight
    auto operator<=>(const Hora&) const = default;
    static Hora deHMS(int h, int m, int s, int milis = 0);
    void paraHMS(int& h, int& m, int& s, int& milis) const;
};

struct DataHora {
    Data data;
    Hora hora;
    auto operator<=>(const DataHora&) const = default;
};

// Rounding rules of the decimal type, named by what they do. Amounts use
// MeioAfastado (see arredondaValor). The suite's own rounding of doubles,
// `arredonda` (common/funcoes.h), is another rule: it decides on the double's
// 18-digit text, so 2.675 (held as 2.67499999...) gives 2.67 there, while the
// decimal 2.675 gives 2.68 here. Use `arredonda` only where a step reproduces
// the suite's figures on doubles.
enum class Arredondamento : uint8_t {
    MeioAfastado, // half away from zero: 2.675 -> 2.68, -0.125 -> -0.13
    Truncado,     // toward zero: the digits beyond the scale are dropped
};

// Exact decimal: valor x 10^-escala, escala 0..18, valor a 64-bit integer
// (18 digits and a little more: what NUMERIC(18) holds). The one type for
// money: every amount read, added up and written goes through it. Arithmetic
// is exact; a result that does not fit throws kimb::Erro.
struct Decimal {
    static constexpr int kEscalaMaxima = 18;

    int64_t valor = 0;
    int escala = 0;

    // --- exact arithmetic -------------------------------------------------
    // Sum and difference take the larger of the two scales.
    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    Decimal operator-() const;
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    // Times an integer (a quantity), same scale.
    Decimal operator*(int64_t n) const;
    // The same value with `novaEscala` decimals, rounded by `regra` when
    // digits are dropped.
    Decimal comEscala(int novaEscala, Arredondamento regra) const;
    int sinal() const { return valor < 0 ? -1 : valor > 0 ? 1 : 0; }

    // Exact comparison, also across scales (1.5 == 1.50).
    bool operator==(const Decimal& o) const;
    std::strong_ordering operator<=>(const Decimal& o) const;

    // --- text ----------------------------------------------------------------
    std::string texto() const;   // "-1234.50": full stop, `escala` decimals (SQL and files)
    std::string formata() const; // "-1.234,50": thousands with full stops, decimal comma (the person)
    // [-+]digits[.|,digits][e[-+]digits] at scale `escala`, rounded half away
    // from zero; nullopt when the text is no number or does not fit.
    static std::optional<Decimal> deTexto(std::string_view s, int escala);
    // The same at the scale the text is written with (at most 18 decimals,
    // rounded half away from zero beyond that).
    static std::optional<Decimal> deTexto(std::string_view s);

    // --- doubles (DOUBLE PRECISION columns) ------------------------------------
    // The nearest double.
    double paraDouble() const;
    // The shortest decimal that reads back as `d`: 0.1 is 0.1 exactly, and
    // 0.1 + 0.2 computed in doubles is 0.30000000000000004. Throws kimb::Erro
    // for infinities, NaN and values that do not fit.
    static Decimal deDouble(double d);
    // deDouble(d) at scale `escala`.
    static Decimal deDouble(double d, int escala, Arredondamento regra = Arredondamento::MeioAfastado);
};

// An amount rounded to `casas` decimals (2: cents), half away from zero on its
// exact value: the rule for every amount the program computes and writes.
inline Decimal arredondaValor(const Decimal& v, int casas = 2) { return v.comEscala(casas, Arredondamento::MeioAfastado); }

// Null, or one typed value. Text, memo and binary blob are byte strings
// (WIN1252 for text).
class Valor {
public:
    using Variante = std::variant<std::monostate, int64_t, double, Decimal, std::string, Data, Hora, DataHora>;

    Valor() = default;
    Valor(std::nullptr_t) {}
    Valor(int v) : v_(static_cast<int64_t>(v)) {}
    Valor(int64_t v) : v_(v) {}
    Valor(double v) : v_(v) {}
    Valor(Decimal v) : v_(v) {}
    Valor(std::string v) : v_(std::move(v)) {}
    Valor(const char* v) : v_(std::string(v)) {}
    Valor(std::string_view v) : v_(std::string(v)) {}
    Valor(Data v) : v_(v) {}
    Valor(Hora v) : v_(v) {}
    Valor(DataHora v) : v_(v) {}

    bool nulo() const { return std::holds_alternative<std::monostate>(v_); }
    const Variante& variante() const { return v_; }

    bool ehInteiro() const { return std::holds_alternative<int64_t>(v_); }
    bool ehDouble() const { return std::holds_alternative<double>(v_); }
    bool ehDecimal() const { return std::holds_alternative<Decimal>(v_); }
    bool ehTexto() const { return std::holds_alternative<std::string>(v_); }
    bool ehData() const { return std::holds_alternative<Data>(v_); }
    bool ehHora() const { return std::holds_alternative<Hora>(v_); }
    bool ehDataHora() const { return std::holds_alternative<DataHora>(v_); }

    // Conversions in the manner of the old record-set engine: a null reads as
    // 0, 0.0 or the empty text; numbers convert among themselves; text that
    // holds a number converts to it (otherwise 0).
    int64_t comoInteiro() const;
    double comoDouble() const;
    // Exact for integers and decimals; a double as Decimal::deDouble reads it;
    // text that holds a number as written; null and the rest read as 0.
    Decimal comoDecimal() const;
    std::string comoTexto() const; // display form: dates DD/MM/YYYY, numbers with full stop
    Data comoData() const;         // date part of a timestamp; null -> day 0
    DataHora comoDataHora() const;

    const std::string& texto() const { return std::get<std::string>(v_); }

    // Equality of two values (null equals null; numbers of different kinds
    // compare by value).
    bool operator==(const Valor& o) const;
    // Ordering for indexes: null first, then numbers, texts (byte order), dates.
    static int compara(const Valor& a, const Valor& b);

private:
    Variante v_;
};

struct Campo {
    std::string nome;          // upper case
    TipoCampo tipo = TipoCampo::Texto;
    int tamanho = 0;           // characters for text, precision for decimal
    int decimais = 0;          // scale for decimal
    bool requerido = false;
};

} // namespace kimb
