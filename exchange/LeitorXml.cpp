// Reads the exchange packet with a streaming tokenizer made for this XML
// dialect (elements, attributes, character references, comments, processing
// instructions): the file is mapped and read once from start to end, pages
// already read are handed back to the system, and values go straight into the
// record sets with the types of the definitions.
#include "Base64.h"
#include "Pacote.h"

#include "common/Erro.h"
#include "common/Texto.h"

#include <cerrno>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kimb::troca {

namespace {

// Read-only mapping of the whole file.
class Mapeamento {
public:
    explicit Mapeamento(const std::string& caminho) {
        int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw Erro("Não foi possível abrir o arquivo \"" + caminho + "\": " + std::strerror(errno) + ".");
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            int e = errno;
            ::close(fd);
            throw Erro("Não foi possível ler o arquivo \"" + caminho + "\": " + std::strerror(e) + ".");
        }
        tamanho_ = static_cast<size_t>(st.st_size);
        if (tamanho_ > 0) {
            void* m = ::mmap(nullptr, tamanho_, PROT_READ, MAP_PRIVATE, fd, 0);
            if (m == MAP_FAILED) {
                int e = errno;
                ::close(fd);
                throw Erro("Não foi possível ler o arquivo \"" + caminho + "\": " + std::strerror(e) + ".");
            }
            dados_ = static_cast<const char*>(m);
            ::madvise(m, tamanho_, MADV_SEQUENTIAL);
        }
        ::close(fd);
    }
    ~Mapeamento() {
        if (dados_) ::munmap(const_cast<char*>(dados_), tamanho_);
    }
    Mapeamento(const Mapeamento&) = delete;
    Mapeamento& operator=(const Mapeamento&) = delete;
    const char* dados() const { return dados_; }
    size_t tamanho() const { return tamanho_; }
    // Hands back the pages before `ate`; they are read again from the file if touched.
    void libera(const char* ate) {
        static const size_t pagina = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        size_t fim = static_cast<size_t>(ate - dados_) / pagina * pagina;
        if (fim > liberado_) {
            ::madvise(const_cast<char*>(dados_) + liberado_, fim - liberado_, MADV_DONTNEED);
            liberado_ = fim;
        }
    }

private:
    const char* dados_ = nullptr;
    size_t tamanho_ = 0;
    size_t liberado_ = 0;
};

// Character classes of the tokenizer.
enum : uint8_t { kBranco = 1, kFimNome = 2, kEspecialValor = 4, kReferencia = 8 };
struct Classes {
    uint8_t c[256] = {};
    constexpr Classes() {
        for (unsigned char x : {' ', '\t', '\r', '\n'}) c[x] |= kBranco | kFimNome;
        for (unsigned char x : {'=', '/', '>', '<', '"', '\'', '?'}) c[x] |= kFimNome;
        for (unsigned char x : {'&', '<', '\t', '\r', '\n', '"', '\''}) c[x] |= kEspecialValor;
        for (unsigned char x : {'&', '\t', '\r', '\n'}) c[x] |= kReferencia;
    }
};
constexpr Classes kClasses;

inline bool branco(char c) { return kClasses.c[static_cast<unsigned char>(c)] & kBranco; }

// First byte from `q` on that ends a name (or `fim`).
inline const char* fimDoNome(const char* q, const char* const fim) {
#ifdef __SSE2__
    // Sixteen bytes a turn; a byte up to '/' or from '<' to '?' stops the
    // turn, and the table tells whether it ends the name ('-' and '.' do not).
    const __m128i ate2f = _mm_set1_epi8(0x2F), mascara = _mm_set1_epi8(static_cast<char>(0xFC)), de3c = _mm_set1_epi8(0x3C);
    while (fim - q >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i m = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, ate2f), x), _mm_cmpeq_epi8(_mm_and_si128(x, mascara), de3c));
        const int bits = _mm_movemask_epi8(m);
        if (!bits) {
            q += 16;
            continue;
        }
        q += __builtin_ctz(static_cast<unsigned>(bits));
        if (kClasses.c[static_cast<unsigned char>(*q)] & kFimNome) return q;
        ++q;
    }
#endif
    while (q < fim && !(kClasses.c[static_cast<unsigned char>(*q)] & kFimNome)) ++q;
    return q;
}

// Unicode code point to one WIN1252 byte ('?' when it has none). 128-159
// stay as they are: some writers refer to the WIN1252 byte itself.
char paraWin1252(uint32_t cp) {
    if (cp < 0x100) return static_cast<char>(cp);
    std::string u;
    if (cp < 0x800) {
        u += static_cast<char>(0xC0 | (cp >> 6));
        u += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        u += static_cast<char>(0xE0 | (cp >> 12));
        u += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        u += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        return '?';
    }
    std::string w = utf8ParaWin1252(u);
    return w.size() == 1 ? w[0] : '?';
}

void acrescentaUtf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) s += static_cast<char>(cp);
    else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool digitosFixos(const char* p, int n, int& v) {
    v = 0;
    for (int i = 0; i < n; ++i) {
        unsigned d = static_cast<unsigned char>(p[i]) - '0';
        if (d > 9) return false;
        v = v * 10 + static_cast<int>(d);
    }
    return true;
}

bool leData(std::string_view t, Data& d) {
    int a, m, di;
    if (t.size() != 8 || !digitosFixos(t.data(), 4, a) || !digitosFixos(t.data() + 4, 2, m) ||
        !digitosFixos(t.data() + 6, 2, di) || !Data::valida(a, m, di))
        return false;
    d = Data::deAMD(a, m, di);
    return true;
}

// HH:MM:SSmmm (five digits: seconds × 1000 + milliseconds), HH:MM:SS or HH:MM:SS.mmm
bool leHora(std::string_view t, Hora& h) {
    int hh, mm, ss = 0, ms = 0;
    if (t.size() < 8 || t[2] != ':' || t[5] != ':' || !digitosFixos(t.data(), 2, hh) || !digitosFixos(t.data() + 3, 2, mm))
        return false;
    std::string_view r = t.substr(6);
    if (r.size() == 5) {
        int v;
        if (!digitosFixos(r.data(), 5, v)) return false;
        ss = v / 1000;
        ms = v % 1000;
    } else if (r.size() == 2) {
        if (!digitosFixos(r.data(), 2, ss)) return false;
    } else if (r.size() >= 4 && r.size() <= 6 && r[2] == '.') {
        if (!digitosFixos(r.data(), 2, ss)) return false;
        int n = static_cast<int>(r.size()) - 3;
        if (!digitosFixos(r.data() + 3, n, ms)) return false;
        for (int k = n; k < 3; ++k) ms *= 10;
    } else {
        return false;
    }
    if (hh > 23 || mm > 59 || ss > 59) return false;
    h = Hora::deHMS(hh, mm, ss, ms);
    return true;
}

bool leInteiro(std::string_view t, int64_t minimo, int64_t maximo, int64_t& v) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && v >= minimo && v <= maximo && !t.empty();
}

bool leDouble(std::string_view t, double& v) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && !t.empty();
}

// The plain decimal form writers use, [-]digits[.digits] with at most 18
// digits, as `escala` decimals (rounded half away from zero as
// Decimal::deTexto does). False for anything else (then read by deTexto).
bool leDecimalSimples(std::string_view t, int escala, int64_t& v) {
    const char* p = t.data();
    const char* const fim = p + t.size();
    bool neg = false;
    if (p < fim && *p == '-') {
        neg = true;
        ++p;
    }
    int64_t x = 0;
    int digitos = 0;
    while (p < fim && static_cast<unsigned>(*p - '0') <= 9) {
        if (digitos == 18) return false;
        x = x * 10 + (*p++ - '0');
        ++digitos;
    }
    int decimais = 0;
    bool arredonda = false;
    if (p < fim && *p == '.') {
        ++p;
        while (p < fim && static_cast<unsigned>(*p - '0') <= 9) {
            if (decimais < escala) {
                if (digitos == 18) return false;
                x = x * 10 + (*p - '0');
                ++decimais;
                ++digitos;
            } else if (decimais == escala) {
                arredonda = *p >= '5';
                ++decimais; // the digits after this one do not count
            }
            ++p;
        }
    }
    if (p != fim || (digitos == 0 && decimais == 0)) return false;
    for (; decimais < escala; ++decimais, ++digitos) {
        if (digitos == 18) return false;
        x *= 10;
    }
    if (arredonda) ++x;
    v = neg ? -x : x;
    return true;
}

int64_t potencia10(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

const char* descricaoTipo(TipoCampo t) {
    switch (t) {
    case TipoCampo::SmallInt: return "um número inteiro de 16 bits (i2)";
    case TipoCampo::Inteiro: return "um número inteiro de 32 bits (i4)";
    case TipoCampo::BigInt: return "um número inteiro";
    case TipoCampo::Double: return "um número (r8)";
    case TipoCampo::Decimal: return "um número decimal (fixedFMT)";
    case TipoCampo::Data: return "uma data AAAAMMDD";
    case TipoCampo::Hora: return "uma hora";
    case TipoCampo::DataHora: return "uma data e hora";
    case TipoCampo::Memo:
    case TipoCampo::Blob: return "um conteúdo em base64";
    default: return "um texto";
    }
}

// Equality of two short byte strings without a library call.
inline bool iguais(const char* a, const char* b, size_t n) {
    for (; n >= 8; n -= 8, a += 8, b += 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
    }
    for (; n > 0; --n)
        if (*a++ != *b++) return false;
    return true;
}

// Per-table reading state. Columns are found by attribute name: first
// among the columns after the one matched last (writers put the attributes in
// column order, leaving out the nulls), then by a lookup without regard to
// case whose answers are kept.
struct EstadoTabela {
    const DefinicaoTabela* def = nullptr;
    RecordSet* rs = nullptr;
    std::vector<int> requeridos;
    std::vector<std::pair<std::string, int>> outros; // names found by lookup -> column or -1
    size_t linhas = 0;
    int ultima = -1;

    int coluna(std::string_view nome) {
        const auto& campos = def->campos;
        const int n = static_cast<int>(campos.size());
        for (int k = ultima + 1; k < n; ++k) {
            const std::string& c = campos[static_cast<size_t>(k)].nome;
            if (c.size() == nome.size() && iguais(c.data(), nome.data(), nome.size())) return ultima = k;
        }
        for (const auto& [o, k] : outros)
            if (o == nome) {
                if (k >= 0) ultima = k;
                return k;
            }
        int k = rs->indiceCampo(nome);
        outros.emplace_back(std::string(nome), k);
        if (k >= 0) ultima = k;
        return k;
    }
};

class Leitor {
public:
    Leitor(const std::string& caminho, Pacote& destino) : caminho_(caminho), arquivo_(caminho), pacote_(destino) {
        ini_ = p_ = arquivo_.dados();
        fim_ = ini_ + arquivo_.tamanho();
        proximaLiberacao_ = ini_ + kJanela;
    }

    void le() {
        if (arquivo_.tamanho() == 0) throw Erro("O arquivo \"" + caminho_ + "\" está vazio: não é um pacote de dados.");
        prologo();
        std::string_view raiz = nome();
        if (raiz != "DATAPACKET")
            throw Erro("O arquivo \"" + caminho_ + "\" não é um pacote de dados: o elemento principal é \"" +
                       std::string(raiz) + "\" e não \"DATAPACKET\".");
        if (!pulaAtributos()) {
            // Children of DATAPACKET: METADATA, ROWDATA.
            while (true) {
                std::string_view nome;
                if (!proximo(nome)) break; // end tag of DATAPACKET
                if (nome == "ROWDATA") leRowData();
                else pulaElemento(nome);
            }
            fechamento("DATAPACKET");
        }
        epilogo();
    }

private:
    static constexpr size_t kJanela = 32u << 20;

    // --- errors -----------------------------------------------------------
    size_t linhaArquivo(const char* pos) const {
        size_t n = 1;
        for (const char* q = ini_; q < pos && q < fim_; ++q)
            if (*q == '\n') ++n;
        return n;
    }
    [[noreturn]] void erroXml(const std::string& oque, const char* pos = nullptr) {
        if (!pos) pos = p_;
        if (pos >= fim_)
            throw Erro("O arquivo \"" + caminho_ + "\" está incompleto ou corrompido: terminou antes do fim do pacote de dados.");
        throw Erro("O arquivo \"" + caminho_ + "\" não é um XML válido (linha " + std::to_string(linhaArquivo(pos)) +
                   "): " + oque + ".");
    }
    [[noreturn]] void erroValor(const EstadoTabela& t, const Campo& c, std::string_view bruto) {
        std::string v(bruto.substr(0, 40));
        if (bruto.size() > 40) v += "...";
        if (!utf8_) v = win1252ParaUtf8(v);
        throw Erro("Arquivo \"" + caminho_ + "\", tabela " + t.def->tabela + ", linha " + std::to_string(t.linhas) +
                   ", campo " + c.nome + ": o valor \"" + v + "\" não é " + descricaoTipo(c.tipo) + ".");
    }

    // --- low level ----------------------------------------------------------
    void exige(size_t n) {
        if (static_cast<size_t>(fim_ - p_) < n) erroXml("fim inesperado", fim_);
    }
    bool comeca(const char* s) const {
        size_t n = std::strlen(s);
        return static_cast<size_t>(fim_ - p_) >= n && std::memcmp(p_, s, n) == 0;
    }
    void pulaBrancos() {
        const char* q = p_;
        while (q < fim_ && branco(*q)) ++q;
        p_ = q;
    }
    void pulaAte(const char* marca) {
        size_t n = std::strlen(marca);
        const char* q = static_cast<const char*>(memmem(p_, static_cast<size_t>(fim_ - p_), marca, n));
        if (!q) erroXml("fim inesperado", fim_);
        p_ = q + n;
    }
    void talvezLibera() {
        if (p_ >= proximaLiberacao_) {
            arquivo_.libera(p_ - (1u << 20));
            proximaLiberacao_ = p_ + kJanela;
        }
    }
    std::string_view nome() {
        const char* a = p_;
        p_ = fimDoNome(a, fim_);
        if (p_ == a) erroXml(p_ < fim_ ? "nome esperado" : "fim inesperado");
        return {a, static_cast<size_t>(p_ - a)};
    }
    // Skips comments, processing instructions, CDATA, DOCTYPE and text.
    // Returns with p_ on '<' of an element start or end tag.
    void pulaConteudo() {
        while (true) {
            const char* q = static_cast<const char*>(std::memchr(p_, '<', static_cast<size_t>(fim_ - p_)));
            if (!q) erroXml("fim inesperado", fim_);
            p_ = q;
            exige(2);
            if (p_[1] == '!') {
                if (comeca("<!--")) pulaAte("-->");
                else if (comeca("<![CDATA[")) pulaAte("]]>");
                else pulaDeclaracao();
            } else if (p_[1] == '?') {
                pulaAte("?>");
            } else {
                return;
            }
        }
    }
    void pulaDeclaracao() { // <!DOCTYPE ...> with an optional [internal subset]
        p_ += 2;
        int colchetes = 0;
        for (; p_ < fim_; ++p_) {
            if (*p_ == '[') ++colchetes;
            else if (*p_ == ']') --colchetes;
            else if (*p_ == '>' && colchetes <= 0) {
                ++p_;
                return;
            }
        }
        erroXml("fim inesperado", fim_);
    }

    // Next child element of the current one. True with its name (p_ after the
    // name, attributes to be read); false when the current element's end tag
    // comes (p_ after "</").
    bool proximo(std::string_view& n) {
        pulaConteudo();
        talvezLibera();
        if (p_[1] == '/') {
            p_ += 2;
            return false;
        }
        ++p_;
        n = nome();
        return true;
    }
    void fechamento(std::string_view esperado) {
        const char* pos = p_;
        std::string_view n = nome();
        pulaBrancos();
        if (p_ >= fim_) erroXml("fim inesperado", fim_);
        if (*p_ != '>') erroXml("'>' esperado");
        ++p_;
        if (n != esperado)
            erroXml("a marca de fechamento </" + std::string(n) + "> não corresponde a <" + std::string(esperado) + ">", pos);
    }

    // Reads one attribute of the open tag. True with name and raw value;
    // false at the tag's end, with `vazio` telling whether it was "/>".
    bool atributo(std::string_view& n, std::string_view& v, bool& especial, bool& vazio) {
        pulaBrancos();
        if (p_ >= fim_) erroXml("fim inesperado", fim_);
        if (*p_ == '/') {
            exige(2);
            if (p_[1] != '>') erroXml("'>' esperado");
            p_ += 2;
            vazio = true;
            return false;
        }
        if (*p_ == '>') {
            ++p_;
            vazio = false;
            return false;
        }
        const char* antes = p_;
        n = nome();
        if (p_ == antes) erroXml("atributo esperado");
        pulaBrancos();
        if (p_ >= fim_ || *p_ != '=') erroXml("'=' esperado após o atributo " + std::string(n));
        ++p_;
        pulaBrancos();
        if (p_ >= fim_ || (*p_ != '"' && *p_ != '\'')) erroXml("valor entre aspas esperado no atributo " + std::string(n));
        const char aspas = *p_++;
        const char* a = p_;
        especial = false;
        const char* q = p_; // a local cursor keeps the scan in registers
        const char* const fim = fim_;
        while (true) {
#ifdef __SSE2__
            { // sixteen bytes a turn: the quote, '&', '<' or a control byte stops it
                const __m128i aspas16 = _mm_set1_epi8(aspas), amp16 = _mm_set1_epi8('&'), menor16 = _mm_set1_epi8('<'),
                              controle16 = _mm_set1_epi8(0x1F);
                while (fim - q >= 16) {
                    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
                    const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, aspas16), _mm_cmpeq_epi8(x, amp16)),
                                                   _mm_or_si128(_mm_cmpeq_epi8(x, menor16), _mm_cmpeq_epi8(_mm_min_epu8(x, controle16), x)));
                    const int bits = _mm_movemask_epi8(m);
                    if (bits) {
                        q += __builtin_ctz(static_cast<unsigned>(bits));
                        break;
                    }
                    q += 16;
                }
            }
#endif
            while (fim - q >= 4) { // four bytes a turn: values are mostly plain
                if (kClasses.c[static_cast<unsigned char>(q[0])] & kEspecialValor) break;
                if (kClasses.c[static_cast<unsigned char>(q[1])] & kEspecialValor) { q += 1; break; }
                if (kClasses.c[static_cast<unsigned char>(q[2])] & kEspecialValor) { q += 2; break; }
                if (kClasses.c[static_cast<unsigned char>(q[3])] & kEspecialValor) { q += 3; break; }
                q += 4;
            }
            while (q < fim && !(kClasses.c[static_cast<unsigned char>(*q)] & kEspecialValor)) ++q;
            if (q >= fim) erroXml("fim inesperado", fim);
            char c = *q;
            if (c == aspas) break;
            if (c == '<') erroXml("'<' dentro do valor do atributo " + std::string(n), q);
            if (c == '&' || c == '\t' || c == '\r' || c == '\n') especial = true;
            ++q;
        }
        p_ = q;
        v = {a, static_cast<size_t>(p_ - a)};
        ++p_;
        return true;
    }
    // Skips the attributes; true when the tag was "/>".
    bool pulaAtributos() {
        std::string_view n, v;
        bool esp, vazio;
        while (atributo(n, v, esp, vazio)) {
        }
        return vazio;
    }
    void pulaElemento(std::string_view n) {
        if (pulaAtributos()) return;
        std::string guardado(n);
        std::string_view filho;
        while (proximo(filho)) pulaElemento(filho);
        fechamento(guardado);
    }

    // Attribute value with references resolved and white space normalised,
    // in WIN1252 (or UTF-8 when the file declares it; converted by the caller).
    std::string_view decodifica(std::string_view v, bool especial) {
        if (!especial) return v;
        tmp_.clear();
        const char* const ini = v.data();
        const char* const fim = ini + v.size();
        const char* p = ini;
        while (p < fim) {
            const char* q = p; // plain bytes are copied a run at a time
            while (q < fim && !(kClasses.c[static_cast<unsigned char>(*q)] & kReferencia)) ++q;
            tmp_.append(p, q);
            if (q == fim) break;
            const char c = *q;
            p = q + 1;
            if (c == '\r') {
                if (p < fim && *p == '\n') ++p;
                tmp_ += ' ';
            } else if (c != '&') {
                tmp_ += ' ';
            } else {
                const size_t i = static_cast<size_t>(q - ini);
                size_t f = v.find(';', i);
                if (f == std::string_view::npos) erroXml("referência sem ';'", q);
                std::string_view ent = v.substr(i + 1, f - i - 1);
                if (ent == "lt") tmp_ += '<';
                else if (ent == "gt") tmp_ += '>';
                else if (ent == "amp") tmp_ += '&';
                else if (ent == "apos") tmp_ += '\'';
                else if (ent == "quot") tmp_ += '"';
                else if (ent.size() >= 2 && ent[0] == '#') {
                    uint32_t cp = 0;
                    std::from_chars_result r;
                    if (ent[1] == 'x' || ent[1] == 'X') r = std::from_chars(ent.data() + 2, ent.data() + ent.size(), cp, 16);
                    else r = std::from_chars(ent.data() + 1, ent.data() + ent.size(), cp, 10);
                    if (r.ec != std::errc() || r.ptr != ent.data() + ent.size() || ent.size() < (ent[1] == 'x' || ent[1] == 'X' ? 3u : 2u) ||
                        cp == 0 || cp > 0x10FFFF)
                        erroXml("referência de caractere inválida &" + std::string(ent) + ";", q);
                    if (utf8_) acrescentaUtf8(tmp_, cp);
                    else tmp_ += paraWin1252(cp);
                } else {
                    erroXml("entidade desconhecida &" + std::string(ent) + ";", q);
                }
                p = ini + f + 1;
            }
        }
        return tmp_;
    }

    // --- packet -------------------------------------------------------------
    void prologo() {
        if (arquivo_.tamanho() >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) {
            utf8_ = true;
            p_ += 3;
        } else if (arquivo_.tamanho() >= 2 && (std::memcmp(p_, "\xFF\xFE", 2) == 0 || std::memcmp(p_, "\xFE\xFF", 2) == 0)) {
            throw Erro("O arquivo \"" + caminho_ + "\" está em UTF-16, que não é aceito: não é um pacote de dados.");
        }
        pulaBrancos();
        bool declarado = false;
        if (comeca("<?xml") && p_ + 5 < fim_ && branco(p_[5])) {
            declarado = true;
            p_ += 5;
            std::string_view n, v;
            bool esp;
            while (true) {
                pulaBrancos();
                if (comeca("?>")) {
                    p_ += 2;
                    break;
                }
                bool vazio;
                if (!atributo(n, v, esp, vazio)) erroXml("declaração XML inválida");
                if (n == "encoding") {
                    std::string e = maiusculasAscii(v);
                    if (e == "UTF-8" || e == "UTF8") utf8_ = true;
                    else utf8_ = false;
                }
            }
        }
        for (bool primeiro = !declarado;; primeiro = false) {
            pulaBrancos();
            if (p_ >= fim_) {
                if (primeiro) throw Erro("O arquivo \"" + caminho_ + "\" está vazio: não é um pacote de dados.");
                erroXml("nenhum elemento encontrado", fim_);
            }
            if (*p_ != '<') {
                if (primeiro) throw Erro("O arquivo \"" + caminho_ + "\" não é um XML: não é um pacote de dados.");
                erroXml("texto fora do elemento principal");
            }
            exige(2);
            if (p_[1] == '?') pulaAte("?>");
            else if (comeca("<!--")) pulaAte("-->");
            else if (p_[1] == '!') pulaDeclaracao();
            else break;
        }
        ++p_;
    }
    void epilogo() {
        while (true) {
            pulaBrancos();
            if (p_ >= fim_) return;
            if (comeca("<!--")) pulaAte("-->");
            else if (comeca("<?")) pulaAte("?>");
            else erroXml("conteúdo após o fim do pacote de dados");
        }
    }

    void leRowData() {
        if (pulaAtributos()) return;
        std::string_view n;
        while (proximo(n)) {
            if (n == "ROW") leMestre();
            else pulaElemento(n);
        }
        fechamento("ROWDATA");
    }
    void leMestre() {
        if (pulaAtributos()) return; // RowState and the like
        std::string_view n;
        while (proximo(n)) {
            int t = indiceTabela(n);
            if (t < 0) pulaElemento(n); // a table these definitions do not know
            else leTabela(static_cast<size_t>(t), n);
        }
        fechamento("ROW");
    }
    int indiceTabela(std::string_view n) {
        const auto& defs = definicoes();
        for (size_t i = 0; i < defs.size(); ++i)
            if (iguaisSemCaixa(defs[i].tabela, n)) return static_cast<int>(i);
        return -1;
    }
    EstadoTabela& estado(size_t t) {
        if (estados_.empty()) estados_.resize(pacote_.quantidadeTabelas());
        EstadoTabela& e = estados_[t];
        if (!e.def) {
            e.def = &pacote_.definicaoDe(t);
            e.rs = &pacote_.tabela(t);
            for (size_t c = 0; c < e.def->campos.size(); ++c)
                if (e.def->campos[c].requerido) e.requeridos.push_back(static_cast<int>(c));
        }
        return e;
    }
    void leTabela(size_t t, std::string_view n) {
        if (pulaAtributos()) return;
        std::string nomeTabela(n);
        EstadoTabela& e = estado(t);
        std::string_view filho;
        while (proximo(filho)) leLinha(e, filho);
        fechamento(nomeTabela);
    }

    void leLinha(EstadoTabela& e, std::string_view nomeLinha) {
        ++e.linhas;
        const auto& campos = e.def->campos;
        RecordSet& rs = *e.rs;
        rs.iniciaLinha();
        std::string_view n, v;
        bool esp, vazio;
        e.ultima = -1;
        while (atributo(n, v, esp, vazio)) {
            int c = e.coluna(n);
            if (c < 0) continue; // a column these definitions do not know (RowState among them)
            converte(e, campos[static_cast<size_t>(c)], decodifica(v, esp), rs, c);
        }
        if (!vazio) {
            std::string guardado(nomeLinha);
            std::string_view filho;
            while (proximo(filho)) pulaElemento(filho);
            fechamento(guardado);
        }
        for (int c : e.requeridos)
            if (!rs.linhaTem(c))
                throw Erro("Arquivo \"" + caminho_ + "\", tabela " + e.def->tabela + ", linha " + std::to_string(e.linhas) +
                           ", campo " + campos[static_cast<size_t>(c)].nome + ": o campo é obrigatório e não foi informado.");
        rs.concluiLinha();
    }

    // Puts the value read for field `k` (of type c) into the row being built.
    void converte(const EstadoTabela& e, const Campo& c, std::string_view t, RecordSet& rs, int k) {
        switch (c.tipo) {
        case TipoCampo::Texto:
        case TipoCampo::TextoFixo: {
            if (utf8_) {
                conv_ = utf8ParaWin1252(t);
                t = conv_;
            }
            if (c.tamanho > 0 && t.size() > static_cast<size_t>(c.tamanho)) t = t.substr(0, static_cast<size_t>(c.tamanho));
            rs.poeTexto(k, t);
            return;
        }
        default: break;
        }
        // A number, date or time written as an empty text is read as null.
        if (t.find_first_not_of(' ') == std::string_view::npos) {
            rs.poeNulo(k);
            return;
        }
        switch (c.tipo) {
        case TipoCampo::SmallInt:
        case TipoCampo::Inteiro:
        case TipoCampo::BigInt: {
            int64_t lim = c.tipo == TipoCampo::SmallInt ? 32767 : c.tipo == TipoCampo::Inteiro ? 2147483647 : INT64_MAX;
            int64_t x;
            if (!leInteiro(t, -lim - 1, lim, x)) erroValor(e, c, t);
            rs.poeInteiro(k, x);
            return;
        }
        case TipoCampo::Double: {
            double x;
            if (!leDouble(t, x)) erroValor(e, c, t);
            rs.poeDouble(k, x);
            return;
        }
        case TipoCampo::Decimal: {
            int64_t x;
            if (!leDecimalSimples(t, c.decimais, x)) {
                std::string_view u = t;
                while (!u.empty() && u.front() == ' ') u.remove_prefix(1);
                while (!u.empty() && u.back() == ' ') u.remove_suffix(1);
                // Full stop as the decimal separator; an exponent may appear.
                if (u.find(',') != std::string_view::npos) erroValor(e, c, t);
                auto d = Decimal::deTexto(u, c.decimais);
                if (!d) erroValor(e, c, t);
                x = d->valor;
            }
            if (c.tamanho > 0 && c.tamanho < 19) {
                int64_t lim = potencia10(c.tamanho);
                if (x >= lim || x <= -lim) erroValor(e, c, t);
            }
            rs.poeDecimal(k, Decimal{x, c.decimais});
            return;
        }
        case TipoCampo::Data: {
            Data d;
            if (!leData(t, d)) erroValor(e, c, t);
            rs.poeData(k, d);
            return;
        }
        case TipoCampo::Hora: {
            Hora h;
            if (!leHora(t, h)) erroValor(e, c, t);
            rs.poeHora(k, h);
            return;
        }
        case TipoCampo::DataHora: {
            DataHora dh;
            if (t.size() < 8 || !leData(t.substr(0, 8), dh.data)) erroValor(e, c, t);
            if (t.size() > 8 && (t[8] != 'T' || !leHora(t.substr(9), dh.hora))) erroValor(e, c, t);
            rs.poeDataHora(k, dh);
            return;
        }
        case TipoCampo::Memo:
        case TipoCampo::Blob: {
            conv_.clear();
            if (!decodificaBase64(t, conv_)) erroValor(e, c, t);
            rs.poeTexto(k, conv_);
            return;
        }
        default: break;
        }
        rs.poeNulo(k);
    }

    std::string caminho_;
    Mapeamento arquivo_;
    Pacote& pacote_;
    const char* ini_;
    const char* fim_;
    const char* p_;
    const char* proximaLiberacao_;
    bool utf8_ = false;
    std::string tmp_;
    std::string conv_; // a value converted for the row being built
    std::vector<EstadoTabela> estados_;
};

} // namespace

void carregaPacote(Pacote& pacote, const std::string& caminho) {
    Pacote novo;
    Leitor(caminho, novo).le();
    pacote.troca(novo);
}

} // namespace kimb::troca
