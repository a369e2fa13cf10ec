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

// Exact decimal: valor × 10^-escala.
struct Decimal {
    int64_t valor = 0;
    int escala = 0;
    double paraDouble() const;
    static Decimal deDouble(double d, int escala); // rounds half away from zero
    std::string texto() const;                     // "-12.50" (full stop, `escala` decimals)
    static std::optional<Decimal> deTexto(std::string_view s, int escala);
    bool operator==(const Decimal& o) const;
    std::partial_ordering operator<=>(const Decimal& o) const;
};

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
