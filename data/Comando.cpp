/*
 * Wraps one prepared Firebird statement inside a Transacao. The constructor converts the SQL text
 * to WIN1252, prepares it and reads the input and output metadata into Coluna layouts, zero-filled
 * message buffers and Campo descriptions of the result. liga converts each Valor into the input
 * buffer; executa runs a writing statement, retrying on lock waits, while abre and proxima walk a
 * cursor whose current row lands in the output buffer. valor, texto, decimal and linha decode that
 * row, which stays valid only until the next fetch or execution, since the buffers are reused.
 */
#include "Comando.h"

#include "Conexao.h"
#include "FbInterno.h"
#include "Transacao.h"
#include "common/Falhas.h"
#include "common/Texto.h"

#include <ibase.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kimb::bd {

using namespace Firebird;

namespace {

// Any n of zero or less gives 1.
int64_t pot10(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Errors built here carry the engine's own wording, SQLCODE and status code, so callers treat a
// failed conversion on this side like one from the engine.
ErroBanco erroConversao(const std::string& texto) {
    std::string m = "conversion error from string \"" + win1252ParaUtf8(texto) + "\"";
    return ErroBanco(m, m, -413, isc_convert_error);
}

ErroBanco erroAritmetico(const char* detalhe) {
    std::string m = std::string("arithmetic exception, numeric overflow, or string truncation\n-") + detalhe;
    return ErroBanco(m, m, -802, isc_arith_except);
}

// Null gives empty text, a double up to 15 significant digits, a time a four-digit fraction:
// 13:05:07 with 1234 ten-thousandths gives "13:05:07.1234".
std::string textoDoValor(const Valor& v) {
    char b[64];
    return std::visit(
        [&](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return {};
            else if constexpr (std::is_same_v<T, int64_t>) return std::to_string(x);
            else if constexpr (std::is_same_v<T, double>) { std::snprintf(b, sizeof b, "%.15g", x); return b; }
            else if constexpr (std::is_same_v<T, Decimal>) return x.texto();
            else if constexpr (std::is_same_v<T, std::string>) return x;
            else if constexpr (std::is_same_v<T, Data>) {
                int a, m, d;
                x.paraAMD(a, m, d);
                std::snprintf(b, sizeof b, "%04d-%02d-%02d", a, m, d);
                return b;
            } else if constexpr (std::is_same_v<T, Hora>) {
                int h, mi, s, ms;
                x.paraHMS(h, mi, s, ms);
                std::snprintf(b, sizeof b, "%02d:%02d:%02d.%04u", h, mi, s, x.fracoes % 10000);
                return b;
            } else {
                int a, m, d, h, mi, s, ms;
                x.data.paraAMD(a, m, d);
                x.hora.paraHMS(h, mi, s, ms);
                std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d.%04u", a, m, d, h, mi, s, x.hora.fracoes % 10000);
                return b;
            }
        },
        v.variante());
}

// An empty text counts as blank.
bool soBrancos(const std::string& s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

// Reads up to `max` digits; returns -1 when none.
int leNumero(const std::string& s, size_t& i, int max = 9) {
    int v = 0, n = 0;
    while (i < s.size() && n < max && s[i] >= '0' && s[i] <= '9') { v = v * 10 + (s[i++] - '0'); ++n; }
    return n ? v : -1;
}

bool leData(const std::string& s, size_t& i, Data& out) {
    size_t j = i;
    int a = leNumero(s, j, 4);
    int m, d;
    // The year-first form is tried only for exactly four digits followed by "-"; anything else
    // restarts as day-first, e.g. "31.03.2015" or "31/03/2015", whose two separators must match
    // and whose year must have four digits.
    if (a >= 0 && j - i == 4 && j < s.size() && s[j] == '-') { // YYYY-MM-DD
        ++j;
        m = leNumero(s, j, 2);
        if (m < 0 || j >= s.size() || s[j] != '-') return false;
        ++j;
        d = leNumero(s, j, 2);
    } else { // DD.MM.YYYY or DD/MM/YYYY
        j = i;
        d = leNumero(s, j, 2);
        if (d < 0 || j >= s.size() || (s[j] != '.' && s[j] != '/')) return false;
        char sep = s[j++];
        m = leNumero(s, j, 2);
        if (m < 0 || j >= s.size() || s[j] != sep) return false;
        ++j;
        size_t k = j;
        a = leNumero(s, j, 4);
        if (a < 0 || j - k != 4) return false;
    }
    // Both forms are checked for a real calendar date, and i moves only on success.
    if (!Data::valida(a, m, d)) return false;
    out = Data::deAMD(a, m, d);
    i = j;
    return true;
}

// "HH:MM", optionally ":SS" and ".fraction"; fraction digits are weighted 1000, 100, 10, 1, so
// ".5" gives 5000 and digits past the fourth add nothing.
bool leHora(const std::string& s, size_t& i, Hora& out) {
    size_t j = i;
    int h = leNumero(s, j, 2), m = -1, sec = 0;
    uint32_t frac = 0;
    if (h < 0 || j >= s.size() || s[j] != ':') return false;
    ++j;
    m = leNumero(s, j, 2);
    if (m < 0) return false;
    if (j < s.size() && s[j] == ':') {
        ++j;
        sec = leNumero(s, j, 2);
        if (sec < 0) return false;
        if (j < s.size() && s[j] == '.') {
            ++j;
            uint32_t mult = 1000;
            size_t k = j;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
                frac += static_cast<uint32_t>(s[j] - '0') * mult;
                mult /= 10;
                ++j;
            }
            if (j == k) return false;
        }
    }
    if (h > 23 || m > 59 || sec > 59) return false;
    // Ten-thousandths of a second since midnight: 01:00:00.5 gives 3600 × 10000 + 5000 = 36005000.
    out = Hora{static_cast<uint32_t>((h * 60 + m) * 60 + sec) * 10000u + frac};
    i = j;
    return true;
}

// Skips spaces and the letter T that separates date and time in "2015-03-31T10:00".
void pulaBrancos(const std::string& s, size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == 'T')) ++i;
}

DataHora textoParaDataHora(const std::string& s, bool exigeData, bool aceitaHora) {
    size_t i = 0;
    pulaBrancos(s, i);
    DataHora r;
    // When no date is required, a missing one leaves r.data at its default and reading goes on to
    // the time.
    if (!leData(s, i, r.data)) {
        if (exigeData) throw erroConversao(s);
    }
    pulaBrancos(s, i);
    // Without aceitaHora any time text is left over and fails the check below.
    if (aceitaHora && i < s.size() && !leHora(s, i, r.hora)) throw erroConversao(s);
    while (i < s.size() && s[i] == ' ') ++i;
    // Only trailing spaces may follow; any other leftover is a conversion error.
    if (i != s.size()) throw erroConversao(s);
    return r;
}

// Scaled integer for a SMALLINT/INTEGER/BIGINT/NUMERIC parameter.
int64_t paraEscalado(const Valor& v, int escala /* decimals, >= 0 */) {
    const auto& x = v.variante();
    if (auto p = std::get_if<int64_t>(&x)) {
        int64_t m = pot10(escala);
        if (*p > std::numeric_limits<int64_t>::max() / m || *p < std::numeric_limits<int64_t>::min() / m)
            throw erroAritmetico("numeric value is out of range");
        return *p * m;
    }
    if (auto p = std::get_if<double>(&x)) {
        if (!std::isfinite(*p)) throw erroAritmetico("numeric value is out of range");
        double r = *p * static_cast<double>(pot10(escala));
        // 9.2e18 lies just below the int64 limit of about 9.22e18.
        if (std::fabs(r) >= 9.2e18) throw erroAritmetico("numeric value is out of range");
        return Decimal::deDouble(*p, escala).valor;
    }
    if (auto p = std::get_if<Decimal>(&x)) {
        if (p->escala == escala) return p->valor;
        try {
            // A Decimal at another scale is rounded half away from zero: 1.235 to two decimals
            // gives 1.24.
            return p->comEscala(escala, Arredondamento::MeioAfastado).valor;
        } catch (const kimb::Erro&) {
            throw erroAritmetico("numeric value is out of range");
        }
    }
    if (auto p = std::get_if<std::string>(&x)) {
        auto d = Decimal::deTexto(aparar(*p), escala);
        if (!d) throw erroConversao(*p);
        return d->valor;
    }
    // Dates, times and nulls reach this point and fail as conversions.
    throw erroConversao(textoDoValor(v));
}

double paraDouble(const Valor& v) {
    const auto& x = v.variante();
    // A comma is read as the decimal point, so "1,5" gives 1.5; empty text or anything left after
    // the number fails.
    if (auto p = std::get_if<std::string>(&x)) {
        std::string t = aparar(*p);
        for (char& c : t)
            if (c == ',') c = '.';
        char* fim = nullptr;
        double d = std::strtod(t.c_str(), &fim);
        if (t.empty() || *fim) throw erroConversao(*p);
        return d;
    }
    if (v.ehInteiro() || v.ehDouble() || v.ehDecimal()) return v.comoDouble();
    throw erroConversao(textoDoValor(v));
}

// Appends to `out` without clearing it; a partial segment (RESULT_SEGMENT) is kept too, and any
// other result ends the reading.
void leBlob(Transacao& t, const ISC_QUAD& id, std::string& out) {
    fb::Status st;
    ISC_QUAD q = id;
    IBlob* b = t.conexao().anexo()->openBlob(&st, t.ptr(), &q, 0, nullptr);
    st.verifica();
    char buf[32768];
    for (;;) {
        unsigned lido = 0;
        int r = b->getSegment(&st, sizeof buf, buf, &lido);
        // On failure the blob handle is released before verifica throws.
        if (st.falhou()) {
            b->release();
            st.verifica();
        }
        if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) out.append(buf, lido);
        else break;
    }
    b->close(&st);
    if (st.falhou()) {
        b->release();
        st.verifica();
    }
}

// Writes in pieces of at most 32768 bytes; empty data gives an empty blob. The blob is created in
// `t`, and its id goes into the parameter buffer.
ISC_QUAD gravaBlob(Transacao& t, const std::string& dados) {
    fb::Status st;
    ISC_QUAD id{};
    IBlob* b = t.conexao().anexo()->createBlob(&st, t.ptr(), &id, 0, nullptr);
    st.verifica();
    size_t pos = 0;
    while (pos < dados.size()) {
        unsigned n = static_cast<unsigned>(std::min<size_t>(dados.size() - pos, 32768));
        b->putSegment(&st, n, dados.data() + pos);
        if (st.falhou()) {
            b->release();
            st.verifica();
        }
        pos += n;
    }
    b->close(&st);
    if (st.falhou()) {
        b->release();
        st.verifica();
    }
    return id;
}

// memcpy reads and writes at offsets from the metadata without any alignment requirement on the
// buffer.
template <typename T>
void poe(std::vector<unsigned char>& buf, unsigned off, T v) { std::memcpy(buf.data() + off, &v, sizeof v); }
template <typename T>
T le(const std::vector<unsigned char>& buf, unsigned off) {
    T v;
    std::memcpy(&v, buf.data() + off, sizeof v);
    return v;
}

// The table a writing statement works on ("INSERT INTO X", "UPDATE X",
// "DELETE FROM X", "UPDATE OR INSERT INTO X"), for the person waiting on it.
std::string alvoDoComando(const std::string& sql) {
    std::vector<std::string> palavras;
    std::string p;
    for (size_t i = 0; i <= sql.size() && palavras.size() < 6; ++i) {
        // A space past the end flushes the last word.
        const char ch = i < sql.size() ? sql[i] : ' ';
        if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t' || ch == '(') {
            if (!p.empty()) palavras.push_back(maiusculasAscii(p));
            p.clear();
        } else {
            p += ch;
        }
    }
    for (size_t i = 0; i + 1 < palavras.size(); ++i)
        if (palavras[i] == "INTO" || palavras[i] == "FROM" || (palavras[i] == "UPDATE" && palavras[i + 1] != "OR"))
            return palavras[i + 1];
    return palavras.empty() ? std::string("?") : palavras[0];
}

} // namespace

Comando::Comando(Transacao& t, const std::string& sql) : tra_(t), sql_(sql) {
    fb::Status st;
    // A value pasted into the text would arrive here as WIN1252 bytes and
    // reach the engine as '?': values go as parameters, never in the text.
    std::string texto;
    if (!utf8ParaWin1252Exato(sql, texto))
        throw kimb::Erro("Texto de comando SQL com caracteres que não são UTF-8 (valores vão como parâmetros, "
                         "não no texto): " + win1252ParaUtf8(sql));
    // Prepared for SQL dialect 3, with the metadata fetched at preparation.
    stmt_ = t.conexao().anexo()->prepare(&st, t.ptr(), static_cast<unsigned>(texto.size()), texto.c_str(), 3,
                                         IStatement::PREPARE_PREFETCH_METADATA);
    st.verifica();
    // The destructor does not run when the constructor throws, so the handles taken so far are
    // released here.
    try {
        tipo_ = stmt_->getType(&st);
        st.verifica();
        auto carrega = [&](IMessageMetadata* m, std::vector<Coluna>& cols, std::vector<unsigned char>& buf, bool saida) {
            unsigned n = m->getCount(&st);
            st.verifica();
            cols.resize(n);
            for (unsigned i = 0; i < n; ++i) {
                Coluna& c = cols[i];
                // Clearing the low bit drops Firebird's nullable flag from the type code;
                // nullability is read separately through isNullable.
                c.tipo = m->getType(&st, i) & ~1u;
                c.subtipo = m->getSubType(&st, i);
                c.tamanho = m->getLength(&st, i);
                c.escala = m->getScale(&st, i);
                c.offset = m->getOffset(&st, i);
                c.offsetNulo = m->getNullOffset(&st, i);
                st.verifica();
                // Input columns need only their buffer layout; names and field descriptions are
                // for results.
                if (!saida) continue;
                c.tabela = m->getRelation(&st, i);
                c.campo = m->getField(&st, i);
                Campo f;
                f.nome = m->getAlias(&st, i);
                f.requerido = !m->isNullable(&st, i);
                unsigned cs = m->getCharSet(&st, i);
                st.verifica();
                switch (c.tipo) {
                case SQL_SHORT: case SQL_LONG: case SQL_INT64:
                    if (c.escala < 0) {
                        f.tipo = TipoCampo::Decimal;
                        f.decimais = -c.escala;
                        // Precision follows the storage size: 4, 9 or 18 digits.
                        f.tamanho = c.tipo == SQL_SHORT ? 4 : c.tipo == SQL_LONG ? 9 : 18;
                    } else {
                        f.tipo = c.tipo == SQL_SHORT ? TipoCampo::SmallInt : c.tipo == SQL_LONG ? TipoCampo::Inteiro : TipoCampo::BigInt;
                    }
                    break;
                case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT: f.tipo = TipoCampo::Double; break;
                case SQL_TEXT: case SQL_VARYING:
                    f.tipo = c.tipo == SQL_TEXT ? TipoCampo::TextoFixo : TipoCampo::Texto;
                    // For character sets 4 and 3 the byte length is divided by 4 and 3 to give
                    // characters; any other set counts one byte per character.
                    f.tamanho = static_cast<int>(cs == 4 ? c.tamanho / 4 : cs == 3 ? c.tamanho / 3 : c.tamanho);
                    break;
                case SQL_TYPE_DATE: f.tipo = TipoCampo::Data; break;
                case SQL_TYPE_TIME: f.tipo = TipoCampo::Hora; break;
                case SQL_TIMESTAMP: f.tipo = TipoCampo::DataHora; break;
                case SQL_BLOB: f.tipo = c.subtipo == 1 ? TipoCampo::Memo : TipoCampo::Blob; break;
                case SQL_BOOLEAN: f.tipo = TipoCampo::SmallInt; break;
                default: f.tipo = TipoCampo::Texto; break;
                }
                campos_.push_back(std::move(f));
            }
            // The buffer size comes from the metadata and starts zero-filled.
            buf.assign(m->getMessageLength(&st), 0);
            st.verifica();
        };
        metaEntrada_ = stmt_->getInputMetadata(&st);
        st.verifica();
        carrega(metaEntrada_, entrada_, bufEntrada_, false);
        metaSaida_ = stmt_->getOutputMetadata(&st);
        st.verifica();
        carrega(metaSaida_, saida_, bufSaida_, true);
    } catch (...) {
        if (metaEntrada_) metaEntrada_->release();
        if (metaSaida_) metaSaida_->release();
        stmt_->release();
        throw;
    }
}

Comando::~Comando() {
    fechaCursor();
    if (metaEntrada_) metaEntrada_->release();
    if (metaSaida_) metaSaida_->release();
    if (stmt_) {
        fb::Status st;
        stmt_->free(&st);
        // When free fails, the reference is still released.
        if (st.falhou()) stmt_->release();
    }
}

bool Comando::ehConsulta() const {
    return tipo_ == isc_info_sql_stmt_select || tipo_ == isc_info_sql_stmt_select_for_upd;
}

// Writes the null flag, then the value in the column's binary form at the offsets from the
// metadata.
void Comando::ligaUm(size_t i, const Valor& v) {
    const Coluna& c = entrada_[i];
    auto& b = bufEntrada_;
    bool nulo = v.nulo();
    if (!nulo && v.ehTexto() && soBrancos(v.texto())) {
        switch (c.tipo) {
        case SQL_TEXT: case SQL_VARYING: case SQL_BLOB: break;
        // So "  " bound to a date or number column becomes NULL, while a text or blob column keeps
        // the blanks.
        default: nulo = true; // a blank text is no number and no date
        }
    }
    // The null flag is always written first, so a NULL left by an earlier binding of the same
    // buffer is replaced.
    poe<short>(b, c.offsetNulo, nulo ? -1 : 0);
    if (nulo) return;
    switch (c.tipo) {
    case SQL_SHORT: case SQL_LONG: case SQL_INT64: {
        // The metadata gives the scale as negative; for NUMERIC(15,2) escala is -2, so 12.5 is
        // stored as 1250.
        int64_t x = paraEscalado(v, -c.escala);
        if (c.tipo == SQL_SHORT) {
            if (x < INT16_MIN || x > INT16_MAX) throw erroAritmetico("numeric value is out of range");
            poe<int16_t>(b, c.offset, static_cast<int16_t>(x));
        } else if (c.tipo == SQL_LONG) {
            if (x < INT32_MIN || x > INT32_MAX) throw erroAritmetico("numeric value is out of range");
            poe<int32_t>(b, c.offset, static_cast<int32_t>(x));
        } else {
            poe<int64_t>(b, c.offset, x);
        }
        break;
    }
    case SQL_FLOAT: poe<float>(b, c.offset, static_cast<float>(paraDouble(v))); break;
    case SQL_DOUBLE: case SQL_D_FLOAT: poe<double>(b, c.offset, paraDouble(v)); break;
    case SQL_TEXT: case SQL_VARYING: {
        std::string s = textoDoValor(v);
        // Longer text is accepted only when the excess is trailing blanks: "ab   " in three bytes
        // is cut to "ab ", while "abcd" fails; sizes are in bytes.
        if (s.size() > c.tamanho) {
            size_t fim = s.find_last_not_of(' ');
            size_t util = fim == std::string::npos ? 0 : fim + 1;
            if (util > c.tamanho) throw erroAritmetico("string right truncation");
            s.resize(c.tamanho);
        }
        // CHAR is padded with blanks to the full length; VARCHAR gets a two-byte length before the
        // bytes.
        if (c.tipo == SQL_TEXT) {
            std::memset(b.data() + c.offset, ' ', c.tamanho);
            std::memcpy(b.data() + c.offset, s.data(), s.size());
        } else {
            poe<uint16_t>(b, c.offset, static_cast<uint16_t>(s.size()));
            std::memcpy(b.data() + c.offset + 2, s.data(), s.size());
        }
        break;
    }
    case SQL_TYPE_DATE: {
        Data d;
        if (v.ehData()) d = std::get<Data>(v.variante());
        else if (v.ehDataHora()) d = std::get<DataHora>(v.variante()).data;
        else if (v.ehTexto()) d = textoParaDataHora(v.texto(), true, false).data;
        else throw erroConversao(textoDoValor(v));
        poe<ISC_DATE>(b, c.offset, d.dias);
        break;
    }
    case SQL_TYPE_TIME: {
        Hora h;
        if (v.ehHora()) h = std::get<Hora>(v.variante());
        else if (v.ehDataHora()) h = std::get<DataHora>(v.variante()).hora;
        else if (v.ehTexto()) {
            size_t k = 0;
            // Time text is trimmed and must be read to its end.
            std::string t = aparar(v.texto());
            if (!leHora(t, k, h) || k != t.size()) throw erroConversao(v.texto());
        } else throw erroConversao(textoDoValor(v));
        poe<ISC_TIME>(b, c.offset, h.fracoes);
        break;
    }
    case SQL_TIMESTAMP: {
        DataHora dh;
        if (v.ehDataHora()) dh = std::get<DataHora>(v.variante());
        else if (v.ehData()) dh.data = std::get<Data>(v.variante());
        else if (v.ehTexto()) dh = textoParaDataHora(v.texto(), true, true);
        else throw erroConversao(textoDoValor(v));
        ISC_TIMESTAMP ts{dh.data.dias, dh.hora.fracoes};
        poe<ISC_TIMESTAMP>(b, c.offset, ts);
        break;
    }
    case SQL_BLOB: {
        // The value is sent as text, in a new blob created each time it is bound.
        ISC_QUAD id = gravaBlob(tra_, textoDoValor(v));
        poe<ISC_QUAD>(b, c.offset, id);
        break;
    }
    case SQL_BOOLEAN: {
        bool x;
        if (v.ehTexto()) {
            std::string t = maiusculasAscii(aparar(v.texto()));
            // Text is read without regard to case after trimming; any other kind of value is true
            // when its integer is not zero.
            if (t == "TRUE" || t == "S" || t == "T" || t == "1") x = true;
            else if (t == "FALSE" || t == "N" || t == "F" || t == "0") x = false;
            else throw erroConversao(v.texto());
        } else x = v.comoInteiro() != 0;
        poe<FB_BOOLEAN>(b, c.offset, x ? FB_TRUE : FB_FALSE);
        break;
    }
    default: break; // SQL_NULL ("? IS NULL"): the null flag says it all
    }
}

void Comando::liga(const std::vector<Valor>& params) {
    // The count must match exactly; nothing is bound on a mismatch.
    if (params.size() != entrada_.size())
        throw kimb::Erro("O comando espera " + std::to_string(entrada_.size()) + " parâmetro(s) e recebeu " +
                         std::to_string(params.size()) + ".");
    for (size_t i = 0; i < params.size(); ++i) ligaUm(i, params[i]);
}

void Comando::falhaInjetada() const {
    std::string m;
    // A failure that falhas::comandoFalha reports for this text is thrown as an I/O error (-902)
    // before anything reaches the engine.
    if (falhas::comandoFalha(sql_, m)) throw ErroBanco(m, m, -902, isc_io_error);
}

int64_t Comando::executa(const std::vector<Valor>& params) {
    // A query is opened and its first row fetched instead; 0 is returned and the row, if any, is
    // read through valor.
    if (ehConsulta()) {
        abre(params);
        proxima();
        return 0;
    }
    fechaCursor();
    falhaInjetada();
    liga(params);
    fb::Status st;
    // A writing statement with a result (RETURNING, a procedure) gets its single row in bufSaida_.
    bool temSaida = !saida_.empty();
    // With a limit of 3: attempts 0 and 1 fail and give notices 1 and 2, attempt 2 fails and
    // throws, so three tries in all; a limit of zero or less rethrows the first wait, and any
    // other error is thrown at once.
    for (int esperados = 0;; ++esperados) {
        stmt_->execute(&st, tra_.ptr(), metaEntrada_, bufEntrada_.data(), temSaida ? metaSaida_ : nullptr,
                       temSaida ? bufSaida_.data() : nullptr);
        if (!st.falhou()) break;
        ErroBanco e = fb::erroDoStatus(st.ptr());
        // The status is cleared so that the next attempt starts clean.
        st.limpa();
        // A row another session holds: the statement was undone alone by the
        // engine and waits one more second, until the unit of work's limit.
        if (!esperaEsgotada(e) || tra_.limiteEspera() <= 0) throw e;
        if (esperados + 1 >= tra_.limiteEspera())
            throw ErroBanco("Um registro de " + win1252ParaUtf8(alvoDoComando(sql_)) +
                                " está em uso por outra estação ou programa e não foi liberado em " +
                                std::to_string(tra_.limiteEspera()) + " segundos (ESPERA_TRAVA do Kimb.ini).\n" +
                                e.what(),
                            e.textoMotor(), e.sqlcode(), e.gds());
        tra_.conexao().avisaEspera(alvoDoComando(sql_), esperados + 1, tra_.limiteEspera());
    }
    // valor can read the result row only when the statement has one.
    temLinha_ = temSaida;
    ISC_UINT64 n = stmt_->getAffectedRecords(&st);
    st.verifica();
    return static_cast<int64_t>(n);
}

void Comando::abre(const std::vector<Valor>& params) {
    // Any earlier cursor is closed first: a Comando holds one cursor at a time.
    fechaCursor();
    falhaInjetada();
    liga(params);
    fb::Status st;
    cursor_ = stmt_->openCursor(&st, tra_.ptr(), metaEntrada_, bufEntrada_.data(), metaSaida_, 0);
    st.verifica();
}

bool Comando::proxima() {
    // A call without an open cursor returns false without error.
    temLinha_ = false;
    if (!cursor_) return false;
    fb::Status st;
    int r = cursor_->fetchNext(&st, bufSaida_.data());
    st.verifica();
    if (r == IStatus::RESULT_OK) {
        temLinha_ = true;
        return true;
    }
    // Reaching the end closes the cursor, so later calls return false and valor throws.
    fechaCursor();
    return false;
}

// Never throws: a failed close only releases the handle, and the pointer is cleared either way.
void Comando::fechaCursor() noexcept {
    if (!cursor_) return;
    fb::Status st;
    cursor_->close(&st);
    if (st.falhou()) cursor_->release();
    cursor_ = nullptr;
}

bool Comando::nulo(size_t i) const {
    if (!temLinha_) throw kimb::Erro("Não há registro corrente.");
    // at() throws std::out_of_range for a column index past the end.
    return le<short>(bufSaida_, saida_.at(i).offsetNulo) != 0;
}

Valor Comando::valor(size_t i) const {
    if (nulo(i)) return {};
    const Coluna& c = saida_[i];
    const auto& b = bufSaida_;
    switch (c.tipo) {
    case SQL_SHORT: case SQL_LONG: case SQL_INT64: {
        int64_t x = c.tipo == SQL_SHORT ? le<int16_t>(b, c.offset) : c.tipo == SQL_LONG ? le<int32_t>(b, c.offset) : le<int64_t>(b, c.offset);
        // A scaled integer becomes a Decimal: 1250 at escala -2 gives 12.50.
        if (c.escala < 0) return Decimal{x, -c.escala};
        return x;
    }
    case SQL_FLOAT: return static_cast<double>(le<float>(b, c.offset));
    case SQL_DOUBLE: case SQL_D_FLOAT: return le<double>(b, c.offset);
    // CHAR comes back with its blank padding, the full byte length, not converted to UTF-8.
    case SQL_TEXT: return std::string(reinterpret_cast<const char*>(b.data() + c.offset), c.tamanho);
    case SQL_VARYING: {
        uint16_t n = le<uint16_t>(b, c.offset);
        return std::string(reinterpret_cast<const char*>(b.data() + c.offset + 2), n);
    }
    case SQL_TYPE_DATE: return Data{le<ISC_DATE>(b, c.offset)};
    case SQL_TYPE_TIME: return Hora{le<ISC_TIME>(b, c.offset)};
    case SQL_TIMESTAMP: {
        auto ts = le<ISC_TIMESTAMP>(b, c.offset);
        return DataHora{Data{ts.timestamp_date}, Hora{ts.timestamp_time}};
    }
    case SQL_BLOB: {
        std::string s;
        // The blob is read whole on every call.
        leBlob(tra_, le<ISC_QUAD>(b, c.offset), s);
        return s;
    }
    case SQL_BOOLEAN: return static_cast<int64_t>(le<FB_BOOLEAN>(b, c.offset) ? 1 : 0);
    default: return {};
    }
}

// Built through valor, so every blob column is read in full.
std::vector<Valor> Comando::linha() const {
    std::vector<Valor> r;
    r.reserve(saida_.size());
    for (size_t i = 0; i < saida_.size(); ++i) r.push_back(valor(i));
    return r;
}

std::string Comando::texto(size_t i) const {
    Valor v = valor(i);
    // NULL and empty text both give empty text.
    return v.nulo() ? std::string() : textoDoValor(v);
}

Decimal Comando::decimal(size_t i) const {
    Valor v = valor(i);
    if (v.ehDecimal()) return std::get<Decimal>(v.variante());
    // NULL gives a default Decimal; integers and text go through paraEscalado at scale 0, and
    // dates fail there as conversions.
    if (v.nulo()) return Decimal{};
    if (v.ehDouble()) return Decimal::deDouble(std::get<double>(v.variante()));
    return Decimal{paraEscalado(v, 0), 0};
}

} // namespace kimb::bd
